/*
 * Turns the bytes of a FIGlet or TOIlet font into a FigletFont, or into a FigletError that says
 * what went wrong and on which line. Control runs once from top to bottom: signature, decoding to
 * code points, splitting into lines, header, comment lines, the required glyphs and then the
 * glyphs that carry their own code. The lines are views into one decoded string, and a single
 * index into them, moved on by each glyph read, is the only reading position. The functions at the
 * end turn an error into a message, or report it and stop when a bundled font is at fault.
 */
#include "quillmere_io/figlet/figlet.hpp"

#include <array>
#include <cstdio>
#include <limits>
#include <utility>

#include "quillmere_text/utf8.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::io {
namespace {

using Kind = FigletError::Kind;
using Line = std::u32string_view;

// Takes a zero-based index and stores a one-based line number. Passing lines.size() therefore
// names the line just after the last one, which is how a font that ends too early is reported.
FigletError error_at(Kind kind, std::size_t line_index) {
    return FigletError{kind, static_cast<std::uint64_t>(line_index) + 1, {}};
}

// Wider than is_row_space: it also covers the no-break space (0xA0) and other Unicode spaces. It
// separates header numbers and code tags, while a glyph row that ends in 0xA0 keeps it, since
// there it can be the end mark.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The white space that may follow a row's end marks.
bool is_row_space(char32_t c) { return c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == U' '; }

// The tokens are views into the line's own storage, so they last only as long as the decoded text
// does.
std::vector<Line> tokens_of(Line line) {
    std::vector<Line> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_unicode_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_unicode_space(line[i])) ++i;
        // Trailing white space leaves the token empty, so nothing is added for it. This also
        // absorbs the carriage return of a CR LF line.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<Line> first_token(Line line) {
    std::size_t i = 0;
    while (i < line.size() && is_unicode_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_unicode_space(line[i])) ++i;
    if (i == start) return std::nullopt;
    return line.substr(start, i - start);
}

bool is_blank(Line line) {
    for (const char32_t c : line)
        if (!is_unicode_space(c)) return false;
    return true;
}

// The start value 99 is above every base used here, so a character that is no digit fails the last
// test just as a digit too large for the base does: '8' gives 8 in base 10 but -1 in base 8.
int digit_value(char32_t c, int base) {
    int v = 99;
    if (c >= U'0' && c <= U'9') v = static_cast<int>(c - U'0');
    else if (c >= U'a' && c <= U'z') v = static_cast<int>(c - U'a') + 10;
    else if (c >= U'A' && c <= U'Z') v = static_cast<int>(c - U'A') + 10;
    return v < base ? v : -1;
}

// One or more digits of the base, the value at most max_magnitude.
std::optional<std::uint64_t> parse_digits(Line digits, int base, std::uint64_t max_magnitude) {
    // Without this a lone sign or a bare "0x" would read as zero.
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char32_t c : digits) {
        const int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        const auto b = static_cast<std::uint64_t>(base);
        // Tests before multiplying, so the value never wraps. With the limit 9223372036854775807
        // and 922337203685477580 read so far, a next digit 7 passes, because (limit - 7) / 10 is
        // that same number; a digit 8 gives a quotient one smaller and is refused. The subtraction
        // cannot wrap either, as the limits passed in are far larger than any digit.
        if (value > (max_magnitude - static_cast<std::uint64_t>(d)) / b) return std::nullopt;
        value = value * b + static_cast<std::uint64_t>(d);
    }
    return value;
}

constexpr std::uint64_t I64_MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// A header number: optional sign, decimal digits, within signed 64 bits.
std::optional<std::int64_t> parse_header_number(Line token) {
    bool negative = false;
    if (!token.empty() && (token[0] == U'+' || token[0] == U'-')) {
        negative = token[0] == U'-';
        token.remove_prefix(1);
    }
    // The negative range reaches one further than the positive one, so -9223372036854775808 is
    // accepted.
    const auto magnitude = parse_digits(token, 10, negative ? I64_MAX + 1 : I64_MAX);
    if (!magnitude) return std::nullopt;
    // Negates while still unsigned, because the magnitude 2^63 has no positive signed counterpart
    // to negate.
    if (negative) return static_cast<std::int64_t>(0 - *magnitude);
    return static_cast<std::int64_t>(*magnitude);
}

