// Big-letter layout: letters are added one by one, each overlapping the
// text so far by as much as the font's fitting or smushing allows.
#include <algorithm>
#include <string_view>

#include "quillmere_io/figlet/figlet.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::io {
namespace {

using Char = std::optional<char32_t>;
using Row = std::u32string;

constexpr std::u32string_view UNDERSCORE_PARTNERS = U"|/\\[]{}()<>";
constexpr std::u32string_view HIERARCHY[] = {U"|", U"/\\", U"[]", U"{}", U"()", U"<>"};

// Gives the rank of a character for the hierarchy rule, from 0 for '|' up to 5 for '<' and '>', or
// -1 for one outside the list.
int hierarchy_class(char32_t c) {
    for (int i = 0; i < 6; ++i)
        if (HIERARCHY[i].find(c) != std::u32string_view::npos) return i;
    return -1;
}

Char at(const Row& row, std::int64_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return std::nullopt;
    return row[static_cast<std::size_t>(i)];
}

bool is_blank(Char c) { return !c || *c == U' '; }

std::int64_t length(const Row& row) { return static_cast<std::int64_t>(row.size()); }

// Index of the last non-blank character (0 when none), and the character there.
std::pair<std::int64_t, Char> last_ink(const Row& row) {
    std::int64_t i = length(row) - 1;
    while (i >= 0 && row[static_cast<std::size_t>(i)] == U' ') --i;
    const std::int64_t index = std::max<std::int64_t>(i, 0);
    return {index, at(row, index)};
}

// Index of the first non-space character (the length when none), and the
// character there.
std::pair<std::int64_t, Char> first_ink(const Row& row) {
    std::int64_t i = 0;
    while (i < length(row) && row[static_cast<std::size_t>(i)] == U' ') ++i;
    return {i, at(row, i)};
}

// Writes s at p: replaces, cuts the row at p when s is none, or appends at the end.
void put(Row& row, std::int64_t p, Char s) {
    if (p < 0) return;
    const auto up = static_cast<std::size_t>(p);
    if (up < row.size()) {
        if (s) row[up] = *s;
        else row.resize(up);
    } else if (up == row.size() && s) {
        row.push_back(*s);
    }
}

void append_from(Row& row, const Row& source, std::int64_t from) {
    if (from < length(source)) row.append(source, static_cast<std::size_t>(from));
}

// Finds how many columns the new letter may slide over the text: the smallest amount that any row
// allows, and at most the letter's own width.
std::int64_t overlap(const std::vector<Row>& out, const FigletGlyph& glyph, const SmushContext& context) {
    if ((context.layout & (FIGLET_FITTING | FIGLET_SMUSHING)) == 0) return 0;
    std::int64_t k = context.current_width;
    for (std::size_t r = 0; r < out.size(); ++r) {
        std::int64_t left_index = 0, right_index = 0, amount = 0;
        Char left, right;
        if (!context.right_to_left) {
            std::tie(left_index, left) = last_ink(out[r]);
            std::tie(right_index, right) = first_ink(glyph[r]);
            // With "ab  " laid out and " cd" coming, this gives 1 + 4 - 1 - 1 = 3: two blanks on
            // the left and one on the right. Row 0's length stands for the text width in all rows.
            amount = right_index + length(out[0]) - 1 - left_index;
        } else {
            // Limits the slide to the text already there, so the first letter of a right-to-left
            // line gets 0 and keeps its leading blanks.
            k = std::min(k, length(out[r]));
            std::tie(left_index, left) = last_ink(glyph[r]);
            std::tie(right_index, right) = first_ink(out[r]);
            amount = right_index + context.current_width - 1 - left_index;
        }
        // One more column is gained when the two facing characters merge. A blank left row needs
        // the same step because its index is held at 0: three spaces count as 3 - 1 - 0 + 1 = 3,
        // an empty row as 0 - 1 - 0 + 1 = 0.
        if (is_blank(left) || (right && smush_characters(left, right, context))) ++amount;
        k = std::min(k, amount);
    }
    return std::max<std::int64_t>(k, 0);
}

void add_letter(std::vector<Row>& out, const FigletGlyph& glyph, const SmushContext& context) {
    const std::int64_t k = overlap(out, glyph, context);
    // Taken before the loop because row 0 grows on the first pass while the later rows still need
    // the old length.
    const std::int64_t joined = length(out[0]);  // row 0's length before this letter
    for (std::size_t r = 0; r < out.size(); ++r) {
        if (!context.right_to_left) {
            Row& row = out[r];
            for (std::int64_t i = 0; i < k; ++i) {
                const std::int64_t p = joined - k + i;
                // With fitting or smushing, the first letter of a left-to-right line meets empty
                // rows, so k is the leading blanks its rows share and p stays negative;
                // append_from then drops those k columns.
                if (p < 0) continue;
                // A none cuts the row: where the glyph's row ends inside the overlap, a space on
                // the left merges with none to none, and the trailing blanks go.
                put(row, p, smush_characters(at(row, p), at(glyph[r], i), context));
            }
            append_from(row, glyph[r], k);
        } else {
            // The new letter goes on the left here, so it is copied out of the font and the old
            // text is appended to the copy.
            Row letter = glyph[r];
            for (std::int64_t i = 0; i < k; ++i) {
                const std::int64_t p = context.current_width - k + i;
                put(letter, p, smush_characters(at(letter, p), at(out[r], i), context));
            }
            append_from(letter, out[r], k);
            out[r] = std::move(letter);
        }
    }
}

// Lines of the text: CR LF is one break; LF, VT, FF and CR each break.
std::vector<std::u32string> text_lines(std::string_view text) {
    const std::u32string chars = text::decode_utf8_lossy(text);
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
        if (c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

}  // namespace

// Blanks are settled first, then universal smushing, then the single rules in order, where the
// first match decides.
std::optional<char32_t> smush_characters(std::optional<char32_t> left, std::optional<char32_t> right,
                                         const SmushContext& context) {
    if (left == U' ') return right;
    if (right == U' ') return left;
    // Letters under two columns wide merge only with blanks. previous_width is 0 for the first
    // letter of the text, so that one stops here too.
    if (context.previous_width < 2 || context.current_width < 2) return std::nullopt;
    if ((context.layout & FIGLET_SMUSHING) == 0) return std::nullopt;  // fitting only
    const char32_t hardblank = context.hardblank;
    if ((context.layout & 63) == 0) {
        // Universal smushing: the later letter wins, hardblanks give way.
        if (left == hardblank) return right;
        if (right == hardblank) return left;
        return context.right_to_left ? left : right;
    }
    if ((context.layout & FIGLET_RULE_HARDBLANK) && left == hardblank && right == hardblank) return hardblank;
    // Comes before the equal rule, so two hardblanks stay apart unless the hardblank rule is set.
    if (left == hardblank || right == hardblank) return std::nullopt;
    if (!left || !right) return std::nullopt;
    const char32_t l = *left, r = *right;
    if ((context.layout & FIGLET_RULE_EQUAL) && l == r) return l;
    if (context.layout & FIGLET_RULE_UNDERSCORE) {
        if (l == U'_' && UNDERSCORE_PARTNERS.find(r) != std::u32string_view::npos) return r;
        if (r == U'_' && UNDERSCORE_PARTNERS.find(l) != std::u32string_view::npos) return l;
    }
    if (context.layout & FIGLET_RULE_HIERARCHY) {
        const int lc = hierarchy_class(l), rc = hierarchy_class(r);
        // The higher rank wins: '|' (0) against '/' (1) gives '/'. Two of one rank, such as '['
        // and ']', fall through to the later rules.
        if (lc >= 0 && rc >= 0 && lc != rc) return lc > rc ? l : r;
    }
    if (context.layout & FIGLET_RULE_OPPOSITE_PAIR) {
        const std::u32string_view pairs[] = {U"[]", U"][", U"{}", U"}{", U"()", U")("};
        for (const auto pair : pairs)
            if (l == pair[0] && r == pair[1]) return U'|';
    }
    if (context.layout & FIGLET_RULE_BIG_X) {
        if (l == U'/' && r == U'\\') return U'|';
        if (l == U'\\' && r == U'/') return U'Y';
        if (l == U'>' && r == U'<') return U'X';
    }
    return std::nullopt;
}

std::vector<std::string> layout_figlet_text(const FigletFont& font, std::string_view text) {
    std::vector<std::string> result;
    // out[0] below needs at least one row, and a negative height would turn into a huge size.
    if (font.height < 1) return result;
    const std::vector<std::u32string> lines = text_lines(text);
    SmushContext context{font.layout, font.hardblank, font.right_to_left, 0, 0};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<Row> out(static_cast<std::size_t>(font.height));
        for (char32_t c : lines[n]) {
            if (c == U'\t') c = U' ';
            if (c < 32 || (c >= 127 && c <= 159)) continue;
            const auto found = font.glyphs.find(c);
            if (found == font.glyphs.end()) continue;
            const FigletGlyph& glyph = found->second;
            if (glyph.size() != out.size()) continue;  // not a glyph the reader would make
            context.current_width = length(glyph[0]);
            add_letter(out, glyph, context);
            context.previous_width = context.current_width;
        }
        // A last line with nothing in row 0 adds no rows, so "a\n" draws just the letter, while an
        // empty line in the middle still gives height empty rows.
        if (n + 1 == lines.size() && out[0].empty()) break;
        for (const Row& row : out) {
            std::string line;
            // Hardblanks become spaces only here; until now they must stay distinct from spaces,
            // which give way to anything.
            for (const char32_t c : row) text::append_utf8(line, c == font.hardblank ? U' ' : c);
            result.push_back(std::move(line));
        }
    }
    return result;
}

}  // namespace quillmere::io
