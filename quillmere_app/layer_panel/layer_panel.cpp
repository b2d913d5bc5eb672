/*
 * Draws the layer panel: a header row that folds and switches between two sections, and above it
 * the open section. For the motion section, layer_setting_row reads a copy of the layer's
 * settings, draws a key toggle and one or two number fields, and sends the result to the Session
 * as a ValueGesture, whose begin and end bracket one interaction. The Effects section is drawn by
 * show_layer_details. Section clicks are gathered during the header row and applied at its end, so
 * a new section appears in the next frame, which show_layer_panel requests.
 */
#include "quillmere_app/layer_panel/layer_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "quillmere_app/animation/name.hpp"
#include "quillmere_app/layer_panel/filters.hpp"
#include "quillmere_app/widgets/drag_field.hpp"
#include "quillmere_app/widgets/ellipsis.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/layer_panel/effect_stack.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::MotionProperty;
using ui::Point;
using ui::Rect;

constexpr float diamond_radius = 6.84f;
constexpr float diamond_stroke = 1.5f;
constexpr float focus_stroke = 1.0f;
constexpr float focus_radius = 2.0f;
constexpr float drag_speed = 0.25f;  // a quarter of a unit per point of travel
constexpr std::uint64_t widest_effect_count = 8;

// Gives the rows their order from top to bottom. If motion_property_count grows without a new
// entry here, the array is filled up with the enumerator of value 0 and that row is drawn twice.
constexpr std::array<MotionProperty, core::motion_property_count> motion_properties{
    MotionProperty::Position, MotionProperty::Anchor, MotionProperty::Scale, MotionProperty::Rotation,
    MotionProperty::Opacity};

// Must agree with the alternative that core::MotionValue holds for the property: layer_setting_row
// picks its std::get by this answer, and a wrong one throws.
bool is_pair(MotionProperty property) {
    return property == MotionProperty::Position || property == MotionProperty::Anchor;
}

bool setting_drag_running(const core::Session& session) {
    return session.interaction && std::holds_alternative<core::LayerSettingDrag>(*session.interaction);
}

ImVec2 text_size(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()); }

// A selectable button of the given size with its text centred.
bool section_button(std::string_view text, std::string_view id, bool selected, ImVec2 size) {
    std::string label(text);
    // ImGui shows the text before the two hashes and builds the item's identity from the whole
    // label, so the id keeps buttons with equal words apart.
    label += "##";
    label += id;
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clicked = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_None, size);
    ImGui::PopStyleVar();
    return clicked;
}

// The name in weak text on one line, cut short when it does not fit; the
// whole name shows on hover when it was cut.
void elided_name(std::string_view name, float width, float row_top) {
    const std::string shown =
        fitted_to_width(name, std::max(width, 0.0f), [](std::string_view t) { return text_size(t).x; });
    // The comparison with the full name tells whether anything was cut.
    const bool cut = shown != name;
    const float height = ImGui::GetTextLineHeight();
    centre_in_panel_row(row_top, height);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Text added to the draw list is not an item. The Dummy takes up the space and is what the
    // tooltip below tests for hovering; its width is at least 1 even when there is no room.
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), height));
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ui::to_imgui_colour(WEAK_TEXT)), shown.data(),
                                        shown.data() + shown.size());
    if (cut) ui::hover_tooltip(name);
}

// The display format of a drag field: ImGui writes the number for "%d".
std::string field_format(std::optional<std::string_view> prefix, std::string_view suffix) {
    // Builds a printf format, not the finished text: a prefix X gives "X %d", and a percent sign
    // as suffix gives "%d%%", which shows 50 as 50%.
    std::string format;
    if (prefix) {
        format += *prefix;
        format += ' ';
    }
    format += "%d";
    for (char c : suffix) {
        // A single percent sign would be read as the start of another conversion.
        if (c == '%') format += '%';
        format += c;
    }
    return format;
}

}  // namespace

// Moves the cursor down by half the spare height: in a row of 20, a control of 14 starts 3 below
// the top. A control taller than the row starts at the top instead of above it. row_top is the
// value that begin_panel_row returned.
void centre_in_panel_row(float row_top, float height) {
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (layer_panel_row_height - height) * 0.5f));
}

