/*
 * Draws the current layer's effect stack and carries out what the user does in it. While a frame
 * is drawn, edits to the layer are not made but queued as EffectCommand values; show_layer_details
 * applies them in order once drawing is done, so the effect list does not change while it is being
 * walked. Refusals, tooltips and menu states are worked out from the session by functions that
 * draw nothing. Which settings are unfolded is kept in the panel state under (layer, effect
 * position), so a command that moves or removes an effect must also correct those keys. A value
 * drag is a begin command, value commands and an end command, held together by one
 * LayerSettingDrag interaction.
 */
#include "quillmere_app/layer_panel/effect_stack.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/core_text.hpp"
#include "quillmere_core/overloaded.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using text::FilterText;
using text::FilterTextKind;
namespace cmd = effect_command;

// Null when the index lies past the last layer, which covers a document without layers. The
// pointer leads into the document's own list, so fetch it again after an edit.
const core::Layer* current_layer_of(const core::Session& s) {
    return s.current_layer < s.document.layers.size() ? &s.document.layers[s.current_layer] : nullptr;
}

// False while an interaction of another kind runs, so the drag commands can tell their own
// interaction from others.
bool setting_drag_runs(const core::Session& s) {
    return s.interaction && std::holds_alternative<core::LayerSettingDrag>(*s.interaction);
}

// After an effect left the stack at `gone`: its open state goes, the ones
// below it move up by one; other layers keep theirs.
void close_gap(std::set<std::pair<std::uint64_t, std::uint64_t>>& open, std::uint64_t layer, std::uint64_t gone) {
    // Built anew because the keys of a set cannot be changed in place. With `gone` 1, open
    // positions 0, 1 and 3 of that layer become 0 and 2.
    std::set<std::pair<std::uint64_t, std::uint64_t>> next;
    for (const auto& [l, e] : open) {
        if (l != layer) next.emplace(l, e);
        else if (e > gone) next.emplace(l, e - 1);
        else if (e < gone) next.emplace(l, e);
    }
    open = std::move(next);
}

}  // namespace

// ---- Decisions ----

text::ErrorMessage refusal_message(core::NoticeKind kind) {
    using K = text::ErrorMessageKind;
    // There is no default: a new kind needs its own case here, or it drops through to
    // text::fail().
    switch (kind) {
    // The kind alone carries no counts, so this message is built with zeros and no third value.
    case core::NoticeKind::TooManyCells: return text::ErrorMessage::too_many_cells_notice(0, 0, std::nullopt);
    case core::NoticeKind::LayerLocked: return text::ErrorMessage(K::LayerLocked);
    case core::NoticeKind::PosedLayer: return text::ErrorMessage(K::PosedLayer);
    case core::NoticeKind::FilterLayerLocked: return text::ErrorMessage(K::FilterLayerLocked);
    case core::NoticeKind::FilterGlyphMissing: return text::ErrorMessage(K::FilterGlyphMissing);
    case core::NoticeKind::EffectLimit: return text::ErrorMessage::effect_limit(core::max_layer_effects);
    case core::NoticeKind::ApplyLayerLocked: return text::ErrorMessage(K::ApplyLayerLocked);
    case core::NoticeKind::ApplyEffectOff: return text::ErrorMessage(K::ApplyEffectOff);
    case core::NoticeKind::ApplyEffectNotFirst: return text::ErrorMessage(K::ApplyEffectNotFirst);
    case core::NoticeKind::ApplyGroupHasEffects: return text::ErrorMessage(K::ApplyGroupHasEffects);
    case core::NoticeKind::ApplyFontTrial: return text::ErrorMessage(K::ApplyFontTrial);
    }
    text::fail();
}

std::string refusal_text(core::NoticeKind kind) { return text::current_text(refusal_message(kind)); }

