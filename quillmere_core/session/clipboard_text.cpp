/*
 * Turns the clip into plain text and pasted text back into floating cells. Copying out walks the
 * clip row by row, one character to a cell, with glyph lookups kept in a small cache. Pasting
 * first compares the text with what the clip would give: if they agree, the clip itself is pasted,
 * with what plain text cannot carry, such as colours. Other text is laid out in the drawing font,
 * takes the settled brush colour and floats as a new clip. Notices in the session tell the user
 * why nothing came or what was lost.
 */
#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_copy.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection_parts.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {

using namespace selection_parts;

// --- Clipboard text -----------------------------------------------------

namespace {

// The text of each glyph met, by the low bits of its identifier: a clip of a
// million cells mostly repeats a few glyphs, and the font's lookup of each
// cost most of the text.
class GlyphTexts {
public:
    explicit GlyphTexts(const FontHandle& font) : font_(font) {}
    void append(std::string& out, GlyphId id) {
        // Two identifiers with the same remainder share a slot and push each other out: 300 and 44
        // both land in slot 44. A clash costs another lookup, not a wrong text, since the
        // identifier is compared too.
        Entry& entry = entries_[id % entries_.size()];
        if (!entry.known || entry.id != id) entry = look_up(id);
        out.append(entry.bytes.data(), entry.length);
    }

private:
    struct Entry {
        GlyphId id = 0;
        // Needed because an unused entry holds identifier 0 and would otherwise pass for a
        // looked-up glyph 0 with empty text.
        bool known = false;
        std::uint8_t length = 0;
        std::array<char, 4> bytes{};
    };
    Entry look_up(GlyphId id) const {
        const Glyph* g = font_ ? find_glyph(*font_, id) : nullptr;
        std::string text;
        // No font, no such glyph, no character or an invisible one gives '?', so the cell still
        // fills its column.
        if (g && g->character && is_visible_char(*g->character)) text::append_utf8(text, *g->character);
        else text.push_back('?');
        Entry entry{id, true, static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 4)), {}};
        std::copy_n(text.begin(), entry.length, entry.bytes.begin());
        return entry;
    }
    // A reference, not a copy: the handle has to outlive this object.
    const FontHandle& font_;
    std::array<Entry, 256> entries_{};
};

// The next character with CR LF and a lone CR read as LF.
char next_normalised(std::string_view text, std::size_t& at) {
    // The caller checks that the position is inside the text. CR LF moves it by two and yields one
    // LF.
    const char c = text[at++];
    if (c != '\r') return c;
    if (at < text.size() && text[at] == '\n') ++at;
    return '\n';
}

// Whether both texts are the same once their line ends are made LF, without
// making either: a pasted text can be many megabytes.
bool same_after_line_ends(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (next_normalised(a, i) != next_normalised(b, j)) return false;
    // Both have to be used up, or "ab" would count as equal to "abc".
    return i == a.size() && j == b.size();
}

}  // namespace

std::optional<std::string> clipboard_text(const Session& s) {
    if (!s.clip) return std::nullopt;
    const Clip& clip = *s.clip;
    const std::uint32_t width = std::max<std::uint32_t>(clip.width, 1);
    std::string out;
    // One byte for each cell and line end, so a 3 by 2 clip reserves 8; characters of several
    // bytes make the string grow.
    out.reserve((std::size_t{width} + 1) * clip.height);
    GlyphTexts texts(clip.font);
    for (std::uint32_t r = 0; r < clip.height; ++r) {
        if (r > 0) out += '\n';
        for (std::uint32_t c = 0; c < width; ++c) {
            // Widened before multiplying, so that a large clip does not wrap at 32 bits.
            const std::size_t i = std::size_t{r} * width + c;
            const std::optional<CellGlyph> glyph =
                i < clip.cells.size() ? clip.cells[i].glyph() : std::optional<CellGlyph>{};
            // Spaces stand in for empty cells and cells outside the region, which keeps later
            // characters in their columns.
            if (!glyph || !region_contains(clip.region, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) {
                out += ' ';
                continue;
            }
            texts.append(out, glyph->id);
        }
    }
    return out;
}

std::string normalise_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else {
            out += '\n';
        }
    }
    return out;
}

void paste_text(Session& s, std::string_view text, std::int32_t x, std::int32_t y) {
    if (s.clip) {
        const std::optional<std::string> own = clipboard_text(s);
        if (own && same_after_line_ends(*own, text)) {
            paste_clip(s, x, y);
            return;
        }
    }
    if (!current_editable(s)) {
        if (!s.floating) s.text_notice.reset();
        return;
    }
    if (layer_posed(s)) {
        raise_notice(s, NoticeKind::PosedLayer);
        if (!s.floating) s.text_notice.reset();
        return;
    }
    const FontHandle& font = drawing_font(s);
    TextArt art = text_to_cells(text, *font, s.brush.glyph_colour);
    if (art.width == 0 || art.height == 0) {
        if (!s.floating) s.text_notice = NothingToPaste{};
        return;
    }
    Clip clip{std::move(art.cells), font, Region{nullptr, 0, 0, art.width, art.height}, art.width, art.height};
    // Settled after the empty-text check, so that a paste without cells adds no colour to the
    // palette.
    settle_colour_picks(s, true, false);
    // The cells were made with the brush index from before settling, which may have changed it;
    // without this pass they would keep the old colour.
    for (Cell& cell : clip.cells) {
        if (const std::optional<CellGlyph> glyph = cell.glyph()) {
            cell.set_glyph(CellGlyph{glyph->id, s.brush.glyph_colour});
        }
    }
    float_clip(s, std::move(clip), x, y, std::nullopt);
    if (art.missing != 0 || art.truncated) s.text_notice = TextNote{art.truncated, art.missing};
}

}  // namespace quillmere::core
