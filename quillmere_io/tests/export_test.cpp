/*
 * Runs PNG export end to end and checks the resulting bytes against independent readers. A
 * patterned document goes through a job that is stepped until one step hands over the whole file;
 * libpng then decodes it for comparison with the directly rendered frame, and a small chunk walker
 * checks its structure. Where identify and pngcheck are installed, they read the same bytes from a
 * temporary file. The row filter is tested apart from any job, first on hand-picked rows and then
 * against a plain reference for the five PNG filter types.
 */
#include "quillmere_io/export/export.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillmere_core/tests/test_folder.hpp"
#include "quillmere_io/tests/project_fixtures.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::io {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

// Fills the first cel with a fixed pattern that mixes glyph cells, background cells and gaps, so
// that a misplaced band or column changes the pixels. The kind of cell follows from n = 7x + 3y:
// cell (0,0) has n = 0 and stays empty, (1,0) has n = 7 and becomes back_cell(7), and (0,2) has n
// = 6 and becomes glyph_cell(0, 6, 2).
std::shared_ptr<const core::Document> drawing(std::uint32_t width, std::uint32_t height,
                                              core::FontHandle font) {
    core::Document document = *core::new_document(width, height, std::move(font));
    core::Grid& cel = document.cels[document.cel_slots[0]];
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t n = x * 7 + y * 3;
            if (n % 5 == 0) continue;  // left transparent
            core::set_grid_cell(cel, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                n % 2 == 0 ? glyph_cell(n % 3 == 0 ? 0 : 1, n % 16, (n / 3) % 16)
                                           : back_cell(n % 11));
        }
    }
    return std::make_shared<const core::Document>(std::move(document));
}

// The pixels are RGBA, four bytes each, with rows packed from the top without padding, so they
// compare directly with a rendered frame.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes with libpng's simplified read API. If the header cannot be read, the result is empty
// with zero sizes; if the later pixel read fails, the sizes are kept and a test failure is
// recorded.
DecodedPng decode_png(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    // libpng rejects the struct unless its version is set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; it
    // also makes libpng convert the pixels to 8-bit RGBA, whatever the file holds.
    image.format = PNG_FORMAT_RGBA;
    DecodedPng out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 asks for tightly packed rows, which matches the size of the buffer.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return out;
}

// Lists the chunk types in file order by hopping from one length field to the next. Checksums are
// not verified here. The loop condition guarantees that the length and type, eight bytes, can be
// read.
std::vector<std::string> chunk_names(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> names;
    // The first chunk starts after the 8-byte PNG signature.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        // PNG stores lengths with the high byte first.
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        names.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // The length counts the data alone; the length field, type and CRC add 4 bytes each. IHDR
        // has 13 data bytes, so the walk goes from 8 to 8 + 12 + 13 = 33.
        at += 12 + std::size_t{length};
    }
    return names;
}

// Exports frame 0 and returns the file, or an empty vector after recording a failure. ADD_FAILURE
// is used because gtest's ASSERT macros cannot return from a function that has a result. The step
// count is written to steps on success alone.
std::vector<std::uint8_t> run_export(const std::shared_ptr<const core::Document>& document, std::uint32_t scale,
                                     std::uint32_t* steps = nullptr, core::WorkerPool* pool = nullptr) {
    auto job = start_png_export(document, 0, scale, pool);
    if (!job) {
        ADD_FAILURE() << "start failed";
        return {};
    }
    // The bound turns a job that never completes into a test failure instead of a hang.
    for (std::uint32_t step = 0; step < 10'000; ++step) {
        auto result = step_png_export(*job);
        if (!result) {
            ADD_FAILURE() << "step failed: " << static_cast<int>(result.error().kind) << " " << result.error().detail;
            return {};
        }
        // A step yields either progress or the finished bytes. The bytes must arrive exactly when
        // steps_done reaches steps_total, and each earlier step must still be below it.
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*result)) {
            EXPECT_EQ(job->steps_done, job->steps_total);
            if (steps != nullptr) *steps = job->steps_done;
            return std::move(*bytes);
        }
        EXPECT_LT(job->steps_done, job->steps_total);
    }
    ADD_FAILURE() << "export never finished";
    return {};
}