// A character code: optional sign, then hexadecimal (0x), octal (leading 0)
// or decimal digits; the digits' value within signed 64 bits.
std::optional<std::int64_t> parse_code(Line token) {
    bool negative = false;
    if (!token.empty() && (token[0] == U'+' || token[0] == U'-')) {
        negative = token[0] == U'-';
        token.remove_prefix(1);
    }
    std::optional<std::uint64_t> magnitude;
    if (token.size() >= 2 && token[0] == U'0' && (token[1] == U'x' || token[1] == U'X')) {
        magnitude = parse_digits(token.substr(2), 16, I64_MAX);
    } else if (token.size() >= 2 && token[0] == U'0') {
        // A lone "0" is too short for this branch and is read as decimal. "010" gives 8, and "08"
        // is refused because 8 is no octal digit.
        magnitude = parse_digits(token.substr(1), 8, I64_MAX);
    } else {
        magnitude = parse_digits(token, 10, I64_MAX);
    }
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);
    // Cannot overflow: the magnitude is at most the largest signed value, whatever the sign.
    return negative ? -value : value;
}

// The header values that are kept, already range-checked by read_header: height is at least 1,
// baseline lies between 1 and height, and comment_lines is not negative. Later code relies on this
// when it converts to unsigned.
struct Header {
    char32_t hardblank = 0;
    std::int64_t height = 0;
    std::int64_t baseline = 0;
    std::int64_t comment_lines = 0;
    std::uint8_t layout = 0;
    bool right_to_left = false;
};

std::expected<Header, FigletError> read_header(Line line) {
    const FigletError bad{Kind::BadHeader, 1, {}};
    // Five signature characters and the hardblank must be there before line[5] and substr(6) may
    // be used.
    if (line.size() < 6) return std::unexpected(bad);
    Header header;
    header.hardblank = line[5];
    const std::vector<Line> tokens = tokens_of(line.substr(6));
    // height, baseline, max length, old layout, comment lines required;
    // print direction, full layout, code-tag count optional.
    if (tokens.size() < 5) return std::unexpected(bad);
    // Up to eight tokens must all parse as numbers, even the maximum length and the code-tag
    // count, whose values are not used. Tokens past the eighth are ignored.
    std::array<std::optional<std::int64_t>, 8> numbers{};
    for (std::size_t i = 0; i < tokens.size() && i < numbers.size(); ++i) {
        numbers[i] = parse_header_number(tokens[i]);
        if (!numbers[i]) return std::unexpected(bad);
    }
    header.height = *numbers[0];
    header.baseline = *numbers[1];
    const std::int64_t old_layout = *numbers[3];
    header.comment_lines = *numbers[4];
    const std::int64_t direction = numbers[5].value_or(0);
    const std::optional<std::int64_t> full_layout = numbers[6];

    if (header.height < 1) return std::unexpected(bad);
    if (header.baseline < 1 || header.baseline > header.height) return std::unexpected(bad);
    if (old_layout < -1 || old_layout > 63) return std::unexpected(bad);
    if (header.comment_lines < 0) return std::unexpected(bad);
    if (direction != 0 && direction != 1) return std::unexpected(bad);
    if (full_layout && (*full_layout < 0 || *full_layout > 32767)) return std::unexpected(bad);

    if (full_layout) {
        // A full layout takes precedence over the old one. For example, 24463 is 95 * 256 + 143,
        // so 143 is kept.
        header.layout = static_cast<std::uint8_t>(*full_layout & 0xFF);  // vertical bits dropped
    } else if (old_layout == -1) {
        header.layout = 0;
    } else if (old_layout == 0) {
        header.layout = FIGLET_FITTING;
    } else {
        // The hardblank rule (32) of an old layout is not carried over.
        header.layout = static_cast<std::uint8_t>((old_layout & 31) | FIGLET_SMUSHING);
    }
    header.right_to_left = direction == 1;
    return header;
}

