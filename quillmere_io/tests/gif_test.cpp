/*
 * Runs GIF exports from frames in memory and checks the bytes in two ways: giflib reads the file's
 * structure, and the preview decoder plays it back to compare pixels and times. An export is
 * prepared for a canvas size, then stepped until it yields a GifFinished or an error; it first
 * scans the frames and then encodes them, and the job holds the state between steps. The helpers
 * before the first test drive that loop, and most tests differ only in the animation they feed it.
 * Other tests call the palette, clock, indexing and output parts directly, compare exports with
 * and without a worker pool, and give the preview files made by the writer alone.
 */
#include "quillmere_io/gif/export.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillmere_core/tests/test_folder.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/gif/decode.hpp"
#include "quillmere_io/tests/project_fixtures.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::io {
namespace {

using Pixels = std::vector<std::uint8_t>;

// The members stand in the order of a pixel's four bytes in GifFrame::pixels.
struct Rgba {
    std::uint8_t r, g, b, a;
};

GifFrame solid(std::uint32_t width, std::uint32_t height, Rgba colour) {
    // The width is widened before multiplying, so the byte count is worked out in std::size_t and
    // not in 32 bits.
    GifFrame frame{width, height, Pixels(std::size_t{width} * height * 4)};
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i] = colour.r;
        frame.pixels[i + 1] = colour.g;
        frame.pixels[i + 2] = colour.b;
        frame.pixels[i + 3] = colour.a;
    }
    return frame;
}

// Writes one pixel of a frame stored row by row. In a frame 6 wide, (2, 1) starts at byte (1 * 6 +
// 2) * 4 = 32. The caller must keep x and y inside the frame, as the offset is not checked.
void put(GifFrame& frame, std::uint32_t x, std::uint32_t y, Rgba c) {
    std::uint8_t* px = frame.pixels.data() + (std::size_t{y} * frame.width + x) * 4;
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
    px[3] = c.a;
}

// Distinct colours, n of them, from a given start.
GifFrame many_colours(std::uint32_t width, std::uint32_t height, std::uint32_t count, std::uint32_t start) {
    GifFrame frame = solid(width, height, {0, 0, 0, 255});
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // The number c is split into red (low byte) and green (next byte), so colours stay
        // distinct while c is below 65,536: 255 gives (255, 0, 7) and 256 gives (0, 1, 7). The
        // frame needs at least count pixels to show them all.
        const std::uint32_t c = start + i % count;
        put(frame, i % width, i / width, {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), 7, 255});
    }
    return frame;
}

// A drawing only for its size: columns x rows cells of a 1 x 1 font.
std::shared_ptr<const core::Document> canvas(std::uint32_t columns, std::uint32_t rows,
                                             std::uint32_t cell_width = 1, std::uint32_t cell_height = 1) {
    return std::make_shared<const core::Document>(
        *core::new_document(columns, rows, *core::new_font(cell_width, cell_height)));
}

// The two lists run in parallel: durations[k] is the time of frames[k] in milliseconds.
struct Animation {
    std::vector<GifFrame> frames;
    std::vector<std::uint64_t> durations;
};

// Steps a whole export to its end and returns the file. The canvas takes its size from the first
// frame, so there must be at least one. A failure is recorded in the running test and an empty
// result returned, so callers that compare two results must also check that there are bytes.
GifFinished export_frames(const Animation& animation, std::uint32_t scale, bool looping,
                          std::uint32_t* steps = nullptr, core::WorkerPool* pool = nullptr) {
    const GifFrame& first = animation.frames.front();
    auto job = prepare_gif_export(canvas(first.width, first.height), scale, looping, pool);
    if (!job) {
        ADD_FAILURE() << "prepare failed";
        return {};
    }
    // The lambda refers to the animation and job by their place in this call, so it must not
    // outlive it. Each request hands out a fresh shared copy of the frame.
    const GifFrameSource source = [&](std::uint64_t k) -> GifResult<GifSourceFrame> {
        return GifSourceFrame{std::make_shared<const GifFrame>(animation.frames[k]), animation.durations[k]};
    };
    // The bound turns an export that never ends into a failed test instead of a hang.
    for (int i = 0; i < 10'000; ++i) {
        auto step = export_gif_frames(*job, animation.frames.size(), source);
        if (!step) {
            ADD_FAILURE() << "step failed: " << static_cast<int>(step.error().kind);
            return {};
        }
        if (auto* done = std::get_if<GifFinished>(&*step)) {
            if (steps != nullptr) *steps = job->steps_done;
            // A finished job must refuse another step rather than start again or return the file
            // twice.
            EXPECT_EQ(export_gif_frames(*job, animation.frames.size(), source).error(), GifError::Finished);
            return std::move(*done);
        }
    }
    ADD_FAILURE() << "export never finished";
    return {};
}

// Steps an export that is expected to fail and returns its error. The job is taken without a
// check, so the frame size must be one that prepare_gif_export accepts at scale 1.
GifError export_error(const Animation& animation, core::WorkerPool* pool = nullptr) {
    const GifFrame& first = animation.frames.front();
    auto job = *prepare_gif_export(canvas(first.width, first.height), 1, false, pool);
    const GifFrameSource source = [&](std::uint64_t k) -> GifResult<GifSourceFrame> {
        return GifSourceFrame{std::make_shared<const GifFrame>(animation.frames[k]), animation.durations[k]};
    };
    for (int i = 0; i < 1'000; ++i) {
        auto step = export_gif_frames(job, animation.frames.size(), source);
        if (!step) {
            // An error ends the job just as success does.
            EXPECT_EQ(job.stage, GifExport::Stage::Finished);
            return step.error();
        }
        if (std::holds_alternative<GifFinished>(*step)) break;
    }
    ADD_FAILURE() << "no error";
    return GifError::Finished;
}

