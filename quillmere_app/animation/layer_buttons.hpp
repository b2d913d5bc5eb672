#pragma once
// The tool row in the sheet's top-left corner: the word "Layers", the four
// layer buttons (add, delete, move up, move down), each running its timeline
// Action, and at the right end the "Animate" toggle that shows the frame
// columns or folds the band down to the track list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {

inline constexpr float layer_button_side = 32.0f;
inline constexpr float layer_buttons_gap = 2.0f;
inline constexpr float layers_label_space = 6.0f;

struct LayerButtonSlot {
    Icon icon;
    Action action;
};
inline constexpr std::array<LayerButtonSlot, 4> layer_button_slots{{
    {Icon::LayersPlus, Action::NewLayer},
    {Icon::Trash, Action::DeleteLayer},
    {Icon::ArrowUp, Action::MoveLayerUp},
    {Icon::ArrowDown, Action::MoveLayerDown},
}};

// Why the current layer cannot be deleted, told in the delete button's
// tooltip: it holds every layer with its members, or it or a group around
// it is locked. None otherwise.
std::optional<text::TimelineTextKind> delete_layer_reason(const core::Document& document, std::uint64_t layer);

// One button as it shows this frame, in the current language.
struct LayerButton {
    Icon icon = Icon::LayersPlus;
    Action action = Action::NewLayer;
    std::string name;
    std::string hint;  // the delete button's reason when it has one
    bool enabled = false;
};
std::array<LayerButton, 4> layer_button_row(const core::Session& session, const TimelineState& state);

// A click on the toggle that read `was` as it was drawn: the frame columns
// show or fold, and folding them stops playback.
void toggle_animate(TimelineState& state, bool was);

// The toggle, right-aligned in what is left of the current line.
void animate_toggle(TimelineState& state, const ShortcutContext& context);

// The whole row in the current window (the corner's child area).
void layer_buttons(core::Session& session, TimelineState& state);

}  // namespace quillmere::app