// Reads `height` rows from lines[next...], advancing next.
std::expected<FigletGlyph, FigletError> read_glyph(const std::vector<Line>& lines, std::size_t& next,
                                                    std::int64_t height) {
    FigletGlyph rows;
    for (std::int64_t r = 0; r < height; ++r) {
        if (next >= lines.size()) return std::unexpected(error_at(Kind::UnexpectedEnd, lines.size()));
        const std::size_t index = next++;
        Line row = lines[index];
        // A row stops at its first NUL; whatever follows on that line is ignored.
        if (const std::size_t nul = row.find(U'\0'); nul != Line::npos) row = row.substr(0, nul);
        if (row.empty()) return std::unexpected(error_at(Kind::NoEndMark, index));
        while (!row.empty() && is_row_space(row.back())) row.remove_suffix(1);
        if (row.empty()) return std::unexpected(error_at(Kind::NoEndMark, index));
        // The end mark is whatever character comes last, chosen anew for each row, and its whole
        // trailing run is removed. "| |@@" becomes "| |", and "@@" becomes an empty row, which is
        // valid. Artwork directly before the mark that uses the same character is removed with it.
        const char32_t end_mark = row.back();
        while (!row.empty() && row.back() == end_mark) row.remove_suffix(1);
        rows.emplace_back(row);
    }
    return rows;
}

// The German letters Ä Ö Ü ä ö ü ß. Their glyphs carry no code in the font, so this order alone
// decides which rows belong to which letter.
constexpr std::array<char32_t, 7> REQUIRED_EXTRA{196, 214, 220, 228, 246, 252, 223};

}  // namespace

std::expected<FigletFont, FigletError> parse_figlet_font(std::string_view bytes) {
    using std::unexpected;
    constexpr std::string_view zip_signature{"PK\x03\x04", 4};
    if (bytes.size() < 5) {
        return unexpected(FigletError{bytes == zip_signature ? Kind::Compressed : Kind::NotFont, 0, {}});
    }
    const std::string_view signature = bytes.substr(0, 5);
    const bool toilet = signature == "tlf2a";
    if (signature != "flf2a" && !toilet) {
        return unexpected(FigletError{bytes.substr(0, 4) == zip_signature ? Kind::Compressed : Kind::NotFont, 0, {}});
    }

    std::u32string text;
    if (auto decoded = text::decode_utf8_strict(bytes)) {
        text = std::move(*decoded);
    } else if (toilet) {
        return unexpected(FigletError{Kind::NotUtf8, 0, {}});
    } else {
        text.reserve(bytes.size());
        // Goes through an unsigned byte because char may be signed; 0xC4 must become code point
        // 196, not a huge value.
        for (const char b : bytes) text.push_back(static_cast<std::uint8_t>(b));  // Latin-1
    }

    std::vector<Line> lines;
    {
        const Line all{text};
        std::size_t start = 0;
        // Runs one step past the end so that a last line without a line feed is also stored.
        for (std::size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == U'\n') {
                lines.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        }
        // Drops one empty line at most. The text starts with the signature, so the first line is
        // never empty and lines[0] always exists.
        if (lines.back().empty()) lines.pop_back();  // the text's final line feed
    }

    const auto header = read_header(lines[0]);
    if (!header) return unexpected(header.error());

    FigletFont font;
    font.height = header->height;
    font.baseline = header->baseline;
    font.layout = header->layout;
    font.hardblank = header->hardblank;
    font.right_to_left = header->right_to_left;

    // Comment lines 2 .. comment_lines + 1.
    if (static_cast<std::uint64_t>(header->comment_lines) > lines.size() - 1) {
        return unexpected(error_at(Kind::UnexpectedEnd, lines.size()));
    }
    std::size_t next = 1 + static_cast<std::size_t>(header->comment_lines);

    // Returns an error on failure and nothing on success, so a filled result means stop. It moves
    // `next` past the rows read.
    const auto read_into = [&](char32_t code) -> std::optional<FigletError> {
        auto glyph = read_glyph(lines, next, font.height);
        if (!glyph) return glyph.error();
        // A later glyph for the same code replaces the earlier one, so a coded glyph can override
        // a required one.
        font.glyphs.insert_or_assign(code, std::move(*glyph));
        return std::nullopt;
    };
    for (char32_t code = 32; code <= 126; ++code)
        if (auto e = read_into(code)) return unexpected(std::move(*e));
    for (const char32_t code : REQUIRED_EXTRA)
        if (auto e = read_into(code)) return unexpected(std::move(*e));

    while (next < lines.size()) {
        const std::size_t index = next++;
        // Only the first token is the code; the rest of the line is free text and is skipped.
        const auto token = first_token(lines[index]);
        if (!token) {
            // A blank line is accepted only if nothing but blank lines follows. Otherwise the
            // error names this first blank line, not the text after it.
            for (std::size_t i = index; i < lines.size(); ++i)
                if (!is_blank(lines[i])) return unexpected(FigletError{Kind::BadCode, index + 1, {}});
            break;  // blank lines at the very end
        }
        const auto code = parse_code(*token);
        // The sign is tested before the cast, since a negative code would turn into a huge
        // unsigned one. Surrogates such as 0xD800 are not scalar values and are refused below.
        const bool scalar = code && *code >= 0 && text::is_scalar_value(static_cast<std::uint64_t>(*code));
        if (!code || *code == -1 || (*code >= 0 && !scalar)) {
            return unexpected(FigletError{Kind::BadCode, index + 1, text::utf8_of(*token)});
        }
        if (*code < 0) {
            // Negative codes other than -1 are allowed and unused.
            auto dropped = read_glyph(lines, next, font.height);
            // The rows of an unused glyph are still read and checked, because `next` has to land
            // on the following code line.
            if (!dropped) return unexpected(dropped.error());
            continue;
        }
        if (auto e = read_into(static_cast<char32_t>(*code))) return unexpected(std::move(*e));
    }
    return font;
}