TEST(PngExport, PlansSizeAndBands) {
    // A band takes as many whole cell rows as fit a pixel budget, but at least one and no more
    // than the drawing has. The first case needs 640 x 8 = 5,120 pixels a cell row, so its 25 rows
    // form one band. The step total is the number of bands plus one: 100 rows at 6 a band make 17
    // bands and 18 steps.
    const struct {
        std::uint32_t columns, rows, cell_width, cell_height, scale;
        std::uint32_t width, height, band_rows, steps;
    } cases[] = {
        {80, 25, 8, 8, 1, 640, 200, 25, 2},
        // R = 2,560 x 8 x 4 = 81,920: 6 rows a band, 17 bands.
        {80, 100, 8, 8, 4, 2560, 3200, 6, 18},
        // One cell row is 65,536 x 64 pixels, over a band: a row per step.
        {1024, 16, 8, 8, 8, 65536, 1024, 1, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " scale " << c.scale);
        const auto document = core::new_document(c.columns, c.rows, *core::new_font(c.cell_width, c.cell_height));
        const auto plan = plan_png_export(*document, c.scale);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->width, c.width);
        EXPECT_EQ(plan->height, c.height);
        EXPECT_EQ(plan->band_rows, c.band_rows);
        EXPECT_EQ(plan->steps_total, c.steps);
    }
}

TEST(PngExport, RefusesBadRequests) {
    auto small = std::make_shared<const core::Document>(*core::new_document(80, 25, *core::new_font(8, 8)));
    // The document has a single frame, so index 1 is already out of range.
    EXPECT_EQ(start_png_export(small, 1, 1).error(), ExportError::NoSuchFrame);
    EXPECT_EQ(start_png_export(small, 0, 0).error(), ExportError::BadScale);
    // Scales run from 1 to 64; 0 and 65 lie just outside.
    EXPECT_EQ(start_png_export(small, 0, 65).error(), ExportError::BadScale);
    EXPECT_EQ(start_png_export(small, 1, 0).error(), ExportError::NoSuchFrame);  // frame first
    // Scale 64 is itself valid, but the picture would be 80 x 8 x 64 = 40,960 by 25 x 8 x 64 =
    // 12,800 pixels.
    EXPECT_EQ(start_png_export(small, 0, 64).error(), ExportError::too_large(false));
    auto huge = std::make_shared<const core::Document>(*core::new_document(1024, 1024, *core::new_font(12, 24)));
    // At scale 1 this is already 12,288 by 24,576 pixels. The flag is true because no smaller
    // scale is left to choose, and it selects a different message below.
    EXPECT_EQ(start_png_export(huge, 0, 1).error(), ExportError::too_large(true));

    EXPECT_EQ(to_error_message(ExportError::too_large(true)).kind, text::ErrorMessageKind::ExportTooLargeAtScaleOne);
    EXPECT_EQ(to_error_message(ExportError::too_large(false)).kind, text::ErrorMessageKind::ExportTooLarge);
    EXPECT_EQ(to_error_message(ExportError::Finished).kind, text::ErrorMessageKind::ExportFinished);
}

TEST(PngExport, DecodesToTheRenderedFrameInEveryBand) {
    // 300 rows of a 3 x 2 font at scale 3: 242 rows a band, so two bands.
    const auto document = drawing(40, 300, fixtures::small_font());
    // The run should take two band steps and one closing step.
    std::uint32_t steps = 0;
    const auto bytes = run_export(document, 3, &steps);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(steps, 3u);

    // The reference draws the whole frame in one call, so a seam or a shifted row between bands
    // shows up as a difference.
    const auto expected = render::render_frame(*document, 0, core::ComposeRect{0, 0, 40, 300},
                                               render::RenderOptions{3, false});
    ASSERT_TRUE(expected);
    const DecodedPng decoded = decode_png(bytes);
    // 40 columns x 3 pixels x scale 3 give 360, and 300 rows x 2 x 3 give 1,800.
    EXPECT_EQ(decoded.width, 360u);
    EXPECT_EQ(decoded.height, 1800u);
    EXPECT_TRUE(decoded.pixels == expected->pixels);

    const auto names = chunk_names(bytes);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "IHDR");
    EXPECT_EQ(names.back(), "IEND");
    // Between the header and the end there may be image data chunks and nothing else.
    for (std::size_t i = 1; i + 1 < names.size(); ++i) EXPECT_EQ(names[i], "IDAT");
    // 8-bit RGBA, not interlaced.
    EXPECT_EQ(bytes[24], 8);
    // Signature, chunk length, type, width and height fill bytes 0 to 23, so byte 24 is the bit
    // depth, 25 the colour type (6 is RGBA) and 28 the interlace method.
    EXPECT_EQ(bytes[25], 6);
    EXPECT_EQ(bytes[28], 0);

    // With a pool the bands are drawn and compressed several at once: the
    // same steps and bytes.
    const auto tall = drawing(40, 800, fixtures::small_font());
    // 800 rows at 242 a band make four bands, more than the three workers, so the work cannot all
    // be handed out in one round of one band per worker.
    core::WorkerPool pool(3);
    std::uint32_t alone_steps = 0;
    std::uint32_t pooled_steps = 0;
    const auto alone = run_export(tall, 3, &alone_steps);
    EXPECT_EQ(alone_steps, 5u);
    EXPECT_TRUE(run_export(tall, 3, &pooled_steps, &pool) == alone);
    EXPECT_EQ(pooled_steps, alone_steps);
}