// Opens a group that end_panel_row must close. The Dummy without width gives the line its full
// height before a control is placed, and SameLine without spacing puts the cursor back at the
// row's left edge.
float begin_panel_row() {
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorPosY();
    ImGui::Dummy(ImVec2(0.0f, layer_panel_row_height));
    ImGui::SameLine(0.0f, 0.0f);
    return top;
}

void end_panel_row() { ImGui::EndGroup(); }

// ---- Shared controls ----

void paint_fold_arrow(ui::Painter& painter, Rect rect, bool open, ui::Rgba colour) {
    const Point c = rect.centre();
    if (open) {
        // Around a centre of (10, 10) this gives (6.5, 8.25), (13.5, 8.25) and (10, 12.75). The
        // right-pointing form below swaps the roles of x and y.
        const std::array<Point, 3> down{Point{c.x - 3.5f, c.y - 1.75f}, Point{c.x + 3.5f, c.y - 1.75f},
                                        Point{c.x, c.y + 2.75f}};
        painter.path(down, true, colour, std::nullopt);
    } else {
        const std::array<Point, 3> right{Point{c.x - 1.75f, c.y - 3.5f}, Point{c.x - 1.75f, c.y + 3.5f},
                                         Point{c.x + 2.75f, c.y}};
        painter.path(right, true, colour, std::nullopt);
    }
}

// Disabled wins over the other two, so a locked toggle does not light up under the pointer.
ui::Rgba key_toggle_colour(bool animated, bool hovered, bool disabled) {
    if (disabled) return BORDER;
    return animated || hovered ? ACCENT : WEAK_TEXT;
}

void paint_key_toggle(ui::Painter& painter, Rect rect, ui::Rgba colour, bool key_here, bool focused) {
    if (focused) painter.rect(rect, focus_radius, std::nullopt, ui::Stroke{focus_stroke, ACCENT});
    const Point c = rect.centre();
    const std::array<Point, 4> diamond{Point{c.x, c.y - diamond_radius}, Point{c.x + diamond_radius, c.y},
                                       Point{c.x, c.y + diamond_radius}, Point{c.x - diamond_radius, c.y}};
    // The outline is drawn in both cases; the filling alone tells that there is a key at this
    // frame.
    painter.path(diamond, true, key_here ? std::optional<ui::Rgba>(colour) : std::nullopt,
                 ui::Stroke{diamond_stroke, colour});
}

ButtonResponse key_toggle(bool animated, bool key_here, std::string_view name, std::string_view description) {
    // Inside BeginDisabled the button takes no clicks; it still shows its state.
    const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
    // The toggles share the label "##key", so the name is what separates them within one ID scope;
    // two with the same name there would clash.
    ImGui::PushID(name.data(), name.data() + name.size());
    ButtonResponse r;
    r.clicked = ImGui::InvisibleButton("##key", ImVec2(key_toggle_side, key_toggle_side));
    r.pressed = ImGui::IsItemActive();
    r.hovered = ui::item_pointer_hovered();
    r.focused = ui::item_has_keyboard_focus();
    r.rect = ui::last_item_rect();
    // Skips the painting for a clipped toggle; the response has been filled in already.
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_key_toggle(painter, r.rect, key_toggle_colour(animated, r.hovered, disabled), key_here, r.focused);
    }
    if (r.hovered && !disabled) ui::pointing_hand();
    ui::hover_tooltip(hint_text(name, description, std::nullopt));
    ImGui::PopID();
    return r;
}

// ---- Header row ----

bool apply_section_clicks(LayerPanelState& state, const LayerSectionClicks& clicks) {
    // The arrow folds or unfolds without touching the chosen section, so unfolding brings back the
    // last one.
    if (clicks.arrow) state.section_open = !state.section_open;
    const auto choose = [&state](LayerSection section) {
        // Clicking the button of the open section folds it, and clicking the other one switches.
        // With Motion open, a click on Effects shows Effects, and a second click folds the panel
        // with Effects still chosen for the arrow.
        if (state.section_open && state.section == section) {
            state.section_open = false;
        } else {
            state.section_open = true;
            state.section = section;
        }
    };
    if (clicks.layer) choose(LayerSection::Motion);
    if (clicks.effects) choose(LayerSection::Effects);
    return clicks.arrow || clicks.layer || clicks.effects;
}

bool layer_button_selected(const LayerPanelState& state) {
    return state.section_open && state.section == LayerSection::Motion;
}

