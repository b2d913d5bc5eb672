/*
 * Writes bitmap fonts as text and reads them back, either whole or in steps. Both readers run the
 * same chain: the format header, the font line, as many glyph blocks as that line announces, then
 * a check that nothing but blank lines follows. FontInProgress carries the font and the count of
 * glyphs still owed between these stages, and the step reader keeps it in its state from one call
 * to the next. An error stops the chain and goes back to the caller.
 */
#include "quillmere_io/fontblock.hpp"

#include <algorithm>

#include "quillmere_core/op.hpp"
#include "quillmere_text/hex.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

// The character token: "-" for none, or "U+" and hexadecimal digits naming
// a scalar value. False for any other token.
bool parse_character(std::string_view token, bool& has_character, char32_t& character) {
    has_character = false;
    character = 0;
    if (token == "-") return true;
    if (token.size() < 3 || token.substr(0, 2) != "U+") return false;
    const std::optional<char32_t> value = text::parse_hex_scalar(token.substr(2));
    if (!value) return false;
    has_character = true;
    character = *value;
    return true;
}

void append_character(std::string& out, std::optional<char32_t> character) {
    // A character the reader could not take back is written as none.
    if (!character || !text::is_scalar_value(*character)) {
        out += '-';
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    char buffer[8];
    std::size_t n = 0;
    // Collects digits from the low end, at least four, and writes them back in reverse: 0x41 gives
    // 1, 4, 0, 0 and then U+0041. A scalar value has at most six digits, so the buffer is large
    // enough.
    for (std::uint32_t c = *character; c != 0 || n < 4; c >>= 4) buffer[n++] = digits[c & 0xF];
    out += "U+";
    while (n > 0) out += buffer[--n];
}

// Reads one glyph line with its rows and adds the glyph to the font. Call it only while remaining
// is above 0, since that count is unsigned and is lowered at the end.
std::expected<void, FormatError> read_one_glyph(FontInProgress& building, TextLines& lines) {
    auto values = expect_keyword(lines, "glyph", 2);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t glyph_line = current_line(lines);
    auto id = read_u32_token(glyph_line, (*values)[0]);
    if (!id) return std::unexpected(id.error());
    // Refuses a repeated id before the rows are read, so the error names the glyph line.
    if (core::has_glyph(*building.font, *id)) {
        return std::unexpected(error_at(glyph_line, ErrorMessage::duplicate_id(*id)));
    }
    bool has_character = false;
    char32_t character = 0;
    if (!parse_character((*values)[1], has_character, character)) {
        return std::unexpected(error_at(glyph_line, ErrorMessage::file_bad_character(std::string((*values)[1]))));
    }
    const std::uint32_t width = building.font->cell_width;
    const std::uint32_t height = building.font->cell_height;
    // One byte per pixel, row after row; the cast makes the product a size_t computation.
    core::Bitmap bitmap(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        auto line = next_line(lines);
        if (!line) return std::unexpected(line.error());
        // Trimming allows for the two spaces that write_font_block puts before a row; what is left
        // has to be exactly width characters of '#' and '.'.
        const std::string_view row = trim_white_space(*line);
        if (row.size() != width) return std::unexpected(error_here(lines, ErrorMessage::file_glyph_row(width)));
        std::uint8_t* out = bitmap.data() + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const char c = row[x];
            if (c != '#' && c != '.') return std::unexpected(error_here(lines, ErrorMessage::file_glyph_row(width)));
            out[x] = c == '#' ? 1 : 0;
        }
    }
    if (auto inserted = core::insert_font_glyph(building.font, *id, has_character ? std::optional<char32_t>(character) : std::nullopt,
                                              std::move(bitmap)); !inserted) {
        return std::unexpected(error_here(lines, font_error_message(inserted.error())));
    }
    --building.remaining;
    return {};
}

std::expected<void, FormatError> check_trailing(TextLines& lines) {
    while (lines_left(lines)) {
        auto line = next_line(lines);
        if (!is_blank(*line)) return std::unexpected(error_here(lines, ErrorMessageKind::FileTrailing));
    }
    return {};
}

