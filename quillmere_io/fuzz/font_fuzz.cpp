// Fuzz target for the bitmap-font reader: any bytes give a font or an
// error, the stepped reading agrees with the reading at once, and a font
// read is written again as a text that reads back to the same font.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "quillmere_io/fontblock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::io;
    auto text = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    const auto whole = parse_font_text(*text);
    FontReadState state = new_font_read_state(text);
    std::expected<std::optional<quillmere::core::FontHandle>, FormatError> step;
    do {
        step = parse_font_file_step(state);
    } while (step && !*step);
    if (whole.has_value() != step.has_value()) std::abort();
    if (!whole) {
        if (!(whole.error() == step.error()) || whole.error().line == 0) std::abort();
        return 0;
    }
    if (!quillmere::core::font_eq(**whole, ***step)) std::abort();
    const auto again = parse_font_text(write_font_text(**whole));
    if (!again || !quillmere::core::font_eq(**again, **whole)) std::abort();
    return 0;
}