bool effects_button_selected(const LayerPanelState& state) {
    return state.section_open && state.section == LayerSection::Effects;
}

ui::Rgba fold_arrow_colour(bool any_hovered) { return any_hovered ? ACCENT : WEAK_TEXT; }

// Null when the index lies past the end, as with no layers. The pointer goes into the document's
// own list, so it must not be kept across an edit that adds or removes layers.
const core::Layer* current_entry(const core::Session& session) {
    const auto& layers = session.document.layers;
    return session.current_layer < layers.size() ? &layers[session.current_layer] : nullptr;
}

std::uint64_t current_effect_count(const core::Session& session) {
    const core::Layer* entry = current_entry(session);
    return entry ? entry->settings.effects.size() : 0;
}

std::string effects_button_text(std::uint64_t count) {
    return text::current_text(text::FilterText::effects_count(count));
}

ui::Point effects_button_size() {
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    float width = 0;
    float height = 0;
    // Measures the texts for 0 to 8 effects, because the wording may differ with the number and
    // the highest count need not be the widest.
    for (std::uint64_t n = 0; n <= widest_effect_count; ++n) {
        const ImVec2 size = text_size(effects_button_text(n));
        width = std::max(width, size.x);
        height = std::max(height, size.y);
    }
    // Text wider than these measurements does not widen the button, so widest_effect_count has to
    // follow the number of effects that a layer can hold.
    return {width + 2.0f * padding.x, std::max(height + 2.0f * padding.y, layer_panel_row_height)};
}

float filters_button_side() {
    const float line = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
    // Rounded up to a whole unit. layer_sections uses the same result to reserve the button's
    // place, so both must keep calling this function.
    return std::max(std::ceil(line), layer_panel_row_height);
}

// ---- Layer section ----

bool entry_locked(const core::Document& document, std::uint64_t layer) {
    // The index is tested first, so core::locked_in_the_way is not asked about a layer that does
    // not exist.
    return layer < document.layers.size() && core::locked_in_the_way(document, layer);
}

text::MotionProperty text_property(MotionProperty property) {
    // Converts by number, not by name, so both enumerations must list the properties in the same
    // order.
    return static_cast<text::MotionProperty>(static_cast<std::uint8_t>(property));
}

LayerFieldBounds layer_field_bounds(MotionProperty property) {
    const core::MotionRange range = core::motion_range(property);
    return {range.min, range.max};
}

std::string layer_field_suffix(MotionProperty property) {
    switch (property) {
    case MotionProperty::Scale:
    case MotionProperty::Opacity: return text::current_text(text::LayerTextKind::Percent);
    case MotionProperty::Rotation: return text::current_text(text::LayerTextKind::Degrees);
    case MotionProperty::Position:
    case MotionProperty::Anchor: return {};
    }
    // Reached only by a value that matches no case above, such as a property added without a
    // suffix.
    text::fail();
}

// Writes the finished text in the layout that field_format describes, so 50 with a percent suffix
// gives 50%. The sign is not doubled here, because the result is not a format.
std::string layer_field_text(std::optional<std::string_view> prefix, std::int32_t value, std::string_view suffix) {
    std::string out;
    if (prefix) {
        out += *prefix;
        out += ' ';
    }
    out += std::to_string(value);
    out += suffix;
    return out;
}

KeyToggleTexts key_toggle_texts(MotionProperty property, bool animated, bool key_here) {
    const text::MotionProperty p = text_property(property);
    KeyToggleTexts t;
    // For a property that is not animated key_here plays no part; the name and the description say
    // what a click would do.
    if (!animated) {
        t.name = text::current_text(text::LayerText::animate(p));
        t.description = text::current_text(text::LayerTextKind::LetsValueChange);
    } else {
        t.name = text::current_text(key_here ? text::LayerText::stop_animating_key_here(p)
                                       : text::LayerText::stop_animating_animated(p));
        t.description = text::current_text(text::LayerTextKind::KeepsOneValue);
    }
    return t;
}

KeyToggleState key_toggle_state(const core::LayerSettings& settings, MotionProperty property, std::uint64_t frame) {
    KeyToggleState s;
    switch (property) {
    // Animated means that the track holds at least one key, wherever it is, while key_here below
    // asks about the given frame alone.
    case MotionProperty::Position: s.animated = !settings.position.keys.empty(); break;
    case MotionProperty::Anchor: s.animated = !settings.anchor.keys.empty(); break;
    case MotionProperty::Scale: s.animated = !settings.scale.keys.empty(); break;
    case MotionProperty::Rotation: s.animated = !settings.rotation.keys.empty(); break;
    case MotionProperty::Opacity: s.animated = !settings.opacity.keys.empty(); break;
    }
    s.key_here = core::motion_key_at(settings, property, frame).has_value();
    return s;
}

