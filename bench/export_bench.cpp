// PNG export of an 8192 x 8192 picture, with and without a live effect, and
// GIF export of 100 distinct frames of 1280 x 400 pixels, each against
// libpng or giflib encoding the same pixels directly as the floor.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/fixture.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/export/export.hpp"
#include "quillmere_io/gif/export.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::io {
namespace {

core::WorkerPool& pool() {
    static core::WorkerPool p;
    return p;
}

// 1024 x 1024 cells in an 8 x 8 font: 8,192 x 8,192 pixels; with `scatter`
// the layer scatters its cells, a live effect.
std::shared_ptr<const core::Document> export_drawing(bool scatter) {
    core::Document d = bench::busy_document(1024, 1024, 1, bench::patterned_font(8, 8, 64));
    if (scatter) d.layers[0].settings.effects.push_back(bench::effect(core::EffectKind::Scatter, 0, 40));
    return std::make_shared<const core::Document>(std::move(d));
}

std::vector<std::uint8_t> png_export(const std::shared_ptr<const core::Document>& document,
                                     core::WorkerPool* threads) {
    auto job = start_png_export(document, 0, 1, threads);
    if (!job) return {};
    for (;;) {
        auto step = step_png_export(*job);
        if (!step) return {};
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*step)) return std::move(*bytes);
    }
}

struct Memory {
    std::vector<std::uint8_t> bytes;
};

void png_into(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Memory*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

bool png_floor(const render::Picture& picture, Memory& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, png_into, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.pixels.data() + std::size_t{y} * picture.width * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The export's file read back by libpng: true when it gives the pixels.
bool decodes_to(const std::vector<std::uint8_t>& bytes, const render::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read && image.width == picture.width && image.height == picture.height && pixels == picture.pixels;
}

// Against the floor of libpng alone over the rendered pixels, at its
// default level with every filter. Arguments: with a live effect; threads
// (0: every core, 1: one). Goals: at most 0.15 of libpng's time on every
// core, at most 1.0 on one; the file at most 2 % larger than libpng's, its
// pixels the same (`size_ratio`, `same_pixels`).
void BM_PngExportAgainstLibpng(benchmark::State& state) {
    const auto document = export_drawing(state.range(0) != 0);
    const bool one_core = state.range(1) == 1;
    const auto picture = render::render_frame(*document, 0, core::ComposeRect{0, 0, 1024, 1024},
                                              render::RenderOptions{1, false});
    std::size_t floor_size = 0;
    std::vector<std::uint8_t> bytes;
    bench::measure_against_floor(
        state,
        [&] {
            Memory out;
            if (!png_floor(*picture, out)) state.SkipWithError("libpng failed");
            floor_size = out.bytes.size();
        },
        [&] {
            bytes = png_export(document, one_core ? nullptr : &pool());
            if (bytes.empty()) state.SkipWithError("export failed");
        },
        one_core ? 1.0 : 0.15);
    const double size_ratio = floor_size > 0 ? static_cast<double>(bytes.size()) / static_cast<double>(floor_size) : 0;
    const bool same = decodes_to(bytes, *picture);

    state.counters["size_ratio"] = size_ratio;
    state.counters["same_pixels"] = same ? 1 : 0;
    if (size_ratio > 1.02 || !same) state.counters["met"] = 0;
}
BENCHMARK(BM_PngExportAgainstLibpng)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

constexpr std::uint32_t gif_frames = 100;

// 100 distinct frames of 160 x 50 cells, 1280 x 400 pixels, every cell
// over a background so that no pixel is transparent.
std::shared_ptr<const core::Document> gif_drawing() {
    core::Document d = bench::busy_document(160, 50, 1, bench::patterned_font(8, 8, 64), gif_frames);
    for (core::Grid& cel : d.cels) {
        std::vector<core::Cell> cells(cel.cells().begin(), cel.cells().end());
        for (core::Cell& cell : cells) {
            if (!cell.has_background()) cell.set_background(8);
        }
        cel = core::grid_from_cells(cel.width(), cel.height(), std::move(cells));
    }
    return std::make_shared<const core::Document>(std::move(d));
}

// Shared, as the export's own renders hand them over: the source copies nothing.
std::vector<std::shared_ptr<const render::Picture>> animation_frames(const core::Document& d) {
    std::vector<std::shared_ptr<const render::Picture>> frames;
    for (std::uint32_t k = 0; k < gif_frames; ++k) {
        auto frame = render::render_frame(d, k, core::ComposeRect{0, 0, 160, 50}, render::RenderOptions{1, false});
        frames.push_back(std::make_shared<const render::Picture>(std::move(*frame)));
    }
    return frames;
}

int gif_into(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Memory*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + length);
    return length;
}

// giflib alone writing every frame whole, as the export does for frames
// that differ everywhere, from indices worked out beforehand.
struct GifFloor {
    std::vector<GifColorType> colours = std::vector<GifColorType>(256, GifColorType{0, 0, 0});
    std::vector<std::vector<GifPixelType>> indices;
    int width = 0;
    int height = 0;

    explicit GifFloor(const std::vector<std::shared_ptr<const render::Picture>>& frames) {
        ColorTable table;
        for (const auto& frame : frames) table.add_opaque(frame->pixels);
        for (const auto& frame : frames) {
            std::vector<GifPixelType> line(frame->pixels.size() / 4);
            for (std::size_t i = 0; i < line.size(); ++i) {
                const std::uint8_t* px = frame->pixels.data() + i * 4;
                line[i] = table.find(px[0], px[1], px[2]).value_or(0);
            }
            indices.push_back(std::move(line));
        }
        for (std::uint32_t i = 0; i < table.count(); ++i) {
            colours[i] = GifColorType{table.palette()[i * 3], table.palette()[i * 3 + 1], table.palette()[i * 3 + 2]};
        }
        width = static_cast<int>(frames[0]->width);
        height = static_cast<int>(frames[0]->height);
    }

    std::size_t encode() const {
        Memory out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, gif_into, &error);
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, width, height, 8, 0, map);
        for (const auto& frame : indices) {
            GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
            GifByteType extension[4];
            EGifGCBToExtension(&gcb, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
            for (int y = 0; y < height; ++y) {
                EGifPutLine(gif, const_cast<GifPixelType*>(frame.data()) + y * width, width);
            }
        }
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        return out.bytes.size();
    }
};