// Entry i of both lists belongs to the i-th image played: the whole canvas after it was drawn, and
// its delay in milliseconds.
struct Played {
    std::vector<Pixels> canvases;
    std::vector<std::uint32_t> delays;
};

// Plays a file through the preview decoder. A looping file starts over instead of ending, so
// at_most is what stops the loop for it.
Played play(const std::vector<std::uint8_t>& bytes, std::size_t at_most = 1'000) {
    Played played;
    auto player = open_gif_preview(std::make_shared<const Bytes>(bytes));
    if (!player) {
        ADD_FAILURE() << "open failed: " << static_cast<int>(player.error().kind) << " " << player.error().message;
        return played;
    }
    while (played.canvases.size() < at_most) {
        auto next = decode_gif(*player);
        if (!next) {
            ADD_FAILURE() << "decode failed: " << static_cast<int>(next.error().kind);
            break;
        }
        if (!*next) break;
        // The canvas is copied because the player goes on drawing into the same one.
        played.canvases.push_back(player->canvas.pixels);
        played.delays.push_back(player->delay_ms);
    }
    return played;
}

// What giflib itself reads of a file: every image's descriptor and control.
struct Slurped {
    int images = 0;
    std::vector<GraphicsControlBlock> controls;
    std::vector<GifImageDesc> descriptors;
    bool netscape = false;
    // Stays -1 when the file has no loop block, which tells it apart from 0, the count for looping
    // forever.
    int loop_count = -1;
    std::string version;
};

Slurped slurp(const std::vector<std::uint8_t>& bytes) {
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } reader{&bytes};
    int error = 0;
    // giflib takes a plain function pointer, so the lambda cannot capture; the reader reaches it
    // through UserData.
    GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(g->UserData);
        // Near the end fewer bytes are left than asked for. The short count tells giflib that the
        // file is over.
        const int k = std::min<int>(n, static_cast<int>(r->bytes->size() - r->at));
        std::memcpy(out, r->bytes->data() + r->at, static_cast<std::size_t>(k));
        r->at += static_cast<std::size_t>(k);
        return k;
    }, &error);
    Slurped s;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read the file";
        if (gif != nullptr) DGifCloseFile(gif, &error);
        return s;
    }
    s.version.assign(reinterpret_cast<const char*>(bytes.data()), 6);
    s.images = gif->ImageCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        // For an image without a graphics control block giflib fills in its defaults: no delay and
        // no transparent colour.
        DGifSavedExtensionToGCB(gif, i, &gcb);
        s.controls.push_back(gcb);
        // Copied out because DGifCloseFile frees the saved images.
        s.descriptors.push_back(gif->SavedImages[i].ImageDesc);
        const SavedImage& image = gif->SavedImages[i];
        // The loop count sits in the block after the one with the name, so the search stops one
        // short of the last block to keep e + 1 in range.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
                s.netscape = true;
                const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
                // Byte 0 of the sub-block is its id; the count follows with the low byte first.
                s.loop_count = sub.Bytes[1] | (sub.Bytes[2] << 8);
            }
        }
    }
    DGifCloseFile(gif, &error);
    return s;
}

std::vector<std::uint16_t> delays_of(const Slurped& s) {
    std::vector<std::uint16_t> delays;
    for (const auto& c : s.controls) delays.push_back(static_cast<std::uint16_t>(c.DelayTime));
    return delays;
}

TEST(GifExport, DelaysFollowTheRunningTotal) {
    // Each delay is the rounded running total less what was already written. For 33, 33, 34 the
    // totals 33, 66, 100 round to 3, 7, 10 hundredths, giving 3, 4, 3; rounding each frame alone
    // would give 3, 3, 3 and lose a hundredth. No delay goes below 2, so 0 becomes 2, and 15, 15,
    // 15 gives 2, 2, 2.
    const struct {
        std::vector<std::uint64_t> ms;
        std::vector<std::uint64_t> cs;
        bool inexact;
    } cases[] = {
        {{40, 30, 30}, {4, 3, 3}, false},
        {{15, 15, 15}, {2, 2, 2}, true},
        {{0}, {2}, true},
        {{33, 33, 34}, {3, 4, 3}, true},
    };
    for (const auto& c : cases) {
        // The clock carries the total from frame to frame, so each animation needs its own.
        GifClock clock;
        std::vector<std::uint64_t> delays;
        bool inexact = false;
        for (const auto d : c.ms) {
            delays.push_back(clock.next_delay(d));
            inexact |= delays.back() * 10 != d;
        }
        EXPECT_EQ(delays, c.cs);
        EXPECT_EQ(inexact, c.inexact);
    }
    // A delay field holds at most 65,535, so a longer time is cut into parts. The total 131,071
    // would leave 1 after two full parts; that is below the least delay of 2, so the second part
    // gives up one and the last becomes 2.
    EXPECT_EQ(split_delay(70'000), (std::vector<std::uint16_t>{65'535, 4'465}));
    EXPECT_EQ(split_delay(65'535 + 65'536), (std::vector<std::uint16_t>{65'535, 65'534, 2}));
    EXPECT_EQ(split_delay(2), (std::vector<std::uint16_t>{2}));
}

TEST(GifExport, ColorTableIsExactAndHoldsAtMost256) {
    ColorTable table;
    for (std::uint32_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(table.add(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), 3));
    }
    // A full table refuses a new colour but still accepts one it holds: (5, 35, 3) is entry 5.
    EXPECT_FALSE(table.add(1, 2, 4));
    EXPECT_TRUE(table.add(5, 35, 3));  // already there
    EXPECT_EQ(table.count(), 256u);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto index = table.find(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), 3);
        ASSERT_TRUE(index);
        // A colour's index is the order in which it was added, and the palette is a flat list of
        // three bytes per entry in that same order.
        EXPECT_EQ(*index, i);
        EXPECT_EQ(table.palette()[i * 3 + 1], static_cast<std::uint8_t>(i * 7));
    }
    EXPECT_FALSE(table.find(1, 2, 4));
}

