// PNG export of an 8192 x 8192 picture and GIF export of a 100-frame
// 160 x 50-cell animation, each against libpng or giflib encoding the same
// raw pixels directly as the floor.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_io/export.hpp"
#include "quillmere_io/gif_export.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::io {
namespace {

core::FontHandle bench_font() {
    core::FontHandle font = *core::new_font(8, 8);
    for (core::GlyphId id = 0; id < 16; ++id) {
        core::Bitmap bits(64);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>((i * 7 + id) % 3 == 0);
        (void)core::insert_font_glyph(font, id, static_cast<char32_t>('a' + id), std::move(bits));
    }
    return font;
}

// Glyphs and backgrounds on most cells, shifted by a phase.
std::shared_ptr<const core::Document> drawing(std::uint32_t columns, std::uint32_t rows, std::uint32_t phase = 0) {
    core::Document document = *core::new_document(columns, rows, bench_font());
    core::Grid& cel = document.cels[document.cel_slots[0]];
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x) {
            const std::uint32_t n = x * 5 + y * 3 + phase;
            if (n % 7 == 0) continue;
            core::set_grid_cell(cel, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                core::Cell(core::CellGlyph{n % 16, n % 9}, (n / 9) % 8 + 9));
        }
    }
    return std::make_shared<const core::Document>(std::move(document));
}

void BM_PngExport(benchmark::State& state) {
    const auto document = drawing(1024, 1024);  // 8192 x 8192 pixels
    for (auto _ : state) {
        auto job = start_png_export(document, 0, 1);
        std::size_t size = 0;
        for (;;) {
            auto step = step_png_export(*job);
            if (!step) state.SkipWithError("export failed");
            if (!step) break;
            if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*step)) {
                size = bytes->size();
                break;
            }
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_PngExport)->Unit(benchmark::kMillisecond);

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

// The floor: libpng over the already rendered pixels, same settings.
void BM_PngFloor(benchmark::State& state) {
    const auto document = drawing(1024, 1024);
    const auto picture = render::render_frame(*document, 0, core::ComposeRect{0, 0, 1024, 1024},
                                              render::RenderOptions{1, false});
    for (auto _ : state) {
        Memory out;
        if (!png_floor(*picture, out)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.bytes.data());
    }
}
BENCHMARK(BM_PngFloor)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t gif_frames = 100;

// 100 rendered frames of 1280 x 400 pixels: the drawing moved one phase a frame.
std::vector<render::Picture> animation_frames() {
    std::vector<render::Picture> frames;
    for (std::uint32_t k = 0; k < gif_frames; ++k) {
        const auto document = drawing(160, 50, k / 4);  // runs of four identical frames
        frames.push_back(*render::render_frame(*document, 0, core::ComposeRect{0, 0, 160, 50},
                                               render::RenderOptions{1, false}));
    }
    return frames;
}

void BM_GifExport(benchmark::State& state) {
    const auto frames = animation_frames();
    const auto size_of = drawing(160, 50);
    const GifFrameSource source = [&](std::uint64_t k) -> GifResult<GifSourceFrame> {
        return GifSourceFrame{frames[k], 40};
    };
    for (auto _ : state) {
        auto job = prepare_gif_export(size_of, 1, true);
        std::size_t size = 0;
        for (;;) {
            auto step = export_gif_frames(*job, gif_frames, source);
            if (!step) state.SkipWithError("export failed");
            if (!step) break;
            if (auto* done = std::get_if<GifFinished>(&*step)) {
                size = done->bytes.size();
                break;
            }
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_GifExport)->Unit(benchmark::kMillisecond);

int gif_into(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Memory*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + length);
    return length;
}

// The floor: giflib writing every frame whole from indices worked out
// beforehand against one exact palette.
void BM_GifFloor(benchmark::State& state) {
    const auto frames = animation_frames();
    ColorTable table;
    for (const auto& frame : frames) table.add_opaque(frame.pixels);
    std::vector<std::vector<GifPixelType>> indices;
    for (const auto& frame : frames) {
        std::vector<GifPixelType> line(frame.pixels.size() / 4);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::uint8_t* px = frame.pixels.data() + i * 4;
            line[i] = table.find(px[0], px[1], px[2]).value_or(0);
        }
        indices.push_back(std::move(line));
    }
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        colours[i] = GifColorType{table.palette()[i * 3], table.palette()[i * 3 + 1], table.palette()[i * 3 + 2]};
    }
    const int width = static_cast<int>(frames[0].width);
    const int height = static_cast<int>(frames[0].height);
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(out.bytes.data());
    }
}
BENCHMARK(BM_GifFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::io
