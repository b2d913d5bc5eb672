/*
 * Draws the filter list and the preview window and turns what they report into changes to the
 * Session. filter_list returns a chosen kind, choose_filter starts its preview, and filter_fields
 * draws the editors while gathering their results in a FilterWindowOutcome, so the preview stays
 * as it was until finish_filters_window runs after the popup has ended. FiltersState carries the
 * remembered values, the open flag and the button's rectangle between frames. The Filters button
 * has to be drawn earlier in the same frame, since show_filters_window takes the mark it leaves.
 */
#include "quillmere_app/layer_panel/filters.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/layer_panel/effect_stack.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/core_text.hpp"
#include "quillmere_core/overloaded.hpp"
#include "quillmere_core/session/filters.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

// Both ends of a number's range are allowed, while a colour or an option is an index and must lie
// below the count: with a palette of 16 colours, 15 fits and 16 does not.
bool fits_descriptor(const core::ParamDescriptor& d, const core::ParamValue& value, std::size_t palette_size) {
    if (!core::param_matches(d, value)) return false;
    return std::visit(core::Overloaded{
                          [&](std::int32_t v) { return v >= d.min && v <= d.max; },
                          [&](const core::ColorParam& c) { return c.color < palette_size; },
                          [](const core::GlyphParam&) { return true; },
                          [&](const core::ChoiceParam& c) { return c.option < d.options.size(); },
                      },
                      value);
}

}  // namespace

std::vector<core::EffectKind> filter_list_kinds() {
    std::vector<core::EffectKind> kinds;
    // Selects by the enumerator's number, 0 to 3, so renumbering the kinds changes what the list
    // offers.
    for (const core::EffectKindInfo& info : core::effect_kinds())
        if (static_cast<std::uint8_t>(info.kind) <= 3) kinds.push_back(info.kind);
    return kinds;
}

FilterValue remembered_value(const core::ParamValue& value, const core::Font& font) {
    return std::visit(core::Overloaded{
                          [](std::int32_t v) { return FilterValue(v); },
                          [](const core::ColorParam& c) { return FilterValue(FilterColour{c.color}); },
                          [&](const core::GlyphParam& g) {
                              // A glyph that the font does not hold, or one without a character,
                              // is remembered as no character and comes back as an empty glyph.
                              const core::Glyph* glyph = g.glyph ? core::find_glyph(font, *g.glyph) : nullptr;
                              return FilterValue(FilterGlyph{glyph ? glyph->character : std::nullopt});
                          },
                          [](const core::ChoiceParam& c) { return FilterValue(FilterChoice{c.option}); },
                      },
                      value);
}

core::ParamValue restored_value(const FilterValue& value, const core::Font& font) {
    return std::visit(core::Overloaded{
                          [](std::int32_t v) { return core::ParamValue(v); },
                          [](const FilterColour& c) { return core::ParamValue(core::ColorParam{c.index}); },
                          [&](const FilterGlyph& g) {
                              std::optional<core::GlyphId> glyph;
                              // The character is looked up in the font passed in now, so the id
                              // may differ from the one that was remembered.
                              if (g.character) glyph = core::glyph_of_character(font, *g.character);
                              return core::ParamValue(core::GlyphParam{glyph});
                          },
                          [](const FilterChoice& c) { return core::ParamValue(core::ChoiceParam{c.option}); },
                          // No parameter takes an on/off value: an out-of-range
                          // choice, which the fitting replaces by the default.
                          [](bool) { return core::ParamValue(core::ChoiceParam{0xFF}); },
                      },
                      value);
}

void remember_preview(FiltersState& state, const core::Session& s) {
    if (!s.filter_preview) return;
    const core::EffectValues& values = s.filter_preview->values;
    FilterSetting setting{values.kind, {}};
    for (const core::ParamValue& v : values.values) setting.values.push_back(remembered_value(v, *s.document.font));
    for (FilterSetting& entry : state.remembered) {
        // An entry of the same kind is replaced where it stands, which keeps one per kind;
        // choose_filter stops at the first match. The return also keeps the moved-from setting
        // from being pushed below.
        if (entry.kind != setting.kind) continue;
        entry = std::move(setting);
        return;
    }
    state.remembered.push_back(std::move(setting));
}

void choose_filter(FiltersState& state, core::Session& s, core::EffectKind kind) {
    state.list_open = false;
    core::end_glyph_stroke(s);
    core::start_filter(s, kind);
    for (const FilterSetting& entry : state.remembered) {
        if (entry.kind != kind) continue;
        // Remembered values can be out of place by now: a palette index may be too high, and the
        // on/off marker is out of range on purpose. They are fitted to the kind before they
        // replace the defaults.
        std::vector<core::ParamValue> values;
        for (const FilterValue& v : entry.values) values.push_back(restored_value(v, *s.document.font));
        (void)core::set_filter_params(s, core::clamp_effect_params(kind, values));
        break;
    }
    // Field ids come from the parameter's index alone, so a chooser left open for one filter would
    // count as open for the same place in the next.
    state.field_state.open_popup = 0;
}