core::MotionEditResult toggle_motion_key(core::Session& session, MotionProperty property, bool animated) {
    // Takes the state that was drawn and asks for its opposite, so a click does what the tooltip
    // said.
    return core::set_layer_motion_animated(session, property, !animated);
}

void begin_setting_drag(core::Session& session) {
    // A repeated start leaves the running drag and its record alone, so the changes stay in one
    // undo step.
    if (setting_drag_running(session)) return;
    // Pending work is settled and the selection dropped before the interaction opens, which keeps
    // both outside the drag's own record.
    core::settle_pending(session);
    core::set_selection(session, std::nullopt);
    core::begin_interaction(session, core::LayerSettingDrag{});
}

void end_setting_drag(core::Session& session) {
    // Taking the interaction closes its record: pushed when it holds a change.
    if (setting_drag_running(session)) (void)core::take_interaction(session);
}

void apply_value_gesture(core::Session& session, MotionProperty property, const ValueGesture& gesture,
                         const core::MotionValue& value) {
    // The order matters when one frame reports more than one of these. A typed number can arrive
    // in the same frame in which the field loses focus: the change is written first, while the
    // interaction is still open, and then the interaction is taken.
    if (gesture.began) begin_setting_drag(session);
    if (gesture.changed) (void)core::set_layer_motion_value(session, property, value);
    if (gesture.ended) end_setting_drag(session);
}

// Takes 64 bits so that a value beyond 32 bits is limited before it is narrowed. With bounds 0 and
// 100, 250 becomes 100 and -5 becomes 0. The lower bound must not exceed the upper one, as
// std::clamp requires.
std::int32_t clamp_field_value(std::int64_t value, LayerFieldBounds bounds) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, bounds.lower, bounds.upper));
}

// ---- ImGui ----

