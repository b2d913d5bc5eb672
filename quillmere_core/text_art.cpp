/*
 * Turns UTF-8 text into a trimmed grid of cells by walking it twice through one layout routine.
 * The first walk finds the bounding box of the glyph cells and counts the characters without a
 * glyph; the second writes the glyphs into a grid sized from that box. Both walks need the same
 * text and font, since the second subtracts minima found by the first. Characters come from a
 * reader that decodes one at a time, and terminal sequences are skipped through that same reader,
 * so the walk resumes right after them.
 */
#include "quillmere_core/text_art.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "quillmere_text/utf8.hpp"

namespace quillmere::core {
namespace {

constexpr char32_t line_feed = 0x0A;
constexpr char32_t carriage_return = 0x0D;
constexpr char32_t tab = 0x09;
constexpr char32_t escape = 0x1B;
constexpr char32_t left_bracket = 0x5B;
constexpr char32_t byte_order_mark = 0xFEFF;
constexpr std::uint64_t tab_width = 8;

bool is_dropped_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_blank(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Where the layout puts each character; positions are 64-bit so that no
// text, however long, can wrap them.
struct Layout {
    std::uint64_t column = 0;
    std::uint64_t row = 0;
};

// Walks the text, calling glyph(column, row, id) for each glyph cell and
// missing() for each visible character the font lacks.
template <class OnGlyph, class OnMissing>
void lay_out(std::string_view text, const Font& font, OnGlyph&& glyph, OnMissing&& missing) {
    // Printable ASCII looked up once: a pasted text can be a million characters.
    std::array<std::optional<GlyphId>, 0x7F> ascii;
    // Entries below 0x21 stay empty and are not read: controls and the space are filtered out
    // before the lookup.
    for (char32_t c = 0x21; c < 0x7F; ++c) ascii[c] = glyph_of_character(font, c);
    CharacterReader reader(text);
    Layout at;
    while (const auto c = reader.next()) {
        switch (*c) {
            case line_feed:
                ++at.row;
                at.column = 0;
                continue;
            case carriage_return:
                ++at.row;
                at.column = 0;
                // CR LF is one line break, so in "a\r\nb" the b lands in row 1, not 2.
                if (reader.peek() == line_feed) reader.next();
                continue;
            // Goes to the next multiple of 8, moving at least one column: 3 becomes 8, and 8
            // becomes 16.
            case tab: at.column = (at.column / tab_width + 1) * tab_width; continue;
            case escape:
                // Without the bracket just the escape is dropped, and what follows is laid out as
                // text.
                if (reader.peek() == left_bracket) {
                    reader.next();
                    skip_control_sequence(reader);
                }
                continue;
            case byte_order_mark: continue;
            default: break;
        }
        // Tested after the switch, which has already taken tabs and line breaks. A dropped control
        // uses no column, whereas a blank or a missing character does.
        if (is_dropped_control(*c)) continue;
        if (!is_blank(*c)) {
            if (const auto id = *c < 0x7F ? ascii[*c] : glyph_of_character(font, *c)) {
                glyph(at.column, at.row, *id);
            } else {
                missing();
            }
        }
        ++at.column;
    }
}

std::uint32_t capped(std::uint64_t value) {
    // The minimum is taken before narrowing; a plain cast would wrap 2^32 + 5 to 5.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, max_text_art_side));
}

}  // namespace

std::string first_characters(std::string text, std::size_t count) {
    // Counted as the reader reads them: a broken sequence is one character.
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) text::decode_utf8_or_replacement(text, at);
    text.resize(at);
    return text;
}

std::optional<char32_t> CharacterReader::decode(std::size_t& length) const {
    // Leaves length alone, so next() at the end adds its initial 0 and the position stays put.
    if (at_end()) return std::nullopt;
    std::size_t end = at_;
    const char32_t decoded = text::decode_utf8_or_replacement(text_, end);
    length = end - at_;
    return decoded;
}

std::optional<char32_t> CharacterReader::peek() const {
    std::size_t length = 0;
    return decode(length);
}

std::optional<char32_t> CharacterReader::next() {
    std::size_t length = 0;
    const auto c = decode(length);
    at_ += length;
    return c;
}

void skip_control_sequence(CharacterReader& reader) {
    while (const auto c = reader.peek()) {
        if (*c < 0x20 || *c > 0x3F) break;
        reader.next();
    }
    // Takes a final character such as the m of "31m". Anything else, a line feed for instance,
    // stays in the reader for the layout to handle.
    if (const auto c = reader.peek(); c && *c >= 0x40 && *c <= 0x7E) reader.next();
}

TextArt text_to_cells(std::string_view text, const Font& font, ColorId glyph_colour) {
    TextArt art;
    bool any = false;
    std::uint64_t min_column = 0;
    std::uint64_t max_column = 0;
    std::uint64_t min_row = 0;
    std::uint64_t max_row = 0;
    lay_out(
        text, font,
        [&](std::uint64_t column, std::uint64_t row, GlyphId) {
            // The first glyph sets both ends of each range; minima left at 0 would keep the blank
            // margin.
            if (!any) {
                any = true;
                min_column = max_column = column;
                min_row = max_row = row;
                return;
            }
            min_column = std::min(min_column, column);
            max_column = std::max(max_column, column);
            min_row = std::min(min_row, row);
            max_row = std::max(max_row, row);
        },
        [&] { ++art.missing; });
    if (!any) return art;

    const std::uint64_t span_x = max_column - min_column + 1;
    const std::uint64_t span_y = max_row - min_row + 1;
    art.width = capped(span_x);
    art.height = capped(span_y);
    // Uses the uncapped spans, as width and height can no longer exceed the limit.
    art.truncated = span_x > max_text_art_side || span_y > max_text_art_side;
    art.left = capped(min_column);
    art.top = capped(min_row);
    art.cells.assign(static_cast<std::size_t>(art.width) * art.height, Cell{});

    // Cells are placed from the first glyph cell itself: only the reported
    // origin is capped, so a text that begins far out keeps its characters.
    lay_out(
        text, font,
        [&](std::uint64_t column, std::uint64_t row, GlyphId id) {
            // Cannot wrap below zero, because the minimum covers these same positions.
            const std::uint64_t x = column - min_column;
            const std::uint64_t y = row - min_row;
            if (x >= art.width || y >= art.height) return;
            art.cells[static_cast<std::size_t>(y * art.width + x)] = Cell{CellGlyph{id, glyph_colour}, std::nullopt};
        },
        [] {});
    return art;
}

}  // namespace quillmere::core