TEST(GifExport, PlaysBackTheFramesAndTheirTimes) {
    GifFrame a = solid(6, 4, {10, 20, 30, 255});
    GifFrame b = a;
    put(b, 2, 1, {200, 0, 0, 255});
    put(b, 3, 2, {200, 0, 0, 255});
    GifFrame c = b;
    put(c, 5, 3, {0, 0, 255, 255});
    const Animation animation{{a, b, c}, {40, 30, 30}};
    std::uint32_t steps = 0;
    const GifFinished done = export_frames(animation, 1, false, &steps);
    EXPECT_FALSE(done.inexact);
    // Each frame takes one step in the scan and one in the encoding, and one more step finishes
    // the file: 2 * 3 + 1.
    EXPECT_EQ(steps, 7u);

    const Slurped s = slurp(done.bytes);
    EXPECT_EQ(s.version, "GIF89a");
    EXPECT_EQ(s.images, 3);
    EXPECT_EQ(delays_of(s), (std::vector<std::uint16_t>{4, 3, 3}));
    EXPECT_FALSE(s.netscape);
    // With no clear pixels each image can stay on the canvas and the next one draws over it.
    for (const auto& control : s.controls) EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    // Only the changed pixels after the first image.
    ASSERT_EQ(s.descriptors.size(), 3u);
    // The third frame differs from the second in pixel (5, 3) alone, so its image is that one
    // pixel.
    EXPECT_EQ(s.descriptors[2].Left, 5);
    EXPECT_EQ(s.descriptors[2].Top, 3);
    EXPECT_EQ(s.descriptors[2].Width, 1);
    EXPECT_EQ(s.descriptors[2].Height, 1);

    const Played played = play(done.bytes);
    ASSERT_EQ(played.canvases.size(), 3u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole pixel buffers.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(played.canvases[i] == animation.frames[i].pixels) << i;
    EXPECT_EQ(played.delays, (std::vector<std::uint32_t>{40, 30, 30}));
}

TEST(GifExport, IdenticalFramesMergeIntoOneImage) {
    const GifFrame a = solid(4, 4, {1, 2, 3, 255});
    const GifFrame b = solid(4, 4, {4, 5, 6, 255});
    const Animation animation{{a, a, b, b, b}, {100, 100, 15, 15, 15}};
    std::uint32_t steps = 0;
    const GifFinished done = export_frames(animation, 2, true, &steps);
    EXPECT_EQ(steps, 11u);  // the merge happens inside the steps
    const Slurped s = slurp(done.bytes);
    EXPECT_EQ(s.images, 2);
    // The first run lasts 200 ms, so 20. The second brings the total to 245 ms, which rounds to 25
    // hundredths, and 25 - 20 leaves 5.
    EXPECT_EQ(delays_of(s), (std::vector<std::uint16_t>{20, 5}));
    EXPECT_TRUE(done.inexact);  // 45 ms became 5 cs
    EXPECT_TRUE(s.netscape);
    EXPECT_EQ(s.loop_count, 0);
}

TEST(GifExport, TransparentAnimationsClearEachFrame) {
    GifFrame a = solid(8, 5, {0, 0, 0, 0});
    put(a, 1, 1, {255, 0, 0, 255});
    put(a, 2, 1, {255, 0, 0, 128});  // partial alpha is written opaque
    GifFrame b = solid(8, 5, {0, 0, 0, 0});
    put(b, 6, 3, {0, 255, 0, 255});
    const Animation animation{{a, b}, {50, 70}};
    const GifFinished done = export_frames(animation, 1, false);
    const Slurped s = slurp(done.bytes);
    ASSERT_EQ(s.images, 2);
    for (const auto& control : s.controls) {
        // A transparent pixel leaves what lies below it, so drawing over cannot erase the red
        // pixels of the first frame. Clearing each image to the background does.
        EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND);
        EXPECT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // The opaque pixels of the first frame are (1, 1) and (2, 1), and the image is cut to them.
    EXPECT_EQ(s.descriptors[0].Left, 1);
    EXPECT_EQ(s.descriptors[0].Width, 2);

    const Played played = play(done.bytes);
    ASSERT_EQ(played.canvases.size(), 2u);
    GifFrame shown_a = a;
    // A GIF pixel is either opaque or clear, so the alpha of 128 comes back as 255.
    put(shown_a, 2, 1, {255, 0, 0, 255});
    EXPECT_TRUE(played.canvases[0] == shown_a.pixels);
    EXPECT_TRUE(played.canvases[1] == b.pixels);
}

TEST(GifExport, FramesBeyondTheSharedPaletteGetTheirOwn) {
    // 300 colours in all, 150 in each frame.
    const Animation animation{{many_colours(15, 10, 150, 0), many_colours(15, 10, 150, 150)}, {100, 100}};
    const GifFinished done = export_frames(animation, 1, false);
    const Played played = play(done.bytes);
    ASSERT_EQ(played.canvases.size(), 2u);
    EXPECT_TRUE(played.canvases[0] == animation.frames[0].pixels);
    EXPECT_TRUE(played.canvases[1] == animation.frames[1].pixels);
}

TEST(GifExport, RefusesFramesOfTooManyColours) {
    // 16 x 17 is 272 pixels, enough to show all 257 colours. The flag tells whether a transparent
    // entry was needed as well.
    EXPECT_EQ(export_error({{many_colours(16, 17, 257, 0)}, {100}}), GifError::too_many_colors(false));
    // 256 colours and a transparent pixel give up the shared palette, and the
    // frame itself has no room for the transparent entry.
    GifFrame crowded = many_colours(16, 17, 256, 0);
    // The cleared pixel is number 271, of colour 271 % 256 = 15, which pixel 15 also has. The
    // frame thus keeps all 256 colours and needs a 257th entry for the clear one.
    put(crowded, 15, 16, {0, 0, 0, 0});
    const GifError error = export_error({{crowded}, {100}});
    EXPECT_EQ(error, GifError::too_many_colors(true));
    EXPECT_EQ(to_error_message(error).kind, text::ErrorMessageKind::GifTooManyColorsTransparent);

    // Behind images still being compressed on a pool, the fault is the
    // same, and it ends the export.
    Animation late;
    for (std::uint32_t k = 0; k < 9; ++k) {
        // Starting 30 colours later each time, the nine frames pass 256 colours together but hold
        // 200 each, so they can be encoded. The tenth, with 257, is the one at fault.
        late.frames.push_back(many_colours(16, 17, 200, k * 30));
        late.durations.push_back(40);
    }
    late.frames.push_back(many_colours(16, 17, 257, 0));
    late.durations.push_back(40);
    core::WorkerPool pool(3);
    EXPECT_EQ(export_error(late), GifError::too_many_colors(false));
    EXPECT_EQ(export_error(late, &pool), GifError::too_many_colors(false));
}

TEST(GifExport, ScaleRepeatsIndicesAcrossAndDown) {
    ColorTable table;
    table.add(9, 9, 9);
    const GifFrame frame = solid(4, 8, {9, 9, 9, 255});
    // The rectangle is given in frame pixels and the image in scaled ones: at scale 3, (2, 5) and
    // 1 x 1 become (6, 15) and 3 x 3. With the global palette in use the image carries none of its
    // own.
    const auto image = index_gif_frame(frame, &table, PaletteUse::Global, 3, GifRect{2, 5, 1, 1}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->left, 6);
    EXPECT_EQ(image->top, 15);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 3);
    EXPECT_FALSE(image->local_palette);

    GifFrame two = solid(3, 2, {9, 9, 9, 255});
    put(two, 1, 0, {0, 0, 0, 0});
    const Animation animation{{two}, {10}};
    const GifFinished done = export_frames(animation, 3, false);
    const Played played = play(done.bytes);
    ASSERT_EQ(played.canvases.size(), 1u);
    const Pixels& canvas = played.canvases[0];
    ASSERT_EQ(canvas.size(), 9u * 6 * 4);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            // The clear pixel (1, 0) covers columns 3 to 5 and rows 0 to 2 after scaling by 3; the
            // alpha is the fourth byte of each pixel.
            const bool hole = y < 3 && x >= 3 && x < 6;
            EXPECT_EQ(canvas[(y * 9 + x) * 4 + 3], hole ? 0 : 255) << x << "," << y;
        }
    }
}