// The lock is checked before the limit, so a locked full layer reports the lock. Without a current
// layer there is no refusal either.
std::optional<core::NoticeKind> add_effect_refusal(const core::Session& s) {
    const core::Layer* layer = current_layer_of(s);
    if (!layer) return std::nullopt;
    if (core::locked_in_the_way(s.document, s.current_layer)) return core::NoticeKind::LayerLocked;
    // A stack that already holds the maximum is refused, since the check comes before the new
    // effect is added.
    if (layer->settings.effects.size() >= core::max_layer_effects) return core::NoticeKind::EffectLimit;
    return std::nullopt;
}

// A refusal takes the place of the usual hint, so the disabled button tells why it is disabled.
std::string add_effect_tooltip(const core::Session& s) {
    const std::optional<core::NoticeKind> refusal = add_effect_refusal(s);
    const std::string description =
        refusal ? refusal_text(*refusal) : text::current_text(FilterTextKind::HintAddEffect);
    return hint_text(text::current_text(FilterTextKind::AddEffect), description, std::nullopt);
}

std::optional<std::uint64_t> take_effect_reveal(core::Session& s) {
    // The request is cleared before it is checked: one meant for another layer is dropped, not
    // kept until that layer becomes current.
    const std::optional<core::EffectRef> request = std::exchange(s.effect_reveal, std::nullopt);
    if (!request || request->layer != s.current_layer) return std::nullopt;
    return request->effect;
}

// What remains below the add row and one gap; a panel shorter than these gives 0, not a negative
// height.
float effect_list_height(float height, float spacing_y) { return std::max(0.0f, height - effect_row_height - spacing_y); }

EffectMenuModel effect_menu_model(const core::Session& s, std::uint64_t effect, std::uint64_t count) {
    EffectMenuModel m;
    m.move_up = effect > 0;
    // Written as a sum because `count - 1` would wrap around for an unsigned count of 0. With
    // three effects, position 0 can only move down, 1 both ways and 2 only up.
    m.move_down = effect + 1 < count;
    // The result holds the reason against applying, so an empty one means the effect can be
    // applied. The hover text is then the normal description.
    const core::EffectEditResult refusal = core::check_effect_apply(s, effect);
    m.apply = !refusal;
    m.apply_hover = refusal ? refusal_text(*refusal) : text::current_text(FilterTextKind::BakeEffect);
    return m;
}

ParamKeyState param_key_state(const core::EffectInstance& effect, std::uint64_t param, std::uint64_t frame) {
    ParamKeyState state;
    // A parameter without a track counts as not animated and has no key here.
    if (param >= effect.tracks.size()) return state;
    const auto& keys = effect.tracks[param].keys;
    state.animated = !keys.empty();
    state.key_here = std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return key.frame == frame; });
    return state;
}

// The name has three forms and the description two. `key_here` matters only for an animated
// parameter, as param_key_state sets it only when there are keys.
ParamToggleTexts param_toggle_texts(std::string_view label, ParamKeyState state) {
    const std::string name(label);
    ParamToggleTexts texts;
    texts.name = text::current_text(!state.animated ? FilterText::animate(name)
                               : state.key_here ? FilterText::stop_animating_key_here(name)
                                                : FilterText::stop_animating_animated(name));
    texts.description = text::current_text(state.animated ? text::LayerTextKind::KeepsOneValue
                                                        : text::LayerTextKind::LetsValueChange);
    return texts;
}

std::uint64_t effect_field_id(std::uint64_t layer, std::uint64_t effect, std::uint64_t param) {
    // Three integers of equal size leave no padding, so the hashed bytes depend on the values
    // alone. The id belongs to a position: after a move it stands for the effect that now sits
    // there.
    const std::uint64_t triple[3] = {layer, effect, param};
    const std::uint64_t id = ImHashData(triple, sizeof triple, 0);
    // 0 means "no popup open" in EffectFieldsState, so a hash of 0 is changed to 1.
    return id == 0 ? 1 : id;
}

