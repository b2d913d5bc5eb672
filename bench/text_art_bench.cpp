// A text paste lays the clipboard's text out twice: once to find the
// glyphs' bounding box, once to write them. Compare a full 1024 x 1024
// block of characters, with colour sequences and without, against one
// decoding pass over the same bytes, the least any layout can cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "quillmere_core/text_art.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;

FontHandle ascii_font() {
    FontHandle font = *new_font(8, 16);
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        if (!prepare_glyph(font, c, Bitmap(128, static_cast<std::uint8_t>(c & 1)))) std::abort();
    }
    return font;
}

// Rows of printable characters; with colours, a sequence every 8 of them.
std::string block_text(bool coloured) {
    std::string text;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t column = 0; column < side; ++column) {
            if (coloured && column % 8 == 0) text += "\x1b[38;5;" + std::to_string(column % 256) + "m";
            text += static_cast<char>('!' + (row + column) % 94);
        }
        text += "\r\n";
    }
    return text;
}

void BM_DecodeOnly(benchmark::State& state) {
    const std::string text = block_text(state.range(0) != 0);
    for (auto _ : state) {
        CharacterReader reader(text);
        std::uint64_t count = 0;
        while (reader.next()) ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextToCells(benchmark::State& state) {
    const std::string text = block_text(state.range(0) != 0);
    const FontHandle font = ascii_font();
    for (auto _ : state) benchmark::DoNotOptimize(text_to_cells(text, *font, 1));
}
BENCHMARK(BM_TextToCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