std::expected<FigletFont, FigletError> parse_figlet_font(std::span<const std::uint8_t> bytes) {
    return parse_figlet_font(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

text::ErrorMessage to_error_message(const FigletError& error) {
    using text::ErrorMessage;
    using K = text::ErrorMessageKind;
    switch (error.kind) {
        case Kind::NotFont: return ErrorMessage(K::FigNotFont);
        case Kind::Compressed: return ErrorMessage(K::FigCompressed);
        case Kind::NotUtf8: return ErrorMessage(K::FigNotUtf8);
        case Kind::BadHeader: return ErrorMessage::format_line(1, ErrorMessage(K::FigBadHeader));
        case Kind::UnexpectedEnd: return ErrorMessage::format_line(error.line, ErrorMessage(K::FileUnexpectedEnd));
        case Kind::NoEndMark: return ErrorMessage::format_line(error.line, ErrorMessage(K::FigNoEndMark));
        case Kind::BadCode: return ErrorMessage::format_line(error.line, ErrorMessage::fig_bad_code(error.code));
    }
    text::fail();
}

std::string figlet_error_text(const FigletError& error) {
    std::string out;
    text::fmt_error(out, to_error_message(error));
    return out;
}

std::string invalid_builtin_font_message(std::string_view display_name, const FigletError& error) {
    std::string out = "the bundled font ";
    out += display_name;
    out += " is invalid: ";
    out += figlet_error_text(error);
    return out;
}

void stop_on_invalid_builtin_font(std::string_view display_name, const FigletError& error) {
    // The failure report records only where it stopped; the reason goes to
    // standard error first.
    const std::string message = invalid_builtin_font_message(display_name, error);
    std::fprintf(stderr, "%s\n", message.c_str());
    // The message must be written out before text::fail() is called, since the report made there
    // does not contain it.
    std::fflush(stderr);
    text::fail();
}

}  // namespace quillmere::io