// The images of a GIF file: its image descriptors, found by walking the blocks.
std::size_t gif_images(const std::vector<std::uint8_t>& gif) {
    std::size_t at = 13;
    if (gif.size() < at) return 0;
    if (gif[10] & 0x80) at += std::size_t{3} << ((gif[10] & 7) + 1);
    const auto skip_sub_blocks = [&] {
        while (at < gif.size() && gif[at] != 0) at += std::size_t{gif[at]} + 1;
        ++at;
    };
    std::size_t images = 0;
    while (at < gif.size() && gif[at] != 0x3B) {
        if (gif[at] == 0x21) {
            at += 2;
            skip_sub_blocks();
        } else if (gif[at] == 0x2C && at + 10 <= gif.size()) {
            ++images;
            const std::uint8_t flags = gif[at + 9];
            at += 10;
            if (flags & 0x80) at += std::size_t{3} << ((flags & 7) + 1);
            ++at;  // the LZW code size
            skip_sub_blocks();
        } else {
            return images;
        }
    }
    return images;
}

// The export over frames rendered beforehand, handed over shared as a
// render hands over its new picture, against giflib alone on the same
// images: both sides time the encoding only. Goal: at most 0.3 of giflib's
// time.
void BM_GifExportAgainstGiflib(benchmark::State& state) {
    const auto document = gif_drawing();
    const auto frames = animation_frames(*document);
    const GifFloor floor(frames);
    const GifFrameSource source = [&](std::uint64_t k) -> GifResult<GifSourceFrame> {
        return GifSourceFrame{frames[k], 40};
    };
    std::size_t images = 0;
    bench::measure_against_floor(
        state, [&] { benchmark::DoNotOptimize(floor.encode()); },
        [&] {
            auto job = prepare_gif_export(document, 1, true, &pool());
            for (;;) {
                auto step = export_gif_frames(*job, gif_frames, source);
                if (!step) state.SkipWithError("export failed");
                if (!step) break;
                if (auto* done = std::get_if<GifFinished>(&*step)) {
                    images = gif_images(done->bytes);
                    break;
                }
            }
        },
        0.3);
    // Like with like: the floor encodes every frame whole, one image each.
    state.counters["images"] = static_cast<double>(images);
    state.counters["floor_images"] = static_cast<double>(floor.indices.size());
}
BENCHMARK(BM_GifExportAgainstGiflib)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The whole export from the drawing, rendering included, as the program
// runs it on every core; for comparison only. Argument: threads (0: every
// core, 1: one).
void BM_GifExportFromTheDrawing(benchmark::State& state) {
    const auto document = gif_drawing();
    core::WorkerPool* threads = state.range(0) == 1 ? nullptr : &pool();
    for (auto _ : state) {
        auto job = prepare_gif_export(document, 1, true, threads);
        for (;;) {
            auto step = export_gif(*job);
            if (!step) state.SkipWithError("export failed");
            if (!step || std::holds_alternative<GifFinished>(*step)) break;
        }
    }
}
BENCHMARK(BM_GifExportFromTheDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 200 x 60 cells in 6 layers, 300 distinct frames, at the default scale 4:
// far past the largest GIF, which the export says when its scan ends; on
// every core, as the program runs it.
void BM_GifTooLargeRefusedAfterTheScan(benchmark::State& state) {
    const auto document = std::make_shared<const core::Document>(
        bench::busy_document(200, 60, 6, bench::patterned_font(8, 8, 64), 300));
    for (auto _ : state) {
        auto job = prepare_gif_export(document, 4, true, &pool());
        std::uint32_t steps = 0;
        for (;;) {
            auto step = export_gif(*job);
            if (!step) {
                if (step.error() != GifError::FileTooLarge) state.SkipWithError("failed for another reason");
                break;
            }
            ++steps;
            if (std::holds_alternative<GifFinished>(*step)) {
                state.SkipWithError("the file was written");
                break;
            }
        }
        state.counters["steps"] = steps;
    }
}
BENCHMARK(BM_GifTooLargeRefusedAfterTheScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace quillmere::io
