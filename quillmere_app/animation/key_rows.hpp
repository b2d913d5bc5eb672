#pragma once
// The cells of the motion-track and effect-parameter rows under an unfolded
// layer: a diamond where a key sits, clicks that make the cel current, the
// start of a key drag, and the key menu with its easings, delete, and copy
// and paste through the timeline's own key clipboard.
//
// What a cell holds, shows and offers is worked out by plain functions; the
// ImGui functions at the end only sense and paint.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {

// Half the diagonal of a key's diamond.
inline constexpr float key_mark_radius = 6.84f;
inline constexpr float key_mark_stroke = 1.5f;

// The five easings the key menu offers, in menu order.
struct EasingPreset {
    text::EasingKind name;
    core::KeyCurve curve;
};
inline constexpr std::array<EasingPreset, 5> easing_presets{{
    {text::EasingKind::Linear, {core::easing_bezier, core::linear_controls}},
    {text::EasingKind::EaseIn, {core::easing_bezier, core::ease_in_controls}},
    {text::EasingKind::EaseOut, {core::easing_bezier, core::ease_out_controls}},
    {text::EasingKind::EaseInOut, {core::easing_bezier, core::ease_in_out_controls}},
    {text::EasingKind::Hold, {core::easing_hold, {0, 0, 0, 0}}},
}};

// The same kind and, for a curve, the same four control values; every key
// that is not a curve holds.
bool easing_matches(const core::KeyCurve& easing, const EasingPreset& preset);
// The preset the easing matches; none for a curve of its own.
std::optional<std::size_t> easing_preset_of(const core::KeyCurve& easing);

// The easing of the key stored exactly at the frame on the row's track;
// none without a key, or for an effect or parameter that does not exist.
std::optional<core::KeyCurve> key_easing_at(const core::Document& document, const TimelineRow& row,
                                            std::uint64_t frame);

// Motion rows, and rows of an integer parameter that eases between keys.
bool row_has_easings(const core::Document& document, const TimelineRow& row);

// A valid layer that neither it nor a group around it locks.
bool key_layer_editable(const core::Document& document, std::uint64_t layer);

// The diamond's colour: grey on a locked layer, the accent under the
// pointer, the text colour on a visible layer, else grey.
ui::Rgba key_mark_colour(const core::Layer& layer, bool hovered);

// What a cell tells assistive technology.
enum class AccessRole : std::uint8_t { SelectableItem, Button };
struct KeyCellAccess {
    AccessRole role = AccessRole::SelectableItem;
    std::string label;
    std::optional<std::string> value;  // the easing's name, on rows with easings
    bool selected = false;
    friend bool operator==(const KeyCellAccess&, const KeyCellAccess&) = default;
};
KeyCellAccess key_cell_access(const core::Document& document, const TimelineRow& row, std::uint64_t frame,
                              std::uint64_t current_frame, const std::optional<core::KeyCurve>& key);

// ---- Key menu --------------------------------------------------------------

struct KeyMenuModel {
    bool easings = false;  // the presets and their separator show
    std::array<bool, 5> preset_selected{};
    bool presets_enabled = false;
    bool delete_enabled = false;
    bool copy_enabled = false;
    bool paste_enabled = false;
    friend bool operator==(const KeyMenuModel&, const KeyMenuModel&) = default;
};

// The menu of the cell at the frame, from the key the grid found there.
KeyMenuModel key_menu_model(const core::Session& session, const TimelineState& state, const TimelineRow& row,
                            const std::optional<core::KeyCurve>& key);

// Playback stops, then the key at the frame takes the preset's easing.
void choose_key_easing(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame,
                       std::size_t preset);
// Playback stops, then the key at the frame goes.
void delete_cell_key(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame);
// The key at the frame, read from the drawing again, replaces the key
// clipboard; without a key the clipboard empties.
void copy_cell_key(const core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame);
// Playback stops, then the copied key lands on the current layer at the
// current frame: a motion key on the property it came from, a parameter key
// on the row's parameter. The clipboard keeps it.
void paste_copied_key(core::Session& session, TimelineState& state, const TimelineRow& row);

// The drag of the key at the frame begins: playback stops, a rename is
// committed, the layer-setting drag starts unless it runs, and the payload
// the drag carries is given back.
KeyDrag begin_key_drag(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame);

// ---- ImGui -----------------------------------------------------------------

// The contents of the open key menu of the cell.
void key_menu(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame,
              const std::optional<core::KeyCurve>& key);

// The cells of the row over the visible columns.
void key_row_cells(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout,
                   std::size_t row);

}  // namespace quillmere::app