text::FilterTextKind filter_reach_kind(bool selection, bool all_frames) {
    using K = text::FilterTextKind;
    if (all_frames) return selection ? K::OnSelectionEveryFrame : K::OnEveryFrame;
    return selection ? K::OnSelection : K::OnThisFrame;
}

bool filter_change_fits(const core::Session& s, std::size_t index, const core::ParamValue& value) {
    if (!s.filter_preview) return false;
    const core::EffectValues& values = s.filter_preview->values;
    const auto params = core::effect_params(values.kind);
    // The descriptors and the stored values are separate lists, so the index has to lie inside
    // both.
    if (index >= params.size() || index >= values.values.size()) return false;
    return fits_descriptor(params[index], value, s.document.palette.size());
}

void finish_filters_window(FiltersState& state, core::Session& s, const FilterWindowOutcome& outcome) {
    // A change that does not fit is dropped and the others still go in. When two name the same
    // index, the later one stands.
    for (const auto& [index, value] : outcome.changes)
        if (filter_change_fits(s, index, value)) s.filter_preview->values.values[index] = value;
    if (outcome.all_frames && s.filter_preview) s.filter_preview->all_frames = *outcome.all_frames;
    // Before Cancel and Apply: a cancelled filter still leaves its values.
    remember_preview(state, s);
    if (outcome.cancel) core::cancel_filter(s);
    else if (outcome.apply) (void)core::apply_filter(s);
    // The result of Apply is not looked at; whether the preview is still there decides if an open
    // chooser is forgotten.
    if (!s.filter_preview) state.field_state.open_popup = 0;
}

std::uint64_t filter_field_id(std::size_t index) {
    const std::string salt = "filter-field";
    const std::uint64_t i = index;
    const std::uint64_t id = ImHashData(&i, sizeof i, ImHashStr(salt.c_str()));
    // An open_popup of 0 means that none is open, so a hash that happens to be 0 becomes 1.
    return id == 0 ? 1 : id;
}

// ---- ImGui ----

namespace {

constexpr const char* filters_modal = "filters";

// The left and top edges count as inside, the right and bottom ones do not: in a rectangle from 10
// to 42, 10 is in and 42 is out.
bool contains(ui::Rect r, ImVec2 p) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; }

// The list under the Filters button; the kind clicked, if any.
std::optional<core::EffectKind> filter_list(FiltersState& state, ui::Tick& frame, bool button_drawn) {
    const ImGuiID popup = ImGui::GetID("filter_list");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // This flag in the window's storage says that the popup was drawn earlier. When the popup is
    // not open, it tells a list still to be opened from one that the toolkit has closed.
    const ImGuiID shown_key = ImGui::GetID("filter_list-shown");
    if (!button_drawn || !state.list_open) {
        ui::close_popup(popup);
        storage->SetBool(shown_key, false);
        return std::nullopt;
    }
    if (!ImGui::IsPopupOpen(popup, 0)) {
        if (storage->GetBool(shown_key, false)) {
            // The toolkit closed it at a press outside; a press on the
            // Filters button itself folds the list when it clicks.
            const bool on_button = ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                                   contains(state.list_anchor, ImGui::GetIO().MousePos);
            // For a press on the button list_open stays true, and the button's click then turns it
            // off. Clearing it here would make that click open the list again.
            if (!on_button) {
                state.list_open = false;
                storage->SetBool(shown_key, false);
            }
            return std::nullopt;
        }
        ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
        ImGui::SetNextWindowPos(ImVec2(state.list_anchor.min.x, state.list_anchor.max.y));
    }
    std::optional<core::EffectKind> chosen;
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
        storage->SetBool(shown_key, true);
        for (core::EffectKind kind : filter_list_kinds()) {
            const std::string label = core::core_text_string(core::effect_kind_info(kind)->label);
            if (ImGui::Button(label.c_str())) chosen = kind;
        }
        // The popup, list_open and the flag are reset together; with list_open left true, the next
        // frame would take the popup for one closed from outside.
        if (frame.has_key_press(ui::Key::Escape) || chosen) {
            ImGui::CloseCurrentPopup();
            state.list_open = false;
            storage->SetBool(shown_key, false);
        }
        ImGui::EndPopup();
    }
    return chosen;
}

