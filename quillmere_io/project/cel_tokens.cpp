// Rows of cell tokens into cells: the plain reading that names what is
// wrong, and the choice between the word and the vector decoders.
#include "quillmere_io/project/cel_tokens.hpp"

#include <algorithm>
#include <bit>

#include "quillmere_io/project/cel_tokens_swar.hpp"

namespace quillmere::io::cel_tokens {
namespace {

// The three pieces of a cell token, or none when it has another count.
bool split_cell_token(std::string_view token, std::string_view (&pieces)[3]) {
    // Succeeds on exactly two colons: "1:2" fails inside the loop, "1:2:3:4" at the last search.
    // Empty pieces pass, so "::" splits into three empty views.
    std::size_t start = 0;
    for (int i = 0; i < 2; ++i) {
        const std::size_t colon = token.find(':', start);
        if (colon == std::string_view::npos) return false;
        pieces[i] = token.substr(start, colon - start);
        start = colon + 1;
    }
    pieces[2] = token.substr(start);
    return pieces[2].find(':') == std::string_view::npos;
}

}  // namespace

// Empty when the font's identifiers reach too far for a bit set.
std::vector<std::uint64_t> glyph_bit_set(const core::Font& font) {
    // Taking the last key as the largest relies on ids being ordered by identifier. A font without
    // glyphs counts as 0 and still gets a set, all clear, because an empty vector makes GlyphCheck
    // ask the font instead.
    const core::GlyphId last = font.ids.empty() ? 0 : font.ids.rbegin()->first;
    if (last >= max_bit_set_id) return {};
    // With 5 as the largest identifier, 5 / 64 + 1 gives one word, raised to 16. The word and
    // vector readings index the set with numbers up to 999, which is word 15, without comparing
    // against its size.
    std::vector<std::uint64_t> bits(std::max<std::size_t>(last / 64 + 1, min_bit_set_words), 0);
    for (const auto& [id, index] : font.ids) bits[id / 64] |= std::uint64_t{1} << (id % 64);
    return bits;
}

namespace {

// An optional "+" and digits, up to the first other character.
bool quick_number(const char*& p, const char* end, std::uint32_t& value) {
    if (p < end && *p == '+') ++p;
    const char* start = p;
    std::uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested at every digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // can't overflow 64 bits however many digits follow.
        if (v > 0xFFFF'FFFF) return false;
        ++p;
    }
    value = static_cast<std::uint32_t>(v);
    return p != start;
}

}  // namespace

// The cell is written only on success. False gives no reason, so read_row passes the same token to
// read_cell to get the error.
bool quick_cell(std::string_view token, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell& cell) {
    const char* p = token.data();
    const char* const end = p + token.size();
    if (token.size() == 1 && *p == '.') {
        cell = core::Cell{};
        return true;
    }
    std::optional<core::CellGlyph> glyph;
    if (p < end && *p == '-') {
        // An absent glyph has an absent colour too, so the token must open with "-:-:". For
        // "-:-:5" p then stands on the 5; for a bare "-:-:" it stands at the end and quick_number
        // refuses it below.
        if (end - p < 4 || p[1] != ':' || p[2] != '-' || p[3] != ':') return false;
        p += 4;
    } else {
        std::uint32_t id = 0;
        std::uint32_t color = 0;
        if (!quick_number(p, end, id) || p == end || *p++ != ':') return false;
        if (!quick_number(p, end, color) || p == end || *p++ != ':') return false;
        if (!glyphs.has(id) || color >= palette_size) return false;
        glyph = core::CellGlyph{id, color};
    }
    std::optional<core::ColorId> background;
    if (end - p == 1 && *p == '-') {
        ++p;
    } else {
        std::uint32_t color = 0;
        if (!quick_number(p, end, color) || color >= palette_size) return false;
        background = color;
    }
    // Anything left after the third number is refused here, such as the ":4" of "1:2:3:4".
    if (p != end) return false;
    cell = core::Cell{glyph, background};
    return true;
}

namespace {

// Checks run from left to right and the first failure is returned: an unknown glyph is reported
// before its colour is even parsed, and the background comes last.
std::expected<core::Cell, FormatError> read_cell(std::string_view token, std::uint64_t line, const GlyphCheck& glyphs,
                                                 std::uint64_t palette_size) {
    if (token == ".") return core::Cell{};
    const auto bad_cell = [&] { return std::unexpected(error_at(line, ErrorMessage::file_bad_cell(std::string(token)))); };
    std::string_view pieces[3];
    if (!split_cell_token(token, pieces)) return bad_cell();
    std::optional<core::CellGlyph> glyph;
    if (pieces[0] == "-") {
        // The glyph and its colour are both "-" or both numbers, so "-:3:5" and "3:-:5" are bad
        // cells as a whole.
        if (pieces[1] != "-") return bad_cell();
    } else {
        if (pieces[1] == "-") return bad_cell();
        auto id = read_u32_token(line, pieces[0]);
        if (!id) return std::unexpected(id.error());
        if (!glyphs.has(*id)) return std::unexpected(error_at(line, ErrorMessage::unknown_glyph(*id)));
        auto color = read_u32_token(line, pieces[1]);
        if (!color) return std::unexpected(color.error());
        if (*color >= palette_size) return std::unexpected(error_at(line, ErrorMessage::unknown_color(*color)));
        glyph = core::CellGlyph{*id, *color};
    }
    std::optional<core::ColorId> background;
    if (pieces[2] != "-") {
        auto color = read_u32_token(line, pieces[2]);
        if (!color) return std::unexpected(color.error());
        if (*color >= palette_size) return std::unexpected(error_at(line, ErrorMessage::unknown_color(*color)));
        background = *color;
    }
    return core::Cell{glyph, background};
}

// A row of only blank-separated tokens in their plain forms, every glyph
// and colour known: where the tokens start and end is found first from the
// blanks, 64 bytes at a time, then the tokens are read independently of
// each other, counting the filled cells. False, with the cells in any
// state, for anything else; the general reading then names what is wrong.
bool read_plain_row(std::string_view row, const char* readable_end, std::span<core::Cell> cells,
                    const GlyphCheck& glyphs, std::uint64_t palette_size, TokenDecoder decoder,
                    std::uint32_t& filled) {
    const std::size_t width = cells.size();
    // The place arrays hold max_canvas_side + 64 entries, so a wider row has to take the general
    // reading.
    if (width > core::max_canvas_side) return false;
#if defined(QUILLMERE_VECTOR_TOKENS)
    // Glyph identifiers too large for a bit set are looked up token by token.
    if (decoder == TokenDecoder::Vector && !glyphs.bits->empty()) {
        return vector_row(row, readable_end, cells, glyphs, palette_size, filled);
    }
#endif
    TokenPlaces starts;
    TokenPlaces ends;
    std::size_t found_starts = 0;
    std::size_t found_ends = 0;
    const auto collect = [](std::uint64_t bits, std::size_t base, TokenPlaces& into, std::size_t& n) {
        while (bits != 0) {
            into[n++] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    };
    // A token starts at a non-blank after a blank and ends at the first blank after it. In "1:2:3
    // ." the starts are 0 and 6 and the ends 5 and 7, the last one coming from the padding.
    for_each_block(row, [&](const char*, std::size_t base, std::uint64_t blanks, std::uint64_t after_blank) {
        collect(~blanks & after_blank, base, starts, found_starts);
        collect(blanks & ~after_blank, base, ends, found_ends);
        // Stopping once the width is passed keeps both arrays in bounds: a block adds at most 32
        // starts, and the ends never outnumber the starts.
        return found_starts <= width;
    });
    if (found_starts != width) return false;
    const PlainTokens tokens{row.data(), starts.data(),           ends.data(), nullptr, width,
                             width,      row.data() + row.size(), readable_end};
    return word_tokens(tokens, glyphs, palette_size, cells.data(), filled);
}

}  // namespace

// The quick attempt may leave cells half written, so the general reading begins again from the
// first token. The quick path takes its width from cells.size() and the general one from
// section.width, so the two must be equal.
std::optional<FormatError> read_row(std::string_view row, const char* readable_end, std::uint64_t line,
                                    std::span<core::Cell> cells, const CelSection& section, const GlyphCheck& glyphs,
                                    TokenDecoder decoder, std::uint32_t& filled) {
    if (read_plain_row(row, readable_end, cells, glyphs, section.palette_size, decoder, filled)) return std::nullopt;
    // Held back instead of returned at once, because a wrong token count takes precedence. With a
    // width of 3, "1:2:x ." reports two tokens found, not the bad cell.
    std::optional<FormatError> token_error;
    std::size_t found = 0;
    Tokens tokens(row);
    while (auto token = tokens.next()) {
        // Tokens past the width are counted but never stored, which keeps cells[found] in range.
        // After the first error the rest are only counted as well.
        if (found < section.width && !token_error) {
            core::Cell& cell = cells[found];
            if (!quick_cell(*token, glyphs, section.palette_size, cell)) {
                auto read = read_cell(*token, line, glyphs, section.palette_size);
                if (read) cell = *read;
                else token_error = std::move(read.error());
            }
        }
        ++found;
    }
    if (found != section.width) return error_at(line, ErrorMessage::file_cell_count(section.width, found));
    filled = static_cast<std::uint32_t>(
        std::count_if(cells.begin(), cells.end(), [](const core::Cell& c) { return c.is_filled(); }));
    return token_error;
}

}  // namespace quillmere::io::cel_tokens

namespace quillmere::io {

using cel_tokens::GlyphCheck;
using cel_tokens::glyph_bit_set;
using cel_tokens::read_row;

TokenDecoder fastest_token_decoder() {
#if defined(QUILLMERE_VECTOR_TOKENS)
    // The processor is asked once; later calls reuse the answer.
    static const bool vector = __builtin_cpu_supports("avx2");
    if (vector) return TokenDecoder::Vector;
#endif
    return TokenDecoder::Plain;
}

std::optional<FormatError> read_cel_rows(std::span<const std::string_view> rows, const char* readable_end,
                                         std::uint64_t line, std::uint32_t width, std::span<core::Cell> cells,
                                         const core::Font& font, std::uint64_t palette_size, TokenDecoder decoder) {
    // The subspan taken for each row below needs this many cells.
    if (cells.size() < rows.size() * width) text::fail("a cell for every token");
    // A caller may ask for the vector way anywhere; without AVX2 its instructions could not run,
    // so the plain one stands in.
    if (decoder == TokenDecoder::Vector && fastest_token_decoder() != TokenDecoder::Vector) {
        decoder = TokenDecoder::Plain;
    }
    CelSection section;
    section.width = width;
    section.font = &font;
    section.palette_size = palette_size;
    // Built once for all the rows. GlyphCheck keeps only pointers, so bits and font must outlive
    // it.
    const std::vector<std::uint64_t> bits = glyph_bit_set(font);
    const GlyphCheck glyphs{&font, &bits};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::uint32_t filled = 0;
        // With a width of 80, row 2 fills cells 160 to 239 and reports errors at line + 2.
        auto error = read_row(rows[i], readable_end, line + i, cells.subspan(i * width, width), section, glyphs,
                              decoder, filled);
        // Rows are read in order, so this is the earliest fault; the cells of later rows stay
        // untouched.
        if (error) return error;
    }
    return std::nullopt;
}

}  // namespace quillmere::io