std::expected<FontInProgress, FormatError> read_font_file_start(TextLines& lines) {
    auto version = read_format_header(lines, "quillface", TextFileKind::Font, newest_font_version);
    if (!version) return std::unexpected(version.error());
    return read_font_header(lines);
}

}  // namespace

namespace {

// The message of the Op refusal a font edit carries.
ErrorMessage refused_edit_message(const core::FontError& error) {
    using core::OpErrorKind;
    // The refusal is cast to the Op's kind; a value that matches no case falls to the return after
    // the switch.
    switch (static_cast<OpErrorKind>(error.refusal)) {
        case OpErrorKind::NoSuchCel: return ErrorMessageKind::NoSuchCel;
        case OpErrorKind::OutOfBounds: return ErrorMessageKind::OutOfBounds;
        case OpErrorKind::UnknownGlyph: return ErrorMessage::unknown_glyph(error.id);
        case OpErrorKind::UnknownColor: return ErrorMessage::unknown_color(error.id);
        case OpErrorKind::BadCanvas: return ErrorMessageKind::BadCanvas;
        case OpErrorKind::BadMirror: return ErrorMessageKind::BadMirror;
        case OpErrorKind::NoReference: return ErrorMessageKind::NoReference;
        case OpErrorKind::ColorInUse: return ErrorMessage::color_in_use(error.id);
    }
    return ErrorMessageKind::NoSuchCel;
}

}  // namespace

ErrorMessage font_error_message(const core::FontError& error) {
    using core::FontErrorKind;
    switch (error.kind) {
        case FontErrorKind::BadCellSize: return ErrorMessage::bad_cell_size(core::max_font_cell_side);
        case FontErrorKind::BadBitmapSize: return ErrorMessageKind::BadBitmapSize;
        case FontErrorKind::DuplicateId: return ErrorMessage::duplicate_id(error.id);
        case FontErrorKind::UnknownGlyph: return ErrorMessage::unknown_glyph(error.id);
        case FontErrorKind::IdExhausted: return ErrorMessageKind::IdExhausted;
        case FontErrorKind::TooManyGlyphs: return ErrorMessage::too_many_glyphs(core::max_font_glyphs);
        case FontErrorKind::UnusableCharacter: return ErrorMessageKind::UnusableCharacter;
        case FontErrorKind::CharacterTaken: return ErrorMessage::character_taken(error.character);
        case FontErrorKind::EditRefused: return refused_edit_message(error);
    }
    return ErrorMessageKind::BadBitmapSize;
}

// A 3 by 2 font with one glyph, id 7 and no character, becomes "font 3 2 1", "glyph 7 -" and two
// indented rows of three marks.
void write_font_block(std::string& out, const core::Font& font) {
    out += "font ";
    append_number(out, font.cell_width);
    out += ' ';
    append_number(out, font.cell_height);
    out += ' ';
    // The reader takes exactly this many glyph blocks, so the number has to match the loop below.
    append_number(out, static_cast<std::uint64_t>(font.glyphs.size()));
    out += '\n';
    const std::size_t width = font.cell_width;
    for (const core::Glyph& glyph : font.glyphs) {
        out += "glyph ";
        append_number(out, glyph.id);
        out += ' ';
        append_character(out, glyph.character);
        out += '\n';
        const core::Bitmap& bitmap = *glyph.bitmap;
        for (std::size_t y = 0; y < font.cell_height; ++y) {
            out += "  ";
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t i = y * width + x;
                // Pixels past the end of a short bitmap are written as '.', so the row still has
                // the full width the reader demands.
                out += (i < bitmap.size() && bitmap[i] != 0) ? '#' : '.';
            }
            out += '\n';
        }
    }
}

std::string write_font_text(const core::Font& font) {
    std::string out = "quillface 1\n";
    write_font_block(out, font);
    return out;
}

