/*
 * Changes the current tool after settling what the old one left open: a glyph stroke, a pending
 * big text, floating cells, the selection and typing. The new tool is stored last, so that a
 * floating paste which cannot be set down can keep the old tool by returning early.
 */
#include "quillmere_core/session/selection.hpp"

#include <algorithm>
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

void set_tool(Session& s, Tool tool) {
    end_glyph_stroke(s);
    // The exchange tests and clears the point in one step; the floating cells are dropped with it
    // here, before the switch below could set them down.
    if (std::exchange(s.big_text_point, std::nullopt)) {
        if (s.floating) {
            s.floating.reset();
            ++s.revision;
            ++s.floating_revision;
        }
        s.text_notice.reset();
    }
    if (tool != s.tool) {
        switch (tool) {
            case Tool::Pencil:
            case Tool::Eraser:
            case Tool::Rectangle:
            case Tool::Ellipse:
            case Tool::Text:
                if (s.floating) {
                    // A paste the layer or the font refused keeps floating, and
                    // the select tool with it: the notice says why.
                    if (set_floating_down(s) != SetDown::Done) return;
                } else {
                    drop_floating_paste(s);
                }
                keep_and_clear_selection(s);
                break;
            default: drop_floating_paste(s); break;
        }
    }
    // This also runs when the same tool is chosen again, which ends typing but leaves the
    // selection alone.
    stop_typing(s);
    s.erase_notice.reset();
    s.tool = tool;
}

}  // namespace quillmere::core
