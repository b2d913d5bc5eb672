#include "quillmere_io/export_text.hpp"

#include <span>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::io {

namespace {

// The character a cell stands for; none when its glyph has no usable one.
std::optional<char32_t> cell_character(const core::Font* font, const core::Cell& cell) {
    const std::optional<core::CellGlyph> glyph = cell.glyph();
    if (!glyph) return U' ';
    const core::Glyph* found = font ? core::find_glyph(*font, glyph->id) : nullptr;
    if (!found || !found->character || !core::is_visible_char(*found->character)) return std::nullopt;
    return *found->character;
}

}  // namespace

std::optional<PlainText> export_plain_text(const core::Document& document, std::uint64_t frame) {
    const std::optional<core::Grid> grid =
        core::compose_text_rect(document, frame, core::ComposeRect{0, 0, document.width, document.height}, std::nullopt);
    if (!grid) return std::nullopt;
    const std::span<const core::Cell> cells = grid->cells();
    if (cells.size() != std::size_t{grid->width()} * grid->height()) text::fail("grid holds the wrong cell count");
    const core::Font* font = document.font ? &*document.font : nullptr;

    PlainText out;
    // Up to here the text holds only lines that carry something; empty lines
    // wait until a later line shows they stand before a non-empty one.
    std::size_t pending_empty = 0;
    std::string line;
    for (std::uint32_t y = 0; y < grid->height(); ++y) {
        line.clear();
        for (const core::Cell& cell : cells.subspan(std::size_t{y} * grid->width(), grid->width())) {
            const std::optional<char32_t> c = cell_character(font, cell);
            if (c) {
                text::append_utf8(line, *c);
            } else {
                line.push_back('?');
                ++out.substitutions;
            }
        }
        const std::size_t end = line.find_last_not_of(' ');
        if (end == std::string::npos) {
            ++pending_empty;
            continue;
        }
        line.resize(end + 1);
        out.text.append(pending_empty, '\n');
        pending_empty = 0;
        out.text += line;
        out.text.push_back('\n');
    }
    return out;
}

}  // namespace quillmere::io