void append_field_commands(std::vector<EffectCommand>& commands, std::uint64_t effect, std::uint64_t param,
                           const FieldOutcome& outcome) {
    // The order matters when one frame reports several of these: the drag must begin before its
    // value is set and end after it, or the value falls outside the drag's interaction.
    if (outcome.began) commands.emplace_back(cmd::BeginValueDrag{});
    if (outcome.new_value) commands.emplace_back(cmd::SetParamValue{effect, param, *outcome.new_value});
    if (outcome.ended) commands.emplace_back(cmd::EndValueDrag{});
}

void apply_effect_command(LayerPanelState& state, core::Session& s, const EffectCommand& command) {
    // Commands carry only the effect position; the layer is the one current when the command is
    // applied.
    const std::uint64_t layer = s.current_layer;
    auto& open = state.open_settings;
    std::visit(core::Overloaded{
                   [&](const cmd::AddEffect& c) { (void)core::add_layer_effect(s, c.kind); },
                   [&](const cmd::SetEffectEnabled& c) { (void)core::set_layer_effect_enabled(s, c.effect, c.on); },
                   [&](const cmd::MoveEffect& c) {
                       // A returned value is a refusal: nothing moved, so the open states stay as
                       // they are.
                       if (core::move_layer_effect(s, c.from, c.to)) return;
                       // The open states swap, so they follow the moved effect.
                       const bool from_open = open.erase({layer, c.from}) > 0;
                       // Both keys are erased before either is put back, or the second erase could
                       // remove the state just moved. If 2 was open and 1 closed, a move from 2 to
                       // 1 leaves 1 open and 2 closed. The menu sends only neighbouring positions,
                       // for which this swap is the whole change.
                       const bool to_open = open.erase({layer, c.to}) > 0;
                       if (from_open) open.emplace(layer, c.to);
                       if (to_open) open.emplace(layer, c.from);
                   },
                   [&](const cmd::RemoveEffect& c) {
                       // The gap is closed only after a removal that was not refused; otherwise
                       // the keys would shift while the effects did not.
                       if (!core::remove_layer_effect(s, c.effect)) close_gap(open, layer, c.effect);
                   },
                   [&](const cmd::ApplyEffect& c) {
                       // An applied effect leaves the stack just as a removed one does, so the
                       // positions below it shift too.
                       if (!core::apply_layer_effect(s, c.effect)) close_gap(open, layer, c.effect);
                   },
                   [&](const cmd::ToggleSettings& c) {
                       // erase returns 0 when the key was absent, that is when the settings were
                       // closed, and only then is it added.
                       if (open.erase({layer, c.effect}) == 0) open.emplace(layer, c.effect);
                   },
                   [&](const cmd::SetParamAnimated& c) {
                       (void)core::set_layer_effect_param_animated(s, c.effect, c.param, c.on);
                   },
                   [&](const cmd::BeginValueDrag&) {
                       // A second begin during a running drag does nothing, so the later values
                       // stay in the interaction already open.
                       if (setting_drag_runs(s)) return;
                       core::settle_pending(s);
                       core::set_selection(s, std::nullopt);
                       core::begin_interaction(s, core::LayerSettingDrag{});
                   },
                   [&](const cmd::SetParamValue& c) {
                       (void)core::set_layer_effect_param(s, c.effect, c.param, c.value);
                   },
                   [&](const cmd::EndValueDrag&) {
                       // The record becomes one step when it holds a change.
                       if (setting_drag_runs(s)) core::take_interaction(s);
                   },
               },
               command);
}

void apply_effect_commands(LayerPanelState& state, core::Session& s, std::span<const EffectCommand> commands) {
    // Each command acts on the session as the one before left it, while its positions are those of
    // the stack as drawn.
    for (const EffectCommand& command : commands) apply_effect_command(state, s, command);
}

// ---- ImGui ----