void filter_fields(FiltersState& state, ui::Tick& frame, App& app, FilterWindowOutcome& out, ui::Rect column) {
    // The caller has checked that a preview exists; it is read here and not written.
    core::Session& s = app.editor.session;
    const core::FilterPreview& preview = *s.filter_preview;
    const float w = column.width(), h = column.height();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float top = ImGui::GetCursorPosY();
    // An item without height claims the inner width: a column of 300 leaves 282 after the inset of
    // 18.
    ImGui::Dummy(ImVec2(w - filters_window_inset, 0));

    const core::EffectKindInfo* info = core::effect_kind_info(preview.values.kind);
    if (info) ImGui::TextUnformatted(core::core_text_string(info->label).c_str());
    const float r = std::max(ImGui::GetTextLineHeight() + 2 * style.FramePadding.y, ImGui::GetFrameHeight());
    const GlyphPass pass{app.textures.get(), static_cast<std::uint64_t>(ImGui::GetFrameCount())};
    const auto params = info ? info->params : std::span<const core::ParamDescriptor>{};
    for (std::size_t i = 0; i < params.size() && i < preview.values.values.size(); ++i) {
        const std::string label = core::core_text_string(params[i].label);
        ImGui::TextUnformatted(label.c_str());
        // The index goes on the ID stack so that two parameters with the same label keep separate
        // widgets.
        ImGui::PushID(static_cast<int>(i));
        const FieldOutcome field = show_field_editor(state.field_state, pass, filter_field_id(i), label, params[i],
                                                     preview.values.values[i], s.document, true);
        ImGui::PopID();
        if (field.new_value) out.changes.emplace_back(i, *field.new_value);
    }
    ImGui::Separator();
    ImGui::TextUnformatted(text::current_text(filter_reach_kind(s.selection.has_value(), preview.all_frames)).c_str());
    // The checkbox edits a copy, and the outcome is set on a click alone, so an empty all_frames
    // means that the state was not touched.
    bool all_frames = preview.all_frames;
    const std::string all_text = text::current_text(text::TextIdKind::AllFrames);
    if (ImGui::Checkbox(all_text.c_str(), &all_frames)) out.all_frames = all_frames;
    ui::hover_tooltip(text::current_text(text::FilterTextKind::AllFramesNote));

    const float y = ImGui::GetCursorPosY();
    const float space = std::max(0.0f, std::floor(top + (h - filters_window_inset) - y - r - style.ItemSpacing.y));
    // Skipped at 0, because even an empty item would add its item spacing and push the buttons
    // down.
    if (space > 0) ImGui::Dummy(ImVec2(0, space));

    push_to_right(ImGui::GetContentRegionAvail().x, 2 * filter_button_side + style.ItemSpacing.x, r);
    // A refusal disables the button, takes the place of its hint and also blocks the Enter key
    // below.
    const core::FilterRefusal refusal = core::check_filter_target(s);
    const std::string apply(text::apply_label(text::current_language()));
    const std::string apply_hint =
        hint_text(apply, refusal ? refusal_text(*refusal) : text::current_text(text::FilterTextKind::HintApply),
                  key_label(KeyCode::Enter));
    if (icon_button(Icon::Check, filter_button_side, apply, apply_hint, false, !refusal).clicked) out.apply = true;
    if (!refusal && enter_pressed_outside_text(frame)) out.apply = true;
    ImGui::SameLine();
    const std::string cancel(text::cancel_label(text::current_language()));
    const std::string cancel_hint =
        hint_text(cancel, text::current_text(text::FilterTextKind::HintCancel), key_label(KeyCode::Escape));
    if (icon_button(Icon::Cross, filter_button_side, cancel, cancel_hint, false, true).clicked) out.cancel = true;
}

}  // namespace

void show_filters_window(FiltersState& state, ui::Tick& frame, App& app) {
    core::Session& s = app.editor.session;
    // Taking the mark empties it, so a frame that does not draw the button finds nothing here and
    // filter_list closes the popup.
    const bool button_drawn = std::exchange(state.list_anchor_layer, std::nullopt).has_value();
    // Comes before the preview is tested, so that the window of a filter just chosen can open in
    // the same frame.
    if (const auto kind = filter_list(state, frame, button_drawn)) choose_filter(state, s, *kind);

    const ImGuiID modal = ImGui::GetID(filters_modal);
    const bool column_usable =
        state.column_rect && state.column_rect->width() > filters_window_inset && state.column_rect->height() > filters_window_inset;
    if (!s.filter_preview || !column_usable) {
        // In a column too small for the window the preview goes on and the window is just hidden;
        // the chooser is forgotten only when the preview is gone.
        if (!s.filter_preview) state.field_state.open_popup = 0;
        ui::close_popup(modal);
        return;
    }
    const ui::Rect column = *state.column_rect;
    FilterWindowOutcome out;
    const bool shown = begin_rect_modal(filters_modal, column, 9, 0);
    if (!shown) return;
    // Escape belongs to a chooser or choice list open as the frame began.
    ImGuiContext& g = *GImGui;
    // Inside the modal the begin stack already counts it, so a longer open stack means a popup
    // above it. This is read before the fields are drawn, as they may close their chooser on the
    // same key press.
    const bool popup_above = g.OpenPopupStack.Size > g.BeginPopupStack.Size || state.field_state.open_popup != 0;
    filter_fields(state, frame, app, out, column);
    // The test for a popup comes first, so that Escape is not consumed here while a chooser is
    // open.
    if (!popup_above && frame.consume_key(ui::Key::Escape)) out.cancel = true;
    ImGui::EndPopup();
    // Must follow filter_fields, which holds a reference into the preview that Cancel or Apply may
    // end.
    finish_filters_window(state, s, out);
    if (!s.filter_preview) ui::close_popup(modal);
}

}  // namespace quillmere::app