std::expected<FontInProgress, FormatError> read_font_header(TextLines& lines) {
    auto values = expect_keyword(lines, "font", 3);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t line = current_line(lines);
    auto width = read_u32_token(line, (*values)[0]);
    if (!width) return std::unexpected(width.error());
    auto height = read_u32_token(line, (*values)[1]);
    if (!height) return std::unexpected(height.error());
    auto count = read_u64_token(line, (*values)[2]);
    if (!count) return std::unexpected(count.error());
    // Checked before the font is made, so a file with both too many glyphs and a bad cell size
    // reports the glyphs.
    if (*count > core::max_font_glyphs) {
        return std::unexpected(error_at(line, ErrorMessage::too_many_glyphs(core::max_font_glyphs)));
    }
    auto font = core::new_font(*width, *height);
    if (!font) return std::unexpected(error_at(line, font_error_message(font.error())));
    return FontInProgress{std::move(*font), *count};
}

std::expected<StepStatus, FormatError> read_glyph_block(FontInProgress& font, TextLines& lines,
                                                        std::size_t byte_limit) {
    while (font.remaining > 0) {
        // Looked at only between glyphs: a block that has begun is read to its end, even past the
        // limit, so no half-read glyph is left for the next step. With none remaining the answer
        // is Done whatever the limit.
        if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
        if (auto glyph = read_one_glyph(font, lines); !glyph) return std::unexpected(glyph.error());
    }
    return StepStatus::Done;
}

std::expected<core::FontHandle, FormatError> parse_font_text(std::string_view text) {
    TextLines lines = make_text_lines(text);
    auto building = read_font_file_start(lines);
    if (!building) return std::unexpected(building.error());
    if (auto glyphs = read_glyph_block(*building, lines, no_byte_limit); !glyphs) {
        return std::unexpected(glyphs.error());
    }
    if (auto trailing = check_trailing(lines); !trailing) return std::unexpected(trailing.error());
    return std::move(building->font);
}

FontReadState new_font_read_state(std::shared_ptr<const std::string> text) {
    FontReadState state;
    // A null text reads as an empty one; this must come before the dereference.
    if (!text) text = std::make_shared<const std::string>();
    state.lines = make_text_lines(*text);
    // Moving the pointer leaves the string where it is, and the state keeps it alive alongside the
    // lines made from it.
    state.text = std::move(text);
    return state;
}

std::expected<std::optional<core::FontHandle>, FormatError> parse_font_file_step(FontReadState& state) {
    // Taken before the header is read, so header bytes count towards the first step.
    const std::size_t limit = step_limit(next_line_offset(state.lines));
    if (state.finished) {
        return std::unexpected(error_here(state.lines, ErrorMessage::file_already_read(TextFileKind::Font)));
    }
    // A failure here ends the read for good: the half-built font is dropped and later calls get
    // the already-read error.
    const auto failed = [&](FormatError error) {
        state.finished = true;
        state.building.reset();
        return std::unexpected(std::move(error));
    };
    if (!state.building) {
        auto building = read_font_file_start(state.lines);
        if (!building) return failed(building.error());
        state.building = std::move(*building);
    }
    auto status = read_glyph_block(*state.building, state.lines, limit);
    if (!status) return failed(status.error());
    ++state.steps_done;
    if (*status == StepStatus::NotFinished) {
        // Keeps the expected count above the done count while work is left: after the first
        // unfinished step, 1 done and 2 expected. Reading the last glyph makes the two equal.
        state.steps_expected = std::max(state.steps_expected, state.steps_done + 1);
        return std::optional<core::FontHandle>{};
    }
    state.finished = true;
    state.steps_expected = state.steps_done;
    if (auto trailing = check_trailing(state.lines); !trailing) return failed(trailing.error());
    // Moved out first, because the reset destroys what building holds.
    core::FontHandle font = std::move(state.building->font);
    state.building.reset();
    return std::optional<core::FontHandle>{std::move(font)};
}

}  // namespace quillmere::io