ValueFieldResponse layer_value_field(std::int32_t& value, LayerFieldBounds bounds,
                                     std::optional<text::LayerText> prefix, std::string_view suffix,
                                     std::optional<text::LayerText> accessible, unsigned labelled_by) {
    // ImGui 1.86 has no accessibility output: the name only keeps the field's identity unique.
    const std::string id = accessible ? "##" + text::current_text(*accessible) : "##value" + std::to_string(labelled_by);
    std::optional<std::string> prefix_text;
    if (prefix) prefix_text = text::current_text(*prefix);
    const std::string format = field_format(prefix_text, suffix);

    const float row_top = ImGui::GetCursorPosY();
    centre_in_panel_row(row_top, ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(layer_value_field_width);
    // The widget works on a copy that is already within the bounds, and value keeps the old number
    // for the comparison below.
    std::int32_t edited = clamp_field_value(value, bounds);
    const bool changed = click_to_type_drag(id.c_str(), ImGuiDataType_S32, &edited, drag_speed, &bounds.lower,
                                            &bounds.upper, format.c_str());

    ValueFieldResponse r;
    r.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    // Activation is both the start of a drag and the start of typing.
    r.drag_started = ImGui::IsItemActivated();
    r.gained_focus = r.drag_started;
    r.drag_stopped = ImGui::IsItemDeactivated();
    r.lost_focus = r.drag_stopped;
    // Limited again after the widget: with bounds 0 to 100 and a value of 40, a typed 400 is
    // handed back as 100.
    edited = clamp_field_value(edited, bounds);
    // Typing the number that was there already is not a change, so no edit is sent for it.
    r.changed = changed && edited != value;
    r.hovered = ui::item_pointer_hovered();
    // Written back even when changed is false, so the caller has to look at the flag before it
    // stores the value.
    value = edited;
    return r;
}

void layer_setting_row(core::Session& session, const core::LayerSettings& settings, MotionProperty property,
                       std::uint64_t frame) {
    const float top = begin_panel_row();
    const text::MotionProperty p = text_property(property);
    const std::string name = text::current_text(text::LayerText::property_name(p));

    // Name column.
    const float name_width = std::max(layer_name_column_width, text_size(name).x);
    centre_in_panel_row(top, key_toggle_side);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(name_width, key_toggle_side));
    // The caller has pushed the property on the ID stack, so this differs from row to row. Fields
    // without a name of their own build their identity from it.
    const unsigned label_id = ImGui::GetID("name-label");
    const float text_top = at.y + (key_toggle_side - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, text_top), ImGui::GetColorU32(ImGuiCol_Text), name.data(),
                                        name.data() + name.size());

    const KeyToggleState state = key_toggle_state(settings, property, frame);
    const KeyToggleTexts texts = key_toggle_texts(property, state.animated, state.key_here);
    ImGui::SameLine();
    centre_in_panel_row(top, key_toggle_side);
    // The click reaches the Session at once, while the fields below go on showing the values from
    // the copy.
    if (key_toggle(state.animated, state.key_here, texts.name, texts.description).clicked)
        (void)toggle_motion_key(session, property, state.animated);

    const core::MotionValue value = core::motion_value_at(settings, property, frame);
    const LayerFieldBounds bounds = layer_field_bounds(property);
    ValueGesture gesture;
    // Merges the responses of both axis fields into one gesture, so a drag on either axis opens
    // and closes the same interaction.
    const auto note = [&gesture](const ValueFieldResponse& r) {
        gesture.began = gesture.began || r.drag_started || r.gained_focus;
        gesture.changed = gesture.changed || r.changed;
        gesture.ended = gesture.ended || r.drag_stopped || r.lost_focus;
    };
    core::MotionValue edited = value;
    if (is_pair(property)) {
        // Starts from both current coordinates. The edit replaces the whole pair, so the axis that
        // was not touched keeps its value.
        core::MotionPair pair = std::get<core::MotionPair>(value);
        ImGui::SameLine();
        note(layer_value_field(pair.x, bounds, text::LayerText(text::LayerTextKind::AxisX), {},
                               text::LayerText::property_axis(p, false), label_id));
        ImGui::SameLine();
        note(layer_value_field(pair.y, bounds, text::LayerText(text::LayerTextKind::AxisY), {},
                               text::LayerText::property_axis(p, true), label_id));
        edited = pair;
    } else {
        std::int32_t single = std::get<std::int32_t>(value);
        ImGui::SameLine();
        note(layer_value_field(single, bounds, std::nullopt, layer_field_suffix(property), std::nullopt,
                               label_id));
        edited = single;
    }
    // Called once after the fields are drawn, even with an empty gesture, which does nothing.
    apply_value_gesture(session, property, gesture, edited);
    end_panel_row();
}

