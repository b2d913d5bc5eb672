#pragma once
// The effects stack in the layer panel's Effects section: the "Add effect"
// row and its menu, one header row per effect of the current layer or group
// (show or hide, fold arrow, name, menu) and, when opened, one row per
// parameter with its key toggle and editor.
//
// Nothing changes while the stack is drawn: every click, drag or edit
// becomes an EffectCommand, and the list is applied to the Session right
// after the pass, in order. A whole value drag is one undo step.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_app/layer_panel/effect_fields.hpp"
#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/layer_panel/layer_panel.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::app {

namespace effect_command {
struct AddEffect {
    core::EffectKind kind = core::EffectKind::Hue;
    friend bool operator==(const AddEffect&, const AddEffect&) = default;
};
struct SetEffectEnabled {
    std::uint64_t effect = 0;
    bool on = false;
    friend bool operator==(const SetEffectEnabled&, const SetEffectEnabled&) = default;
};
struct MoveEffect {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    friend bool operator==(const MoveEffect&, const MoveEffect&) = default;
};
struct RemoveEffect {
    std::uint64_t effect = 0;
    friend bool operator==(const RemoveEffect&, const RemoveEffect&) = default;
};
struct ApplyEffect {
    std::uint64_t effect = 0;
    friend bool operator==(const ApplyEffect&, const ApplyEffect&) = default;
};
struct ToggleSettings {
    std::uint64_t effect = 0;
    friend bool operator==(const ToggleSettings&, const ToggleSettings&) = default;
};
struct SetParamAnimated {
    std::uint64_t effect = 0;
    std::uint64_t param = 0;
    bool on = false;
    friend bool operator==(const SetParamAnimated&, const SetParamAnimated&) = default;
};
struct BeginValueDrag {
    friend bool operator==(const BeginValueDrag&, const BeginValueDrag&) = default;
};
struct SetParamValue {
    std::uint64_t effect = 0;
    std::uint64_t param = 0;
    core::ParamValue value;
    friend bool operator==(const SetParamValue&, const SetParamValue&) = default;
};
struct EndValueDrag {
    friend bool operator==(const EndValueDrag&, const EndValueDrag&) = default;
};
}  // namespace effect_command

// One request of the pass; indices are the places shown during the pass and
// are not adjusted for the commands applied before them.
using EffectCommand =
    std::variant<effect_command::AddEffect, effect_command::SetEffectEnabled, effect_command::MoveEffect,
                 effect_command::RemoveEffect, effect_command::ApplyEffect, effect_command::ToggleSettings,
                 effect_command::SetParamAnimated, effect_command::BeginValueDrag, effect_command::SetParamValue,
                 effect_command::EndValueDrag>;

inline constexpr float effect_row_height = 19;
inline constexpr float effect_param_indent = 4;
inline constexpr float effect_param_label_width = 62;

// ---- Decisions ----

// The message of a refused edit, in the form the error texts take it.
text::ErrorMessage refusal_message(core::NoticeKind kind);
std::string refusal_text(core::NoticeKind kind);

// Why "Add effect" is refused: the entry locked, or 8 effects already.
std::optional<core::NoticeKind> add_effect_refusal(const core::Session& session);
std::string add_effect_tooltip(const core::Session& session);

// The Session's reveal request, taken; the effect index when it is for the
// current layer.
std::optional<std::uint64_t> take_effect_reveal(core::Session& session);

// The stack's list height: what is left under the "Add effect" row.
float effect_list_height(float height, float spacing_y);

// The entries of one effect's menu.
struct EffectMenuModel {
    bool move_up = false;
    bool move_down = false;
    bool apply = false;
    std::string apply_hover;  // the hint, or the refusal's message
};
EffectMenuModel effect_menu_model(const core::Session& session, std::uint64_t effect, std::uint64_t count);

// A parameter's key toggle: the effect stores its track with a key, and one
// at the current frame.
struct ParamKeyState {
    bool animated = false;
    bool key_here = false;
};
ParamKeyState param_key_state(const core::EffectInstance& effect, std::uint64_t param, std::uint64_t frame);
struct ParamToggleTexts {
    std::string name;
    std::string description;
};
ParamToggleTexts param_toggle_texts(std::string_view label, ParamKeyState state);

// The field identity of parameter p of effect i of the layer; never 0.
std::uint64_t effect_field_id(std::uint64_t layer, std::uint64_t effect, std::uint64_t param);

// The commands one parameter editor's outcome asks for, in order.
void append_field_commands(std::vector<EffectCommand>& commands, std::uint64_t effect, std::uint64_t param,
                           const FieldOutcome& outcome);

// Applies the list in order; the current layer is read again before each.
void apply_effect_commands(LayerPanelState& state, core::Session& session, std::span<const EffectCommand> commands);
void apply_effect_command(LayerPanelState& state, core::Session& session, const EffectCommand& command);

// ---- ImGui ----

// One parameter's editor in a child region, disabled when not enabled.
FieldOutcome show_field_editor(EffectFieldsState& fields, const GlyphPass& pass, std::uint64_t field_id,
                               std::string_view label, const core::ParamDescriptor& descriptor,
                               const core::ParamValue& value, const core::Document& document, bool enabled);

// The Effects section: draws the stack, then applies its requests.
void show_layer_details(LayerPanelState& state, core::Session& session, const GlyphPass& pass, float width,
                        float height);

}  // namespace quillmere::app