// The cell shape stored in the document must reach the renderer. The 3 x 2 font cells become 3 x
// 3, so at scale 2 the height is 3 x 3 x 2 = 18 rather than 12, while the width stays 4 x 3 x 2 =
// 24.
TEST(PngExport, SquareCellsFollowTheDrawing) {
    core::Document document = *core::new_document(4, 3, fixtures::small_font());
    document.cell_shape = core::cell_shape_square;
    core::set_grid_cell(document.cels[document.cel_slots[0]], 1, 1, glyph_cell(1, 3, 5));
    auto shared = std::make_shared<const core::Document>(std::move(document));
    const auto bytes = run_export(shared, 2);
    const auto expected = render::render_frame(*shared, 0, core::ComposeRect{0, 0, 4, 3},
                                               render::RenderOptions{2, true});
    ASSERT_TRUE(expected);
    const DecodedPng decoded = decode_png(bytes);
    EXPECT_EQ(decoded.width, 24u);
    EXPECT_EQ(decoded.height, 18u);
    EXPECT_TRUE(decoded.pixels == expected->pixels);
}

// This small drawing is one band: the first step handles it and the second returns the file. After
// that the job keeps answering Finished, however often it is stepped.
TEST(PngExport, StepsAfterTheEndAreFinished) {
    auto job = start_png_export(drawing(4, 4, fixtures::small_font()), 0, 1);
    ASSERT_TRUE(job);
    ASSERT_TRUE(step_png_export(*job));
    auto last = step_png_export(*job);
    ASSERT_TRUE(last);
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(*last));
    EXPECT_EQ(step_png_export(*job).error(), ExportError::Finished);
    EXPECT_EQ(step_png_export(*job).error(), ExportError::Finished);
}

// The exit status of a peer tool run on the bytes as a file.
int tool_on_file(const std::vector<std::uint8_t>& bytes, const std::string& tool) {
    // The += appends to the last path component without a separator, so the file sits beside the
    // test folder, not inside it.
    const auto path = std::filesystem::path(core::fixtures::test_folder()) += ".png";
    // The stream is a temporary that is closed at the end of this statement, so the data is
    // flushed before the tool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // The quotes keep a path with spaces as one argument; the tool's output is discarded since its
    // exit status decides.
    const std::string command = tool + " '" + path.string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove(path);
    return status;
}

TEST(PngExport, IdentifyReadsTheFile) {
    // A missing tool skips the test instead of failing it.
    if (std::system("identify -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's identify is not installed";
    EXPECT_EQ(tool_on_file(run_export(drawing(20, 10, fixtures::small_font()), 2), "identify -regard-warnings"), 0);
}

TEST(PngExport, PngcheckFindsTheFileValid) {
    if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
    // Several bands on a pool, so that the stream is joined from pieces.
    core::WorkerPool pool(4);
    EXPECT_EQ(tool_on_file(run_export(drawing(40, 800, fixtures::small_font()), 3, nullptr, &pool), "pngcheck -q"), 0);
}

TEST(PngExport, EachRowTakesTheFilterOfLeastMagnitude) {
    // Two pixels a row: a row like the one above is best as Up, a ramp
    // across as Sub, and the first row cannot use the row above.
    const struct {
        std::vector<std::uint8_t> row;
        std::vector<std::uint8_t> previous;  // empty: the first row
        std::uint8_t filter;
    } cases[] = {
        {{9, 9, 9, 9, 9, 9, 9, 9}, {}, 1},
        {{200, 100, 50, 255, 200, 100, 50, 255}, {200, 100, 50, 255, 200, 100, 50, 255}, 2},
        {{10, 20, 30, 255, 20, 40, 60, 255}, {90, 5, 200, 0, 7, 180, 33, 1}, 1},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        // The output has one byte more than the row: the filter type comes first.
        std::vector<std::uint8_t> out(c.row.size() + 1);
        std::vector<std::uint8_t> scratch;
        filter_png_row(c.row.data(), c.previous.empty() ? nullptr : c.previous.data(), c.row.size(), out.data(),
                       scratch);
        EXPECT_EQ(out[0], c.filter);
        // The filtered bytes give the row back.
        for (std::size_t i = 0; i < c.row.size(); ++i) {
            const int a = i >= 4 ? c.row[i - 4] : 0;
            const int b = c.previous.empty() ? 0 : c.previous[i];
            // The hand-picked rows should yield None, Sub or Up; any other type maps to -1 and
            // fails the check below.
            const int predicted = out[0] == 0 ? 0 : out[0] == 1 ? a : out[0] == 2 ? b : -1;
            ASSERT_GE(predicted, 0);
            // PNG filters work modulo 256, hence the cast. In the first case Sub stores 0 for the
            // second pixel, and 0 + 9 restores it.
            EXPECT_EQ(static_cast<std::uint8_t>(out[i + 1] + predicted), c.row[i]);
        }
    }
}

}  // namespace
}  // namespace quillmere::io