namespace {

constexpr ui::Rgba fold_hover = ACCENT;
constexpr ui::Rgba fold_rest = WEAK_TEXT;

// Lives for one call of show_layer_details and holds references only to things that outlast it.
// `lock_message` is filled only when `locked` is set.
struct StackPass {
    LayerPanelState& state;
    core::Session& session;
    const GlyphPass& pass;
    std::vector<EffectCommand>& commands;
    bool locked = false;
    std::string lock_message;
};

// Grows with the font and frame padding but never falls below the fixed row height.
float row_height() { return std::max(ImGui::GetFrameHeight(), effect_row_height); }

// One line in the weak colour or not, cut with an ellipsis to the width;
// the whole text shows on hover when it was cut.
void elided_label(std::string_view text, float width, float height, bool weak) {
    // The Dummy is the item that takes up the space; the text is painted over it and adds no item.
    // The hover test at the end therefore still refers to this whole box.
    ImGui::Dummy(ImVec2(width, height));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float text_height = ImGui::GetTextLineHeight();
    // Centred vertically: in a row of 28 with text 16 high, the text starts 6 below the top.
    const ImVec2 at(min.x, min.y + (height - text_height) * 0.5f);
    const ImVec2 end(max.x, at.y + text_height);
    // The end pointer is passed because a string_view need not end in a null character.
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    if (weak) ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), at, end, max.x, max.x, text.data(), text.data() + text.size(),
                              &size);
    if (weak) ImGui::PopStyleColor();
    if (size.x > width) ui::hover_tooltip(text);
}

void add_effect_menu(StackPass& p) {
    auto group = [&](core::CoreText heading, std::size_t first, std::size_t end) {
        const std::string name = core::core_text_string(heading);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopStyleColor();
        const auto kinds = core::effect_kinds();
        // The end is cut to the number of kinds, so a shorter table gives a shorter or empty group
        // instead of reading past it.
        for (std::size_t k = first; k < std::min(end, kinds.size()); ++k) {
            const std::string label = core::core_text_string(kinds[k].label);
            // The index counts through the whole table, so buttons stay distinct across both
            // groups even if two labels were equal.
            ImGui::PushID(static_cast<int>(k));
            if (ImGui::Button(label.c_str())) p.commands.emplace_back(cmd::AddEffect{kinds[k].kind});
            ImGui::PopID();
        }
    };
    // The groups are fixed ranges of effect_kinds(), positions 0 to 3 and 4 to 7. Reordering the
    // table moves kinds between the headings, and a kind at position 8 or later needs a wider
    // range to appear.
    group(core::color_and_glyph_heading(), 0, 4);
    group(core::motion_heading(), 4, 8);
}

