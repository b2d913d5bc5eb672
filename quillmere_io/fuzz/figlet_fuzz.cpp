// Fuzz target for the FIGlet and TOIlet reader and the layout: any bytes
// give a font or an error, and a font lays out any text.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quillmere_io/figlet/figlet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::io;
    const auto font = parse_figlet_font(std::span<const std::uint8_t>(data, size));
    if (!font) {
        if (figlet_error_text(font.error()).empty()) std::abort();
        return 0;
    }
    if (font->height < 1 || font->baseline < 1 || font->baseline > font->height) std::abort();
    for (const auto& [code, rows] : font->glyphs)
        if (static_cast<std::int64_t>(rows.size()) != font->height) std::abort();
    for (const char* text : {"Abc", "Hello, World!\n\t42 \xC3\x84\xC3\xB6\r\n_|/\\[]{}()<>", "\n\n"}) {
        const auto rows = layout_figlet_text(*font, text);
        if (rows.size() % static_cast<std::size_t>(font->height) != 0) std::abort();
    }
    return 0;
}