TEST(GifExport, OpaqueBoundsColoursAndIndicesOfAFrame) {
    constexpr Rgba clear{0, 0, 0, 0};
    // The same channels as grey but clear, to tell a test of the alpha from a test of the colour.
    constexpr Rgba faint{5, 5, 5, 0};
    constexpr Rgba grey{5, 5, 5, 255};
    constexpr Rgba red{200, 0, 0, 255};
    struct Put {
        std::uint32_t x, y;
        Rgba rgba;
    };
    // Bounds enclose the opaque pixels alone: (1, 0), (2, 0) and (3, 2) span columns 1 to 3 and
    // rows 0 to 2, so {1, 0, 3, 3}. Without an opaque pixel there are none. The palette lists
    // colours in the order the rows first show them, leaving out those of clear pixels.
    const struct {
        const char* name;
        Rgba ground;
        std::vector<Put> puts;
        std::optional<GifRect> bounds;
        bool transparent;
        std::vector<std::uint8_t> palette;
    } cases[] = {
        {"clear all over", clear, {}, std::nullopt, true, {}},
        {"opaque all over", grey, {}, GifRect{0, 0, 5, 3}, false, {5, 5, 5}},
        {"one pixel in a corner", clear, {{4, 2, red}}, GifRect{4, 2, 1, 1}, true, {200, 0, 0}},
        {"one pixel at the start", clear, {{0, 0, grey}}, GifRect{0, 0, 1, 1}, true, {5, 5, 5}},
        {"spans in two rows", clear, {{1, 0, grey}, {2, 0, grey}, {3, 2, red}}, GifRect{1, 0, 3, 3}, true,
         {5, 5, 5, 200, 0, 0}},
        // A clear pixel of a colour's own channels neither adds it nor hides it.
        {"a clear pixel among a colour's run", grey, {{2, 1, faint}, {3, 1, red}}, GifRect{0, 0, 5, 3}, true,
         {5, 5, 5, 200, 0, 0}},
        {"a hole in the first pixel", red, {{0, 0, clear}}, GifRect{0, 0, 5, 3}, true, {200, 0, 0}},
    };
    for (const auto& c : cases) {
        GifFrame frame = solid(5, 3, c.ground);
        for (const Put& p : c.puts) put(frame, p.x, p.y, p.rgba);
        EXPECT_EQ(opaque_bounds(frame), c.bounds) << c.name;
        ColorTable table;
        bool transparent = false;
        ASSERT_TRUE(table.add_opaque(frame.pixels, &transparent)) << c.name;
        EXPECT_EQ(transparent, c.transparent) << c.name;
        EXPECT_EQ(table.palette(), c.palette) << c.name;
        // Decoded, the image holds the frame's colours where it is opaque
        // and nothing where it is clear.
        const GifFinished done = export_frames(Animation{{frame}, {10}}, 1, false);
        const Played played = play(done.bytes);
        // Even the frame that is clear all over, which has no bounds, must give one image, or its
        // time would be lost.
        ASSERT_EQ(played.canvases.size(), 1u) << c.name;
        for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
            const bool opaque = frame.pixels[i + 3] != 0;
            EXPECT_EQ(played.canvases[0][i + 3], opaque ? 255 : 0) << c.name << " pixel " << i / 4;
            if (opaque) {
                // The three colour bytes are compared only where the pixel is opaque; for a clear
                // one the alpha alone counts.
                EXPECT_TRUE(std::equal(&frame.pixels[i], &frame.pixels[i + 3], &played.canvases[0][i]))
                    << c.name << " pixel " << i / 4;
            }
        }
    }
}

