#pragma once
// The layer panel at the bottom of the right-hand column: a header row with
// the fold arrow, the "Layer" and "Effects" buttons, the current entry's name
// and the Filters button, and above it, when unfolded, the Layer section (the
// five motion properties of the current layer or group) or the effects stack.
//
// The decisions are plain functions over the state and the Session so tests
// can drive them without a window; the ImGui functions only sense and paint.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "quillmere_app/layer_panel/effect_fields.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_text/layer_text.hpp"

namespace quillmere::app {

struct FiltersState;

enum class LayerSection : std::uint8_t { Motion = 0, Effects = 1 };

// Owned by the application for the window's life; never saved.
struct LayerPanelState {
    bool section_open = false;
    LayerSection section = LayerSection::Motion;  // kept while folded
    // The open section's height with the spacing after it, 0 when folded;
    // written every frame, read by the layout for the glyph editor's area.
    float section_height = 0;
    // The effect whose header the effects list scrolls into view in this run.
    std::optional<std::uint64_t> reveal_effect;
    EffectFieldsState field_popup;
    // (layer index in the flat list, effect index) whose parameter rows show.
    std::set<std::pair<std::uint64_t, std::uint64_t>> open_settings;
    bool add_menu_open = false;
};

// The panel's own style.
inline constexpr float layer_panel_spacing_y = 1.0f;
inline constexpr float layer_panel_padding_x = 4.0f;
inline constexpr float layer_panel_padding_y = 2.0f;
inline constexpr float layer_panel_row_height = 19.0f;  // the interactive height
inline constexpr int layer_section_rows = 5;
// Five rows and four spacings.
inline constexpr float layer_section_area_height =
    layer_section_rows * layer_panel_row_height + (layer_section_rows - 1) * layer_panel_spacing_y;
// Five rows and five spacings: the area and the spacing after it.
inline constexpr float layer_section_height =
    layer_section_rows * (layer_panel_row_height + layer_panel_spacing_y);

inline constexpr ui::Point fold_arrow_size{10.8f, 18.0f};
inline constexpr float key_toggle_side = 18.0f;
inline constexpr float layer_name_column_width = 62.0f;
inline constexpr float layer_value_field_width = 60.0f;

// ---- Shared controls ----

// One filled triangle centred in the rectangle: pointing down when open,
// right when folded.
void paint_fold_arrow(ui::Painter& painter, ui::Rect rect, bool open, ui::Rgba colour);

// The key toggle's colour: accent when animated or hovered, weak otherwise,
// the border colour in a disabled region.
ui::Rgba key_toggle_colour(bool animated, bool hovered, bool disabled);

// The toggle's square: the focus outline when focused, then the diamond,
// filled when a key lies at the current frame.
void paint_key_toggle(ui::Painter& painter, ui::Rect rect, ui::Rgba colour, bool key_here, bool focused);

// The diamond button that makes a value animated; the caller acts on a click.
ButtonResponse key_toggle(bool animated, bool key_here, std::string_view name, std::string_view description);

// ---- Header row ----

// What the header row's three fold controls reported this frame.
struct LayerSectionClicks {
    bool arrow = false;
    bool layer = false;
    bool effects = false;
};

// Applies the clicks in their order; true when one came (another frame is
// wanted at once so the new height shows).
bool apply_section_clicks(LayerPanelState& state, const LayerSectionClicks& clicks);

bool layer_button_selected(const LayerPanelState& state);
bool effects_button_selected(const LayerPanelState& state);

// Accent while the arrow, "Layer" or the Effects button is hovered.
ui::Rgba fold_arrow_colour(bool any_hovered);

// The length of the current entry's effect stack, 0 without a current entry.
std::uint64_t current_effect_count(const core::Session& session);

// "Effects ({})" with the count, in the current language.
std::string effects_button_text(std::uint64_t count);
// The widest of the texts for 0 to 8 effects plus the padding, and the
// larger of the text height plus padding and the interactive height.
ui::Point effects_button_size();

// The side of the Filters button.
float filters_button_side();

// ---- Layer section ----

// The current entry, or none when the index lies outside the list.
const core::Layer* current_entry(const core::Session& session);

// The entry or one of its enclosing groups is locked.
bool entry_locked(const core::Document& document, std::uint64_t layer);

text::MotionProperty text_property(core::MotionProperty property);

struct LayerFieldBounds {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
};
LayerFieldBounds layer_field_bounds(core::MotionProperty property);

// " %", "°" or nothing, in the current language.
std::string layer_field_suffix(core::MotionProperty property);

// The field's text: the prefix and a blank when given, the number, the suffix.
std::string layer_field_text(std::optional<std::string_view> prefix, std::int32_t value, std::string_view suffix);

// The key toggle's name and description for one property.
struct KeyToggleTexts {
    std::string name;
    std::string description;
};
KeyToggleTexts key_toggle_texts(core::MotionProperty property, bool animated, bool key_here);

// What the key toggle of one row shows.
struct KeyToggleState {
    bool animated = false;
    bool key_here = false;
};
KeyToggleState key_toggle_state(const core::LayerSettings& settings, core::MotionProperty property,
                                std::uint64_t frame);

// A click on the key toggle: animated turns off, else on.
core::MotionEditResult toggle_motion_key(core::Session& session, core::MotionProperty property, bool animated);

// What a row's fields (one or two) reported this frame.
struct ValueGesture {
    bool began = false;    // a drag started or keyboard focus was gained
    bool changed = false;  // a value changed
    bool ended = false;    // a drag stopped or keyboard focus was lost
};

// One undo step per gesture: the layer-setting drag begins, each change
// joins its record, the end pushes the record when it holds a change.
void apply_value_gesture(core::Session& session, core::MotionProperty property, const ValueGesture& gesture,
                         const core::MotionValue& value);

// The layer-setting drag (core::LayerSettingDrag) of a value gesture: begun
// unless it runs (pending work settled, the selection cleared), and ended
// with its record pushed when it holds a change, else dropped.
void begin_setting_drag(core::Session& session);
void end_setting_drag(core::Session& session);

// A value typed into a field: kept within the field's bounds.
std::int32_t clamp_field_value(std::int64_t value, LayerFieldBounds bounds);

// What the ImGui number field reported.
struct ValueFieldResponse {
    bool clicked = false;
    bool drag_started = false;
    bool drag_stopped = false;
    bool changed = false;
    bool gained_focus = false;
    bool lost_focus = false;
    bool hovered = false;
};

// ---- ImGui ----

// A row of the panel, exactly one interactive height high: begin gives the
// row's top, and each item is moved down to the row's centre by its height.
float begin_panel_row();
void end_panel_row();
void centre_in_panel_row(float row_top, float height);

// Asks the frame for another one at once when the header row was clicked.
// `pass` reaches the effects stack's glyph chips.
void show_layer_panel(LayerPanelState& state, ui::Tick& frame, core::Session& session, FiltersState& filters,
                      const GlyphPass& pass);
// True when one of the fold controls was clicked.
bool layer_sections(LayerPanelState& state, core::Session& session, FiltersState& filters);
// The area of the given size, holding the five rows of the current entry.
void show_layer_section(core::Session& session, float width, float height);
void layer_setting_row(core::Session& session, const core::LayerSettings& settings, core::MotionProperty property,
                       std::uint64_t frame);
// `labelled_by` names the field when there is no accessible name.
ValueFieldResponse layer_value_field(std::int32_t& value, LayerFieldBounds bounds,
                                     std::optional<text::LayerText> prefix, std::string_view suffix,
                                     std::optional<text::LayerText> accessible, unsigned labelled_by);
void filters_button(FiltersState& filters);

}  // namespace quillmere::app
