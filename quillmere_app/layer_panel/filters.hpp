#pragma once
// The filters: the list of the four colour and glyph filters under the
// layer panel's Filters button, and the window over the right-hand column
// while the Session previews one. The window edits the preview's values,
// says where the filter reaches and ends the preview with Apply (one undo
// step) or Cancel (the drawing as it was). Each kind's last values are
// remembered, glyphs by their characters, and kept in the preferences.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_app/layer_panel/effect_fields.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/filter_text.hpp"

namespace quillmere::app {

struct App;

struct FiltersState {
    // One entry per kind previewed, glyphs kept as characters.
    std::vector<FilterSetting> remembered;
    EffectFieldsState field_state;
    // The Filters button's rectangle, and the toolkit window it was drawn
    // in this frame (none when it was not drawn); the list is shown only then.
    ui::Rect list_anchor;
    std::optional<std::uint32_t> list_anchor_layer;
    // The right-hand column, recorded by the main layout every frame.
    std::optional<ui::Rect> column_rect;
    bool list_open = false;
};

// What the window's widgets asked for in one frame, acted on after it.
struct FilterWindowOutcome {
    std::vector<std::pair<std::size_t, core::ParamValue>> changes;
    std::optional<bool> all_frames;
    bool apply = false;
    bool cancel = false;
};

inline constexpr float filters_window_inset = 18;  // margin and border on both sides
inline constexpr float filter_button_side = 32;

// The kinds the list offers: those that work cell by cell, in table order.
std::vector<core::EffectKind> filter_list_kinds();

// A value as remembered, and back: glyphs by the character in the font.
FilterValue remembered_value(const core::ParamValue& value, const core::Font& font);
core::ParamValue restored_value(const FilterValue& value, const core::Font& font);
void remember_preview(FiltersState& state, const core::Session& session);

// A filter chosen from the list: a glyph-editor stroke ends, the preview
// starts with the kind's defaults, then its remembered values.
void choose_filter(FiltersState& state, core::Session& session, core::EffectKind kind);

// "On the selection", "On this frame" and their every-frame forms.
text::FilterTextKind filter_reach_kind(bool selection, bool all_frames);

// Whether an editor's change may be written into the preview's value.
bool filter_change_fits(const core::Session& session, std::size_t index, const core::ParamValue& value);

// After the window: the changes, the all-frames state, the remembered
// values, then Cancel (winning) or Apply.
void finish_filters_window(FiltersState& state, core::Session& session, const FilterWindowOutcome& outcome);

// The field identity of parameter i; never 0.
std::uint64_t filter_field_id(std::size_t index);

// The filter list and the filters window; called once a frame after the
// main layout.
void show_filters_window(FiltersState& state, ui::Tick& frame, App& app);

}  // namespace quillmere::app