void show_layer_section(core::Session& session, float width, float height) {
    // A width of 0 would mean all the remaining space to ImGui, hence at least 1. EndChild has to
    // follow whatever BeginChild returns.
    ImGui::BeginChild("layer-section", ImVec2(std::max(width, 1.0f), height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (const core::Layer* entry = current_entry(session)) {
        const bool locked = entry_locked(session.document, session.current_layer);
        // The values of this pass; an edit made in it shows in the next frame.
        const core::LayerSettings settings = core::clone_layer_settings(entry->settings);
        const std::uint64_t frame = session.current_frame;
        // Rows of a locked entry are still drawn with their values, but take no input.
        ImGui::BeginDisabled(locked);
        for (MotionProperty property : motion_properties) {
            // The rows reuse labels such as "##key" and "name-label"; the property's number keeps
            // them apart.
            ImGui::PushID(static_cast<int>(property));
            layer_setting_row(session, settings, property, frame);
            ImGui::PopID();
        }
        ImGui::EndDisabled();
    }
    ImGui::EndChild();
}

void filters_button(FiltersState& filters) {
    const ShortcutContext context = shortcut_context();
    const std::string label = text::current_text(text::FilterTextKind::Filters);
    const ButtonResponse r = icon_button(Icon::Sliders, filters_button_side(), label,
                                         action_tooltip(context, Action::Filters),
                                         filters.list_open, true);
    // The flag is flipped here alone; the popup itself is opened and closed by show_filters_window
    // later in the frame.
    if (r.clicked) filters.list_open = !filters.list_open;
    // The filter list hangs from the button drawn in this frame.
    filters.list_anchor = r.rect;
    // That this is set counts as the sign that the button was drawn. show_filters_window empties
    // it each time, so it has to be set anew in every frame that draws the button.
    filters.list_anchor_layer = ImGui::GetCurrentWindow()->ID;
}

bool layer_sections(LayerPanelState& state, core::Session& session, FiltersState& filters) {
    // Clicks are noted and applied after the whole row is drawn, so the buttons and the arrow show
    // the same state within one frame.
    LayerSectionClicks clicks;
    const float top = begin_panel_row();

    centre_in_panel_row(top, fold_arrow_size.y);
    clicks.arrow = ImGui::InvisibleButton("##fold", ImVec2(fold_arrow_size.x, fold_arrow_size.y));
    // The arrow's place is kept because its colour depends on the buttons that follow; it is
    // painted at the end of the row.
    const ui::Rect arrow = ui::last_item_rect();
    bool any_hovered = ui::item_pointer_hovered();

    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const std::string layer_word = text::current_text(text::LayerTextKind::Layer);
    const ImVec2 layer_text = text_size(layer_word);
    ImGui::SameLine();
    centre_in_panel_row(top, layer_panel_row_height);
    clicks.layer = section_button(layer_word, "layer-section", layer_button_selected(state),
                                  ImVec2(layer_text.x + 2.0f * padding.x,
                                         std::max(layer_text.y + 2.0f * padding.y, layer_panel_row_height)));
    const bool layer_hovered = ui::item_pointer_hovered();
    if (layer_hovered)
        ui::hover_tooltip(
            hint_text(layer_word, text::current_text(text::LayerTextKind::PlaceSizeTurnOpacity), std::nullopt));

    // As wide as its widest count, so that it keeps its width.
    const std::string effects_word = effects_button_text(current_effect_count(session));
    const ui::Point effects_size = effects_button_size();
    ImGui::SameLine();
    centre_in_panel_row(top, effects_size.y);
    clicks.effects = section_button(effects_word, "effects-section", effects_button_selected(state),
                                    ImVec2(effects_size.x, effects_size.y));
    const bool effects_hovered = ui::item_pointer_hovered();
    if (effects_hovered)
        ui::hover_tooltip(hint_text(effects_word, text::current_text(text::FilterTextKind::HintStack), std::nullopt));
    any_hovered = any_hovered || layer_hovered || effects_hovered;

    // From the right edge leftwards: the Filters button, then the name in what is left.
    const float side = filters_button_side();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::SameLine();
    const float right = ImGui::GetWindowContentRegionMax().x;
    // What is left between the cursor and the button: with the right edge at 300, a button of 24,
    // a spacing of 6 and the cursor at 180, the name gets 90. At 0 or below the name is left out.
    const float name_width = right - side - spacing - ImGui::GetCursorPosX();
    if (const core::Layer* entry = current_entry(session); entry && name_width > 0) {
        elided_name(entry->name, name_width, top);
        ImGui::SameLine();
    }
    // Places the button against the right edge, but not left of the cursor: in a narrow panel it
    // runs past the edge instead of covering the section buttons.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - side));
    centre_in_panel_row(top, side);
    filters_button(filters);

    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    paint_fold_arrow(painter, arrow, state.section_open, fold_arrow_colour(any_hovered));
    end_panel_row();
    // Changes the state after the last widget has read it; the result tells the caller that
    // something was clicked, and so that another frame is needed.
    return apply_section_clicks(state, clicks);
}

void show_layer_panel(LayerPanelState& state, ui::Tick& frame, core::Session& session, FiltersState& filters,
                      const GlyphPass& pass) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, layer_panel_spacing_y));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(layer_panel_padding_x, layer_panel_padding_y));
    // Set to 0 first, so that a folded panel does not keep the height of an earlier frame.
    state.section_height = 0;
    // The section comes before the header row in drawing order, so it still shows the state from
    // before this frame's clicks.
    if (state.section_open) {
        state.section_height = layer_section_height;
        const float width = ImGui::GetContentRegionAvail().x;
        if (state.section == LayerSection::Motion) {
            show_layer_section(session, width, layer_section_area_height);
        } else {
            show_layer_details(state, session, pass, width, layer_section_area_height);
        }
    }
    // A new height shows without waiting for input.
    if (layer_sections(state, session, filters)) frame.repaint_after(0);
    // Must match the two style values pushed above; the section and the header row are both drawn
    // with them.
    ImGui::PopStyleVar(2);
}

}  // namespace quillmere::app
