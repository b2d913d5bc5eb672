#include "quillmere_core/session/fonts.hpp"

#include <utility>

namespace quillmere::core {

void end_font_trial(Session& s) {
    std::optional<FontTrial> trial = std::exchange(s.font_trial, std::nullopt);
    if (!trial) return;
    const FontHandle& shown = s.document.font;
    const bool same = shown.shares_with(trial->own_font) ||
                      (shown && trial->own_font && font_eq(*shown, *trial->own_font));
    if (same) return;
    s.document.font = std::move(trial->own_font);
    damage_views(s, Damage::Everything{});
}

}  // namespace quillmere::core