namespace quillmere::io {
namespace {

// Rows of every length up to past two blocks of sixteen bytes, in noise and
// in steps that favour each filter in turn: the type chosen has the least
// cost of the five (the lowest type among equals), and its bytes give the
// row back.
TEST(PngExport, TheFilterChosenIsTheCheapestAndUndoes) {
    // Reads a difference as a signed byte and takes its size: -3 becomes 253 and costs 3, and 128
    // is the largest cost.
    const auto magnitude = [](int v) {
        const int b = v & 0xFF;
        return std::min(b, 256 - b);
    };
    // The PNG Paeth predictor, which takes whichever of left, above and upper left is nearest to a
    // + b - c, ties going in that order. For a = 10, b = 20, c = 10 the estimate is 20, so b is
    // chosen.
    const auto paeth = [](int a, int b, int c) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    const auto predicted = [&](int f, int a, int b, int c) {
        return f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
    };
    // A fixed seed makes a failure repeatable. The generator takes bits 16 to 23 because the low
    // bits of such a sequence repeat after short periods.
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1'103'515'245u + 12'345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    // One scratch buffer serves all the calls, so contents left from an earlier row must not
    // affect a later one.
    std::vector<std::uint8_t> scratch;
    for (std::size_t pixels = 1; pixels <= 12; ++pixels) {
        const std::size_t n = pixels * 4;
        for (int pattern = 0; pattern < 6; ++pattern) {
            for (const bool first : {true, false}) {
                std::vector<std::uint8_t> row(n), previous(n, 0);
                for (std::size_t i = 0; i < n; ++i) {
                    // For a first row the reference uses zeros while the filter gets a null
                    // pointer; the two must agree. This byte is set before the switch because
                    // patterns 2 to 4 read it.
                    previous[i] = first ? 0 : next();
                    switch (pattern) {
                        case 0: row[i] = next(); break;
                        case 1: row[i] = static_cast<std::uint8_t>(i * 9); break;             // a ramp: Sub
                        case 2: row[i] = static_cast<std::uint8_t>(previous[i] + 1); break;   // Up
                        case 3: row[i] = static_cast<std::uint8_t>(previous[i] / 2 + i); break;
                        case 4: row[i] = static_cast<std::uint8_t>(previous[i] ^ (i & 3)); break;
                        default: row[i] = 0; break;
                    }
                }
                std::vector<std::uint8_t> out(n + 1);
                filter_png_row(row.data(), first ? nullptr : previous.data(), n, out.data(), scratch);
                std::array<long, 5> cost{};
                for (std::size_t i = 0; i < n; ++i) {
                    const int a = i >= 4 ? row[i - 4] : 0, b = previous[i], c = i >= 4 ? previous[i - 4] : 0;
                    for (int f = 0; f < 5; ++f) cost[static_cast<std::size_t>(f)] += magnitude(row[i] - predicted(f, a, b, c));
                }
                // min_element returns the first of equal minima, which gives the lowest type on a
                // tie; an all-zero first row therefore expects type 0.
                const auto cheapest = static_cast<std::uint8_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
                ASSERT_EQ(out[0], cheapest) << pixels << " pixels, pattern " << pattern;
                for (std::size_t i = 0; i < n; ++i) {
                    const int a = i >= 4 ? row[i - 4] : 0, b = previous[i], c = i >= 4 ? previous[i - 4] : 0;
                    ASSERT_EQ(static_cast<std::uint8_t>(out[i + 1] + predicted(out[0], a, b, c)), row[i])
                        << pixels << " pixels, pattern " << pattern << ", byte " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillmere::io