void add_effect_row(StackPass& p) {
    const std::optional<core::NoticeKind> refusal = add_effect_refusal(p.session);
    const std::string tooltip = add_effect_tooltip(p.session);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float height = std::max(ImGui::GetTextLineHeight() + 2 * style.FramePadding.y, style.FramePadding.y * 2 +
                                                                                              ImGui::GetFontSize());
    const float button_height = std::max(height, row_height());
    const ButtonResponse button = icon_text_button(Icon::PlusSign, text::current_text(FilterTextKind::AddEffect), tooltip,
                                                   !refusal, button_height);
    // The same id must serve for opening, drawing and closing the popup and for the click test, so
    // it is taken once, in this window.
    const ImGuiID menu = ImGui::GetID("add-effect-menu");
    if (popup_button_click_counts(menu, button)) {
        // The flag says whether the menu should be open; the toolkit keeps its own popup state,
        // and the rest of this function brings the two together.
        p.state.add_menu_open = !p.state.add_menu_open;
        if (p.state.add_menu_open) ImGui::OpenPopupEx(menu, ImGuiPopupFlags_None);
    }
    // A refusal can arise while the menu is open, for example when the layer gets locked; the menu
    // then closes.
    if (refusal) p.state.add_menu_open = false;
    // Not opened again here: a press outside, or on the button, that the
    // toolkit closed it at must leave it closed.
    if (p.state.add_menu_open) {
        // Placed under the button's left edge, and only in the frame it appears.
        ImGui::SetNextWindowPos(ImVec2(button.rect.min.x, button.rect.max.y), ImGuiCond_Appearing);
        if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
            add_effect_menu(p);
            if (ui::escape_pressed()) {
                ImGui::CloseCurrentPopup();
                p.state.add_menu_open = false;
            }
            ImGui::EndPopup();
        } else {
            // The toolkit has closed the popup itself, for example after a press outside, so the
            // flag follows.
            p.state.add_menu_open = false;
        }
    }
    // The menu's buttons only queue their command; the menu learns here that a kind was chosen and
    // closes.
    const bool added = std::any_of(p.commands.begin(), p.commands.end(), [](const EffectCommand& c) {
        return std::holds_alternative<cmd::AddEffect>(c);
    });
    if (added) p.state.add_menu_open = false;
    // Runs in each frame with the flag off, so the toolkit's popup cannot outlive a choice, a
    // refusal or a second click on the button.
    if (!p.state.add_menu_open) ui::close_popup(menu);
}

void effect_menu(StackPass& p, std::uint64_t i, std::uint64_t count) {
    const EffectMenuModel m = effect_menu_model(p.session, i, count);
    // The item is enabled only for i > 0, so `i - 1` cannot wrap around.
    if (ImGui::MenuItem(text::current_text(FilterTextKind::MoveUp).c_str(), nullptr, false, m.move_up))
        p.commands.emplace_back(cmd::MoveEffect{i, i - 1});
    if (ImGui::MenuItem(text::current_text(FilterTextKind::MoveDown).c_str(), nullptr, false, m.move_down))
        p.commands.emplace_back(cmd::MoveEffect{i, i + 1});
    if (ImGui::MenuItem(text::current_text(FilterTextKind::Remove).c_str()))
        p.commands.emplace_back(cmd::RemoveEffect{i});
    const std::string apply(text::apply_label(text::current_language()));
    if (ImGui::MenuItem(apply.c_str(), nullptr, false, m.apply)) p.commands.emplace_back(cmd::ApplyEffect{i});
    // Disabled items normally do not count as hovered, yet that is when the reason is needed. The
    // "%s" keeps a percent sign in the text from being read as a format.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", m.apply_hover.c_str());
    if (ui::escape_pressed()) ImGui::CloseCurrentPopup();
}