TEST(GifExport, APoolWritesTheSameBytes) {
    // Frames of 300 x 300 pixels are indexed in pieces of rows.
    GifFrame grey = solid(300, 300, {5, 5, 5, 255});
    GifFrame marked = grey;
    // The marks move between columns 3 and 9 in rows 100 to 279, so the changed rectangle is tall
    // and narrow.
    for (std::uint32_t y = 100; y < 280; ++y) put(marked, y % 7 + 3, y, {200, 0, 0, 255});
    GifFrame holed = marked;
    for (std::uint32_t y = 0; y < 300; y += 50) put(holed, 299 - y, y, {0, 0, 0, 0});
    // 200 colours each, 300 in all: past the shared palette.
    const GifFrame crowded = many_colours(300, 300, 200, 0);
    const GifFrame shifted = many_colours(300, 300, 200, 100);
    // Changed over 300 x 180 pixels: the rectangle is tried against the whole frame.
    GifFrame striped = grey;
    // 37 and 300 share no factor, so the 180 rows mark 180 different columns spread over the
    // width.
    for (std::uint32_t y = 60; y < 240; ++y) put(striped, (y * 37) % 300, y, {0, 90, 0, 255});
    const struct {
        const char* name;
        Animation animation;
        std::uint32_t scale;
    } cases[] = {
        {"changed rectangles", {{grey, marked, grey}, {100, 50, 70}}, 1},
        {"clear pixels, scaled", {{holed, marked}, {40, 40}}, 2},
        {"frames with their own palettes", {{crowded, shifted, grey}, {30, 30, 30}}, 1},
        {"a rectangle of half the frame, then a run", {{grey, striped, striped, marked}, {20, 30, 40, 50}}, 1},
    };
    core::WorkerPool pool(4);
    Animation long_run;
    for (std::uint32_t k = 0; k < 14; ++k) {
        // Neighbours in this cycle always differ, so no frames merge and all 14 give images.
        const GifFrame* cycle[] = {&grey, &marked, &striped, &holed};
        long_run.frames.push_back(*cycle[k % 4]);
        long_run.durations.push_back(20 + 10 * k);
    }
    for (const auto& c : cases) {
        const GifFinished alone = export_frames(c.animation, c.scale, true);
        const GifFinished shared = export_frames(c.animation, c.scale, true, nullptr, &pool);
        // A failed export returns no bytes, and two empty results would compare equal.
        EXPECT_FALSE(alone.bytes.empty()) << c.name;
        EXPECT_TRUE(shared.bytes == alone.bytes) << c.name;
    }
    // More images than the pool compresses at once, written in their order.
    const GifFinished alone = export_frames(long_run, 1, false);
    EXPECT_FALSE(alone.bytes.empty());
    EXPECT_TRUE(export_frames(long_run, 1, false, nullptr, &pool).bytes == alone.bytes);

    // A table built over the pool is the one a single pass builds: the same
    // colours in the same order, failing at the same pixel, and a clear
    // pixel counted only before that point. Here grey, 100 colours from
    // pixel 1,000 and 200 from pixel 70,000, in another piece: the 156th of
    // those does not fit, or with one of them cleared, the 157th.
    GifFrame many = grey;
    // Pixel number n lies in column n % 300 of row n / 300, so pixel 1,000 is (100, 3).
    for (std::uint32_t i = 0; i < 100; ++i)
        put(many, (1'000 + i) % 300, (1'000 + i) / 300, {static_cast<std::uint8_t>(i), 0, 9, 255});
    for (std::uint32_t i = 0; i < 200; ++i)
        put(many, (70'000 + i) % 300, (70'000 + i) / 300, {static_cast<std::uint8_t>(i), 1, 7, 255});
    const struct {
        std::uint32_t clear_at;
        bool counted;
    } clears[] = {{100, true}, {70'154, true}, {70'157, false}, {89'999, false}};
    // Grey, the 100 colours and 155 of the last 200 fill the table, so the build stops at pixel
    // 70,155. Clearing 70,154 frees one entry and moves the stop to 70,156. Clear pixels at 100
    // and 70,154 lie before the stop and are counted; 70,157 and 89,999 lie behind it and are not.
    for (const auto& c : clears) {
        GifFrame frame = many;
        put(frame, c.clear_at % 300, c.clear_at / 300, {0, 0, 0, 0});
        ColorTable alone;
        ColorTable over_pool;
        bool clear_alone = false;
        bool clear_over_pool = false;
        EXPECT_FALSE(alone.add_opaque(frame.pixels, &clear_alone)) << c.clear_at;
        EXPECT_FALSE(over_pool.add_opaque(frame.pixels, &clear_over_pool, &pool)) << c.clear_at;
        EXPECT_EQ(clear_alone, c.counted) << c.clear_at;
        EXPECT_EQ(clear_over_pool, c.counted) << c.clear_at;
        EXPECT_EQ(over_pool.palette(), alone.palette()) << c.clear_at;
        EXPECT_EQ(over_pool.count(), 256u) << c.clear_at;
    }

    // The fault reported is the first in row order, whichever piece meets it first.
    ColorTable table;
    table.add(5, 5, 5);
    GifFrame faulty = grey;
    // Two faults: an unknown colour in row 10 and, in row 290, a clear pixel without a transparent
    // entry. The one in row 10 must win even if the lower rows are indexed sooner.
    put(faulty, 299, 10, {9, 9, 9, 255});
    put(faulty, 0, 290, {0, 0, 0, 0});
    EXPECT_EQ(index_gif_frame(faulty, &table, PaletteUse::Global, 1, {0, 0, 300, 300}, 1, &pool).error(),
              GifError::internal(GifFault::MissingExactColor));
}

// Indexing takes a palette that must already hold what the frame needs. Each missing part gives
// its own internal fault: no table, no transparent entry, or a colour that is not in the table.
TEST(GifExport, IndexingWithoutItsEntriesIsInternal) {
    ColorTable table;
    table.add(1, 1, 1);
    GifFrame frame = solid(2, 1, {1, 1, 1, 255});
    EXPECT_EQ(index_gif_frame(frame, nullptr, PaletteUse::Global, 1, {0, 0, 2, 1}, 1).error(),
              GifError::internal(GifFault::MissingPalette));
    put(frame, 1, 0, {0, 0, 0, 0});
    EXPECT_EQ(index_gif_frame(frame, &table, PaletteUse::Global, 1, {0, 0, 2, 1}, 1).error(),
              GifError::internal(GifFault::MissingTransparencyEntry));
    // Replaces the clear pixel, so that the missing colour is the only fault left.
    put(frame, 1, 0, {2, 2, 2, 255});
    EXPECT_EQ(index_gif_frame(frame, &table, PaletteUse::Global, 1, {0, 0, 2, 1}, 1).error(),
              GifError::internal(GifFault::MissingExactColor));
}

TEST(GifExport, PreparingChecksScaleAndSize) {
    EXPECT_EQ(prepare_gif_export(canvas(2, 2), 0, false).error(), GifError::BadScale);
    EXPECT_EQ(prepare_gif_export(canvas(2, 2), 65, false).error(), GifError::BadScale);
    // Scale 64 is itself allowed, but 64 rows of 16 pixels at that scale are 65,536 high, one more
    // than a GIF's 16-bit size can hold.
    EXPECT_EQ(prepare_gif_export(canvas(64, 64, 8, 16), 64, false).error(), GifError::TooLarge);
    EXPECT_EQ(prepare_gif_export(canvas(1024, 1, 64, 1), 1, false).error(), GifError::TooLarge);  // 65,536 wide
    auto job = prepare_gif_export(canvas(80, 25, 8, 8), 2, true);
    ASSERT_TRUE(job);
    // Columns times cell width times scale: 80 * 8 * 2 = 1,280, and 25 * 8 * 2 = 400 for the
    // height.
    EXPECT_EQ(job->width, 1280);
    EXPECT_EQ(job->height, 400);
    EXPECT_EQ(job->steps_total, 3u);
    EXPECT_EQ(job->stage, GifExport::Stage::Scanning);
}

TEST(GifExport, ExportsTheRenderedDrawing) {
    core::Document document = *core::new_document(7, 5, fixtures::small_font());
    // Refers into the document, so all cells must be set before the document is moved into the
    // shared pointer.
    core::Grid& cel = document.cels[document.cel_slots[0]];
    for (std::int32_t i = 0; i < 7; ++i) {
        core::set_grid_cell(cel, i, i % 5, fixtures::glyph_cell(i % 2, static_cast<core::ColorId>(i), 12));
        core::set_grid_cell(cel, 6 - i, 4 - i % 5, fixtures::back_cell(static_cast<core::ColorId>(20 + i)));
    }
    auto shared = std::make_shared<const core::Document>(std::move(document));
    auto job = prepare_gif_export(shared, 2, false);
    ASSERT_TRUE(job);
    std::optional<GifFinished> done;
    // A drawing of one frame needs three steps; the bound only keeps a stuck export from hanging.
    for (int i = 0; i < 10 && !done; ++i) {
        auto step = export_gif(*job);
        ASSERT_TRUE(step);
        if (auto* finished = std::get_if<GifFinished>(&*step)) done = std::move(*finished);
    }
    ASSERT_TRUE(done);
    // The renderer draws the same frame and area at the same scale of 2, so the played canvas must
    // match it byte for byte.
    const auto expected = render::render_frame(*shared, 0, core::ComposeRect{0, 0, 7, 5},
                                               render::RenderOptions{2, false});
    ASSERT_TRUE(expected);
    const Played played = play(done->bytes);
    ASSERT_EQ(played.canvases.size(), 1u);
    EXPECT_TRUE(played.canvases[0] == expected->pixels);
}

TEST(GifExport, BoundedOutputRefusesPastItsLimit) {
    BoundedOutput out;
    out.limit = 4;
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(out.write(bytes));
    // With 3 bytes held and a limit of 4, another 3 do not fit. The write is refused as a whole
    // and nothing of it is kept.
    EXPECT_FALSE(out.write(bytes));
    EXPECT_EQ(out.bytes.size(), 3u);
    EXPECT_TRUE(out.overflowed);
    // When the output overflowed, the error is the file size; otherwise the giflib code is
    // reported as a codec error.
    EXPECT_EQ(gif_encoding_error({true, 0}), GifError::FileTooLarge);
    EXPECT_EQ(gif_encoding_error({false, E_GIF_ERR_WRITE_FAILED}).kind, GifError::Codec);
}

// Frames of noise in 256 colours: LZW cannot shorten them, so a few dozen
// at scale 4 pass the largest file.
GifFrame noise(std::uint32_t side, std::uint32_t salt) {
    GifFrame frame = solid(side, side, {0, 0, 0, 255});
    std::uint32_t h = 2'166'136'261u ^ salt;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same everywhere. Green follows from
        // red, which keeps every frame within the same 256 colours whatever the salt.
        h = h * 1'664'525u + 1'013'904'223u;
        const auto c = static_cast<std::uint8_t>(h >> 24);
        put(frame, i % side, i / side, {c, static_cast<std::uint8_t>(c * 7), 9, 255});
    }
    return frame;
}

// The estimate made when the scan ends refuses a file far past the limit
// before any image is written, with the message of a file grown too large;
// an export under the limit goes on to write its images.
TEST(GifExport, AFileFarTooLargeIsRefusedWhenTheScanEnds) {
    constexpr std::uint32_t side = 1024;
    constexpr std::uint32_t scale = 4;
    const std::vector<GifFrame> frames{noise(side, 1), noise(side, 2)};
    const GifFrameSource source = [&](std::uint64_t k) -> GifResult<GifSourceFrame> {
        // Two frames in turn stand for any number of frames without storing them, and since
        // neighbours differ none merge.
        return GifSourceFrame{std::make_shared<const GifFrame>(frames[k % 2]), 40};
    };
    // What one frame's image costs, as the estimate sees it.
    auto probe = *prepare_gif_export(canvas(side, side), scale, false);
    // With a frame count of 1, a single step ends the scan and leaves the encoder ready for the
    // estimate.
    ASSERT_TRUE(export_gif_frames(probe, 1, source));
    ASSERT_EQ(probe.stage, GifExport::Stage::Encoding);
    const std::uint64_t per_frame = *estimate_gif_bytes(*probe.encoder, frames[0], scale, std::uint64_t{side} * side);
    ASSERT_GT(per_frame, 1'000'000u);

    struct Case {
        std::uint64_t frame_count;
        bool refused;
    };
    // The division rounds down, so one more frame already passes the estimate's limit and the
    // second adds a margin. The other case stays at about half the largest file.
    for (const Case c : {Case{gif_estimate_limit / per_frame + 2, true}, Case{max_gif_bytes / per_frame / 2, false}}) {
        auto job = *prepare_gif_export(canvas(side, side), scale, false);
        // Scans all frames but the last. The estimate is made in the step that takes the last one,
        // so these must succeed even for the file that is refused.
        for (std::uint64_t k = 0; k + 1 < c.frame_count; ++k) ASSERT_TRUE(export_gif_frames(job, c.frame_count, source));
        auto last = export_gif_frames(job, c.frame_count, source);
        if (c.refused) {
            ASSERT_FALSE(last) << c.frame_count << " frames";
            EXPECT_EQ(last.error(), GifError::FileTooLarge);
            EXPECT_EQ(job.stage, GifExport::Stage::Finished);
            // The refused step itself is not counted as done.
            EXPECT_EQ(job.steps_done, c.frame_count - 1) << "refused in the step that ends the scan";
        } else {
            ASSERT_TRUE(last) << c.frame_count << " frames";
            EXPECT_EQ(job.stage, GifExport::Stage::Encoding);
        }
    }
}

TEST(GifExport, IdentifyReadsTheFile) {
    if (std::system("identify -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's identify is not installed";
    GifFrame a = solid(6, 4, {0, 0, 0, 0});
    put(a, 1, 1, {1, 2, 3, 255});
    const GifFinished done = export_frames({{a, solid(6, 4, {9, 9, 9, 255})}, {100, 700'000}}, 2, true);
    const auto path = std::filesystem::path(core::fixtures::test_folder()) += ".gif";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before identify reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(done.bytes.data()),
                                                static_cast<std::streamsize>(done.bytes.size()));
    // The option makes warnings count as failures in the exit status.
    const std::string command = "identify -regard-warnings '" + path.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(path);
    const Slurped s = slurp(done.bytes);
    EXPECT_EQ(delays_of(s), (std::vector<std::uint16_t>{10, 65'535, 4'465}));  // 70,000 cs as two copies
}

// Files the export never writes, made with the writer directly.
std::vector<std::uint8_t> crafted(std::uint16_t screen_width, std::uint16_t screen_height, std::uint16_t left,
                                  std::uint8_t disposal, std::uint16_t delay, bool looping, int images = 1) {
    ColorTable table;
    table.add(50, 60, 70);
    auto writer = GifWriter::open(screen_width, screen_height, &table.palette(), looping);
    // A writer that fails gives an empty file, which the preview refuses as a codec error.
    if (!writer) return {};
    const GifFrame frame = solid(10, 10, {50, 60, 70, 255});
    for (int i = 0; i < images; ++i) {
        auto image = index_gif_frame(frame, &table, PaletteUse::Global, 1, GifRect{0, 0, 10, 10}, disposal);
        if (!image) return {};
        // Moved after indexing, which lets the image reach past the screen while its pixels stay
        // valid.
        image->left = left;
        if (!writer->put_image(*image, delay)) return {};
    }
    return *writer->finish();
}

TEST(GifPreview, RefusesWhatTheExportNeverWrites) {
    // Opens a file and decodes its first image only; no value means both went well.
    const auto first_error = [](const std::vector<std::uint8_t>& bytes) -> std::optional<GifError> {
        auto player = open_gif_preview(std::make_shared<const Bytes>(bytes));
        if (!player) return player.error();
        auto next = decode_gif(*player);
        if (!next) {
            // A refused image must leave the canvas untouched, so every byte is still 0.
            EXPECT_TRUE(std::all_of(player->canvas.pixels.begin(), player->canvas.pixels.end(),
                                    [](std::uint8_t v) { return v == 0; }));
            return next.error();
        }
        return std::nullopt;
    };
    // The image is 10 wide: from 95 it would end at 105, past the screen's 100, while from 90 it
    // ends exactly at the edge.
    EXPECT_EQ(first_error(crafted(100, 10, 95, 1, 4, false)), GifError::OutsideCanvas);
    EXPECT_EQ(first_error(crafted(100, 10, 90, 1, 4, false)), std::nullopt);
    EXPECT_EQ(first_error(crafted(100, 10, 0, 3, 4, false)), GifError::UnsupportedDisposal);
    // The preview takes a canvas of 4096 x 4096 pixels, and one more row is too much.
    EXPECT_EQ(first_error(crafted(4096, 4097, 0, 1, 4, false)), GifError::PlaybackSize);
    EXPECT_EQ(first_error(crafted(4096, 4096, 0, 1, 4, false)), std::nullopt);
    const auto no_images = first_error(crafted(10, 10, 0, 1, 4, false, 0));
    ASSERT_TRUE(no_images);
    EXPECT_EQ(no_images->kind, GifError::Codec);
    EXPECT_EQ(no_images->message, "file does not contain any image data");
    EXPECT_EQ(first_error({'G', 'I', 'F'})->kind, GifError::Codec);
    EXPECT_EQ(first_error({})->kind, GifError::Codec);
}

TEST(GifPreview, ShortDelaysAndLooping) {
    const Played once = play(crafted(10, 10, 0, 1, 0, false, 2));
    // A delay of 0 is played as 10 ms; 2 hundredths are kept as 20 ms.
    EXPECT_EQ(once.delays, (std::vector<std::uint32_t>{10, 10}));
    EXPECT_EQ(play(crafted(10, 10, 0, 1, 2, false)).delays, (std::vector<std::uint32_t>{20}));

    auto player = *open_gif_preview(std::make_shared<const Bytes>(crafted(10, 10, 0, 2, 5, true, 2)));
    EXPECT_TRUE(player.looping);
    // Five images from a file of two pass its end twice, so the player must start over each time
    // without reporting an end.
    for (int i = 0; i < 5; ++i) {
        auto next = decode_gif(player);
        ASSERT_TRUE(next);
        EXPECT_TRUE(*next);
        EXPECT_EQ(player.delay_ms, 50u);
    }
    auto single = *open_gif_preview(std::make_shared<const Bytes>(crafted(10, 10, 0, 1, 5, false)));
    EXPECT_TRUE(*decode_gif(single));
    // Past the last image of a file that does not loop, each further call reports the end again
    // and not an error.
    EXPECT_FALSE(*decode_gif(single));
    EXPECT_FALSE(*decode_gif(single));
}

}  // namespace
}  // namespace quillmere::io
