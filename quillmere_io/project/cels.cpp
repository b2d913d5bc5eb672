/*
 * Reads cel records line by line into CelProgress and writes a document's cels back as text in the
 * same order, frames outer and layers inner. Reading can stop and resume: read_cel_records derives
 * the next slot from the number of slots stored, read_record_line checks the record line against
 * it, and read_row fills the open grid one line at a time. Each token within the width goes
 * through quick_cell first; only a refused one reaches read_cell, which builds the error.
 */
#include "quillmere_io/project/cels.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

// The three pieces of a cell token, or none when it has another count.
bool split_cell_token(std::string_view token, std::string_view (&pieces)[3]) {
    // "5:2:7" gives "5", "2" and "7"; "5:2" fails at the second search and "5:2:7:1" at the last
    // test. Empty pieces pass, so the caller has to judge them.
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

// Every cell token asks whether the font holds its glyph: a bit set over
// the identifiers answers at once while they are not too large.
constexpr core::GlyphId max_bit_set_id = 1u << 24;

// Both pointers are borrowed and must outlive the check. bits may point to an empty vector but
// must not be null, since has() dereferences it first.
struct GlyphCheck {
    const core::Font* font = nullptr;
    const std::vector<std::uint64_t>* bits = nullptr;

    bool has(core::GlyphId id) const {
        // An empty set means "ask the font", not "no glyphs": glyph_bit_set returns one when the
        // identifiers reach too far.
        if (!bits->empty()) {
            // Identifier 130 is bit 2 of word 2. The word is compared with the size because an
            // identifier from the file can lie past the font's largest.
            const std::size_t word = id / 64;
            return word < bits->size() && ((*bits)[word] >> (id % 64) & 1) != 0;
        }
        return core::has_glyph(*font, id);
    }
};

// Empty when the font's identifiers reach too far for a bit set.
std::vector<std::uint64_t> glyph_bit_set(const core::Font& font) {
    std::vector<std::uint64_t> bits;
    // The last key is taken as the largest, so ids must be in ascending order; the empty test has
    // to come before rbegin() is read. A largest identifier of 130 needs 130 / 64 + 1 = 3 words,
    // and the limit keeps the set within 2 MiB.
    if (font.ids.empty() || font.ids.rbegin()->first >= max_bit_set_id) return bits;
    bits.assign(font.ids.rbegin()->first / 64 + 1, 0);
    for (const auto& [id, index] : font.ids) bits[id / 64] |= std::uint64_t{1} << (id % 64);
    return bits;
}

// An optional "+" and digits, up to the first other character.
bool quick_number(const char*& p, const char* end, std::uint32_t& value) {
    if (p < end && *p == '+') ++p;
    // Taken after the "+", so a lone "+" counts as no digits and is refused.
    const char* start = p;
    std::uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the token is:
        // "4294967296" is refused at its last digit.
        if (v > 0xFFFF'FFFF) return false;
        ++p;
    }
    value = static_cast<std::uint32_t>(v);
    return p != start;
}

// The well-formed tokens that name glyphs and colours that exist; anything
// else goes to read_cell, which names what is wrong.
bool quick_cell(std::string_view token, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell& cell) {
    const char* p = token.data();
    const char* const end = p + token.size();
    // The size test guards the read of *p. An empty token falls through to quick_number, which
    // finds no digit and refuses it.
    if (token.size() == 1 && *p == '.') {
        cell = core::Cell{};
        return true;
    }
    std::optional<core::CellGlyph> glyph;
    if (p < end && *p == '-') {
        // The length test comes first so that p[1] to p[3] exist. A half-absent glyph such as
        // "-:4:1" is refused here, and read_cell reports it as a bad cell.
        if (end - p < 4 || p[1] != ':' || p[2] != '-' || p[3] != ':') return false;
        p += 4;
    } else {
        std::uint32_t id = 0;
        std::uint32_t color = 0;
        // quick_number may stop at the end of the token, so p is compared with end before the
        // colon is read and stepped over.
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
    // quick_number stops at the first character that is no digit, so "5:2:7x" arrives here with
    // "x" left over. The cell is assigned only on paths that return true.
    if (p != end) return false;
    cell = core::Cell{glyph, background};
    return true;
}

// The pieces are checked from left to right and the first failure decides the error: with an
// unknown glyph and an unknown colour in one token, the glyph is reported.
std::expected<core::Cell, FormatError> read_cell(std::string_view token, std::uint64_t line, const GlyphCheck& glyphs,
                                                 std::uint64_t palette_size) {
    if (token == ".") return core::Cell{};
    const auto bad_cell = [&] { return std::unexpected(error_at(line, ErrorMessage::file_bad_cell(std::string(token)))); };
    std::string_view pieces[3];
    if (!split_cell_token(token, pieces)) return bad_cell();
    std::optional<core::CellGlyph> glyph;
    if (pieces[0] == "-") {
        if (pieces[1] != "-") return bad_cell();
    } else {
        // A glyph without a colour, as in "5:-:2", is a bad cell as a whole, not a failed number
        // at "-".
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

std::expected<void, FormatError> read_row(core::Grid& grid, std::uint32_t y, TextLines& lines,
                                          const CelSection& section, const GlyphCheck& glyphs) {
    auto row = next_line(lines);
    if (!row) return std::unexpected(row.error());
    const std::uint64_t line = current_line(lines);
    // One pass: a wrong token count is reported before a wrong token, so the
    // first token error waits until the count is known.
    std::optional<FormatError> token_error;
    std::size_t found = 0;
    Tokens tokens(*row);
    while (auto token = tokens.next()) {
        // Tokens past the width are counted but not stored, which keeps x inside the grid. After
        // the first token error the rest are only counted too.
        if (found < section.width && !token_error) {
            core::Cell cell;
            if (!quick_cell(*token, glyphs, section.palette_size, cell)) {
                auto read = read_cell(*token, line, glyphs, section.palette_size);
                if (read) cell = *read;
                else token_error = std::move(read.error());
            }
            // Empty cells are skipped, so the grid must already be empty at these places when the
            // row is read.
            if (cell.is_filled()) {
                core::set_grid_cell(grid, static_cast<std::int32_t>(found), static_cast<std::int32_t>(y), cell);
            }
        }
        ++found;
    }
    // With a width of 3, a row of four tokens whose second is malformed reports 3 expected and 4
    // found, not the malformed token.
    if (found != section.width) {
        return std::unexpected(error_at(line, ErrorMessage::file_cell_count(section.width, found)));
    }
    if (token_error) return std::unexpected(std::move(*token_error));
    return {};
}

// The record line of slot (layer, frame): a "same" line is done at once.
std::expected<bool, FormatError> read_record_line(CelProgress& progress, const CelSection& section,
                                                  TextLines& lines, std::uint64_t layer, std::uint64_t frame) {
    // Peeking leaves the line in place for expect_keyword. If the peek fails or the line starts
    // with another word, "cel" is asked for and expect_keyword supplies the error.
    const auto next = peek_line(lines);
    const bool same = next && first_token_is(*next, "same");
    auto values = expect_keyword(lines, same ? "same" : "cel", 2);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t line = current_line(lines);
    auto read_layer = read_u64_token(line, (*values)[0]);
    if (!read_layer) return std::unexpected(read_layer.error());
    auto read_frame = read_u64_token(line, (*values)[1]);
    if (!read_frame) return std::unexpected(read_frame.error());
    const bool in_place = *read_layer == layer && *read_frame == frame;
    // A record must name exactly the slot that is due. A "same" line also needs a frame before it
    // and version 5 or later.
    if (!in_place || (same && (frame == 0 || section.version < 5))) {
        return std::unexpected(error_at(line, ErrorMessage::file_expected_cel(layer, frame)));
    }
    if (same) {
        // With 3 layers, layer 1 of frame 2 copies slot (2 - 1) * 3 + 1 = 4, which is already
        // filled. Both slots then share one cel index.
        progress.slots.push_back(progress.slots[(frame - 1) * section.layers + layer]);
        return true;
    }
    progress.grid = core::new_grid(section.width, section.height);
    progress.next_row = 0;
    return false;
}

}  // namespace

std::expected<StepStatus, FormatError> read_cel_records(CelProgress& progress, const CelSection& section,
                                                        TextLines& lines, std::size_t byte_limit) {
    const std::uint64_t slot_count = section.layers * section.frames;
    // A separate flag is needed because an empty bit set is a valid result; testing the vector
    // instead would rebuild it on every call.
    if (!progress.glyph_bits_ready) {
        progress.glyph_bits = glyph_bit_set(*section.font);
        progress.glyph_bits_ready = true;
    }
    const GlyphCheck glyphs{section.font, &progress.glyph_bits};
    // With no layers or no frames slot_count is 0 and a fresh progress skips the loop, so the
    // division by layers is not reached.
    while (progress.grid || progress.slots.size() < slot_count) {
        if (!progress.grid) {
            if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
            const std::uint64_t k = progress.slots.size();
            // Slot 7 with 3 layers is layer 1 of frame 2.
            auto done = read_record_line(progress, section, lines, k % section.layers, k / section.layers);
            if (!done) return std::unexpected(done.error());
            if (*done) continue;
        }
        while (progress.next_row < section.height) {
            // Asked before each row, so a stop falls between whole lines. The open grid and
            // next_row stay in progress, and the next call goes on at that row.
            if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
            auto row = read_row(*progress.grid, progress.next_row, lines, section, glyphs);
            if (!row) return std::unexpected(row.error());
            ++progress.next_row;
        }
        // The index is taken before the push, so it names the cel about to be added.
        progress.slots.push_back(static_cast<std::uint32_t>(progress.cels.size()));
        progress.cels.push_back(std::move(*progress.grid));
        // Moving out of the optional's value does not empty it. Without the reset the loop would
        // take the record as still open and store a moved-from grid again.
        progress.grid.reset();
    }
    return StepStatus::Done;
}

// The forms are ".", "5:2:7", "5:2:-" and "-:-:7". An empty cell is written as ".", although the
// reader also takes "-:-:-".
void append_cell_token(std::string& out, const core::Cell& cell) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    if (!glyph && !background) {
        out += '.';
        return;
    }
    if (glyph) {
        append_number(out, glyph->id);
        out += ':';
        append_number(out, glyph->color);
        out += ':';
    } else {
        out += "-:-:";
    }
    if (background) append_number(out, *background);
    else out += '-';
}

void write_cel_records(std::string& out, const core::Document& document) {
    const std::uint64_t layers = document.layers.size();
    const std::uint64_t frames = document.frames.size();
    const std::uint32_t width = document.width;
    const auto slot_of = [&](std::uint64_t layer, std::uint64_t frame) -> std::uint32_t {
        const std::uint64_t index = frame * document.slot_stride + layer;
        // The layer is tested by itself because the index alone would not show the error: with a
        // stride of 4, layer 5 of frame 0 would land on layer 1 of frame 1.
        if (layer >= document.slot_stride || index >= document.cel_slots.size() ||
            document.cel_slots[index] >= document.cels.size()) {
            text::fail("a cel exists for every layer and frame");
        }
        return document.cel_slots[index];
    };
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::uint64_t l = 0; l < layers; ++l) {
            const std::uint32_t id = slot_of(l, f);
            // Cel indexes are compared, not contents. Equal cels under different indexes, or a cel
            // shared between layers, are written in full each time.
            if (f > 0 && slot_of(l, f - 1) == id) {
                out += "same ";
                append_number(out, l);
                out += ' ';
                append_number(out, f);
                out += '\n';
                continue;
            }
            out += "cel ";
            append_number(out, l);
            out += ' ';
            append_number(out, f);
            out += '\n';
            const core::Grid& grid = document.cels[id];
            // The rows below are indexed with the document's sizes, so a grid of another size
            // would be read at wrong places.
            if (grid.width() != width || grid.height() != document.height) {
                text::fail("every cel has the canvas size");
            }
            const auto cells = grid.cells();
            for (std::uint32_t y = 0; y < document.height; ++y) {
                out += "  ";
                for (std::uint32_t x = 0; x < width; ++x) {
                    if (x > 0) out += ' ';
                    // Widened before multiplying, since y * width in 32 bits would wrap on a very
                    // large canvas.
                    append_cell_token(out, cells[static_cast<std::size_t>(y) * width + x]);
                }
                out += '\n';
            }
        }
    }
}

}  // namespace quillmere::io