void effect_header(StackPass& p, const core::EffectInstance& effect, std::uint64_t i, std::uint64_t count) {
    const std::uint64_t layer = p.session.current_layer;
    const core::EffectKindInfo* info = core::effect_kind_info(effect.kind);
    // A kind without an entry gets an empty name; its row is still drawn and can still be removed.
    const std::string name = info ? core::core_text_string(info->label) : std::string();
    const float h = row_height();
    const ImGuiStyle& style = ImGui::GetStyle();

    const std::string toggle_label =
        text::current_text(effect.enabled ? FilterText::hide_effect(name) : FilterText::show_effect(name));
    const ButtonResponse toggle = icon_button(effect.enabled ? Icon::Eye : Icon::EyeStruck, effect_row_height,
                                              toggle_label, p.locked ? p.lock_message : toggle_label, false, !p.locked);
    if (toggle.clicked) p.commands.emplace_back(cmd::SetEffectEnabled{i, !effect.enabled});

    ImGui::SameLine();
    const bool open = p.state.open_settings.contains({layer, i});
    // Folding changes only the panel, not the document, so unlike the buttons beside it the arrow
    // also works on a locked layer.
    const bool fold_clicked = ImGui::InvisibleButton("##fold", ImVec2(fold_arrow_size.x, h));
    const bool fold_hovered = ui::item_pointer_hovered();
    {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_fold_arrow(painter, ui::last_item_rect(), open, fold_hovered ? fold_hover : fold_rest);
    }
    ui::hover_tooltip(text::current_text(open ? FilterText::hide_settings_of(name) : FilterText::show_settings_of(name)));
    if (fold_clicked) p.commands.emplace_back(cmd::ToggleSettings{i});

    ImGui::SameLine();
    // Keeps room at the right for the menu button and the gap before it. With 200 points left, a
    // button of 28 and a gap of 8, the name gets 164.
    const float name_width =
        std::max(0.0f, ImGui::GetContentRegionAvail().x - effect_row_height - style.ItemSpacing.x);
    elided_label(name, name_width, h, !effect.enabled);

    ImGui::SameLine();
    const std::string menu_label = text::current_text(FilterText::menu_of(name));
    const ButtonResponse menu = icon_button(Icon::ThreeDots, effect_row_height, menu_label,
                                            p.locked ? p.lock_message : menu_label, false, !p.locked);
    // On a locked layer the button only shows the lock message; the popup is neither opened nor
    // drawn.
    if (p.locked) return;
    // Taken inside the row's PushID, so each effect has a popup of its own under the same name.
    const ImGuiID popup = ImGui::GetID("##effect-menu");
    if (popup_button_click_counts(popup, menu)) ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
    ImGui::SetNextWindowPos(ImVec2(menu.rect.min.x, menu.rect.max.y), ImGuiCond_Appearing);
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
        effect_menu(p, i, count);
        ImGui::EndPopup();
    }
}

void effect_params(StackPass& p, const core::EffectInstance& effect, std::uint64_t i) {
    const std::uint64_t layer = p.session.current_layer;
    const std::uint64_t frame = p.session.current_frame;
    const auto params = core::effect_params(effect.kind);
    const float h = row_height();
    // `k` indexes the kind's descriptors and the effect's tracks alike, so both must keep the same
    // order.
    for (std::uint64_t k = 0; k < params.size(); ++k) {
        const core::ParamDescriptor& d = params[k];
        const std::string label = core::core_text_string(d.label);
        ImGui::PushID(static_cast<int>(k));
        ImGui::Dummy(ImVec2(effect_param_indent, h));
        ImGui::SameLine();
        elided_label(label, effect_param_label_width, h, false);
        ImGui::SameLine();

        const ParamKeyState keys = param_key_state(effect, k, frame);
        const ParamToggleTexts texts = param_toggle_texts(label, keys);
        ImGui::BeginDisabled(p.locked);
        const ButtonResponse toggle = key_toggle(keys.animated, keys.key_here, texts.name, texts.description);
        ImGui::EndDisabled();
        // Shown after EndDisabled from the hover that the toggle reported, so the reason can
        // appear although the toggle is disabled.
        if (p.locked && toggle.hovered) ImGui::SetTooltip("%s", p.lock_message.c_str());
        if (toggle.clicked && !p.locked) p.commands.emplace_back(cmd::SetParamAnimated{i, k, !keys.animated});
        ImGui::SameLine();

        // The value at the current frame, so an animated parameter shows what holds there. When
        // there is none, the descriptor's default is shown but not written to the effect.
        const std::optional<core::ParamValue> value = core::effect_param_at(effect, k, frame);
        const core::ParamValue shown = value ? *value : core::param_default(d);
        const FieldOutcome outcome = show_field_editor(p.state.field_popup, p.pass, effect_field_id(layer, i, k), label,
                                                       d, shown, p.session.document, !p.locked);
        // show_field_editor clears the edits of a disabled editor but keeps its widget response,
        // which is what makes this hover test possible.
        if (p.locked && outcome.widget.hovered) ImGui::SetTooltip("%s", p.lock_message.c_str());
        if (!p.locked) append_field_commands(p.commands, i, k, outcome);
        ImGui::PopID();
    }
}

void effect_list(StackPass& p, float width) {
    ImGui::Dummy(ImVec2(width, 0));
    const core::Layer* layer = current_layer_of(p.session);
    if (!layer) return;
    const auto& effects = layer->settings.effects;
    if (effects.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
        ImGui::TextUnformatted(text::current_text(FilterTextKind::NoEffect).c_str());
        ImGui::PopStyleColor();
        return;
    }
    for (std::uint64_t i = 0; i < effects.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The group turns the header's widgets into one item, whose rectangle ScrollToRect reads
        // right after EndGroup. A widget drawn between the two would change the target.
        ImGui::BeginGroup();
        effect_header(p, effects[i], i, effects.size());
        ImGui::EndGroup();
        // An empty `reveal_effect` equals no position, so nothing scrolls without a request.
        if (p.state.reveal_effect == i) ImGui::ScrollToRect(ImGui::GetCurrentWindow(), GImGui->LastItemData.Rect);
        if (p.state.open_settings.contains({p.session.current_layer, i})) effect_params(p, effects[i], i);
        ImGui::PopID();
    }
}

void effects_stack(StackPass& p, float width, float height) {
    ImGui::Dummy(ImVec2(width, 0));
    add_effect_row(p);
    // Set before BeginChild so that the child is created with it, and undone right after so that
    // the rows inside use the normal style.
    panel_scroll_style();
    const float list = effect_list_height(height, ImGui::GetStyle().ItemSpacing.y);
    const float inner = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    ImGui::BeginChild("effects-stack", ImVec2(inner, list), false, ImGuiWindowFlags_None);
    undo_panel_scroll_style();
    // The rows are narrower than the child by a fixed reserve, so their width does not depend on
    // how long the list is.
    effect_list(p, std::max(0.0f, inner - panel_scroll_reserve));
    ImGui::EndChild();
}

}  // namespace

// Wraps the editor in a group so that its parts count as one item for the layout, and makes sure
// that a disabled one cannot lead to an edit.
FieldOutcome show_field_editor(EffectFieldsState& fields, const GlyphPass& pass, std::uint64_t field_id,
                               std::string_view label, const core::ParamDescriptor& descriptor,
                               const core::ParamValue& value, const core::Document& document, bool enabled) {
    ImGui::BeginGroup();
    ImGui::BeginDisabled(!enabled);
    FieldOutcome outcome = show_effect_fields(fields, pass, field_id, label, descriptor, value, document);
    ImGui::EndDisabled();
    ImGui::EndGroup();
    if (!enabled) {
        // A disabled editor reports nothing.
        outcome.new_value.reset();
        outcome.began = outcome.ended = false;
    }
    return outcome;
}

void show_layer_details(LayerPanelState& state, core::Session& session, const GlyphPass& pass, float width,
                        float height) {
    // Taken once before drawing and reset after it, so a reveal scrolls the list in a single frame
    // and does not hold it there.
    state.reveal_effect = take_effect_reveal(session);
    std::vector<EffectCommand> commands;
    StackPass p{state, session, pass, commands, false, {}};
    // The lock is asked for only when there is a current layer, because the index is otherwise out
    // of range.
    p.locked = current_layer_of(session) && core::locked_in_the_way(session.document, session.current_layer);
    if (p.locked) p.lock_message = refusal_text(core::NoticeKind::LayerLocked);
    // At least 1 in each direction, because ImGui reads a child size of 0 as "all the space left"
    // and a negative one as a distance from the far edge. This outer child does not scroll; the
    // list inside it does.
    ImGui::BeginChild("effects-details", ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    effects_stack(p, width, height);
    ImGui::EndChild();
    state.reveal_effect.reset();
    // Must stay after the drawing: these commands can add, move or remove effects, and effect_list
    // holds references into that list.
    apply_effect_commands(state, session, commands);
}

}  // namespace quillmere::app
