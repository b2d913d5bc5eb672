/*
 * Checks how the effect stack of a layer is edited. Drawing gathers EffectCommand values, and
 * apply_effect_commands carries them out afterwards, one by one, on the session's document and on
 * the panel state. The Stack tests skip the drawing and pass such lists in directly, then compare
 * the effects, the undo steps and the set of open settings; others cover the texts and the menu
 * entries. The last test clicks through the drawn panel, from the button to the added effect.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/layer_panel/effect_stack.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

namespace cmd = effect_command;
using core::EffectKind;

class Stack : public ::testing::Test {
protected:
    core::Session s = core::fixtures::small_session();
    LayerPanelState state;

    void run(std::vector<EffectCommand> commands) { apply_effect_commands(state, s, commands); }
    // Reads layer 0, so the tests count on it being the session's current layer, the one the
    // commands edit.
    const std::vector<core::EffectInstance>& effects() const { return s.document.layers[0].settings.effects; }
    std::vector<EffectKind> kinds() const {
        std::vector<EffectKind> out;
        for (const auto& e : effects()) out.push_back(e.kind);
        return out;
    }
    using Open = std::set<std::pair<std::uint64_t, std::uint64_t>>;
};

TEST_F(Stack, CommandsApplyInOrderWithTheIndicesOfThePass) {
    const std::size_t steps = s.undo.size();
    run({cmd::AddEffect{EffectKind::Hue}, cmd::AddEffect{EffectKind::Wave}, cmd::AddEffect{EffectKind::Levels}});
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Hue, EffectKind::Wave, EffectKind::Levels}));
    EXPECT_TRUE(effects()[2].enabled);
    EXPECT_EQ(s.undo.size(), steps + 3);

    // The second command names index 0 as the pass showed it, not as the
    // first command left it.
    run({cmd::RemoveEffect{0}, cmd::SetEffectEnabled{0, false}});
    // Hue is taken out first, and the index 0 that follows lands on Wave, which has moved up: Wave
    // ends turned off and Levels stays on.
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Wave, EffectKind::Levels}));
    EXPECT_FALSE(effects()[0].enabled);
    EXPECT_TRUE(effects()[1].enabled);
}

TEST_F(Stack, OpenSettingsFollowMovesRemovalsAndApply) {
    run({cmd::AddEffect{EffectKind::Hue}, cmd::AddEffect{EffectKind::Levels}, cmd::AddEffect{EffectKind::Wave}});
    // The pairs are layer index and effect index. They hold positions, not identities, so a move
    // or removal in the stack has to renumber them.
    state.open_settings = {{0, 1}, {0, 2}, {5, 1}};
    run({cmd::RemoveEffect{1}});
    EXPECT_EQ(state.open_settings, (Open{{0, 1}, {5, 1}}));  // the former index 2; other layers stay
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Hue, EffectKind::Wave}));

    run({cmd::MoveEffect{1, 0}});
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Wave, EffectKind::Hue}));
    EXPECT_EQ(state.open_settings, (Open{{0, 0}, {5, 1}}));

    // After the move, {0, 0} is open for Wave. Toggling 1 opens Hue's settings and toggling 0
    // closes Wave's, each on its own.
    run({cmd::ToggleSettings{1}, cmd::ToggleSettings{0}});
    EXPECT_EQ(state.open_settings, (Open{{0, 1}, {5, 1}}));

    // A refused move leaves the open states.
    s.document.layers[0].locked = true;
    // Both commands would change {0, 1} if they went through, so the unchanged set shows that
    // nothing is renumbered for an edit the session refuses.
    run({cmd::MoveEffect{1, 0}, cmd::RemoveEffect{1}});
    EXPECT_EQ(state.open_settings, (Open{{0, 1}, {5, 1}}));
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Wave, EffectKind::Hue}));
}

TEST_F(Stack, ApplyingTheFirstEffectShiftsTheOthersUp) {
    run({cmd::AddEffect{EffectKind::Hue}, cmd::AddEffect{EffectKind::Levels}});
    state.open_settings = {{0, 0}, {0, 1}};
    run({cmd::ApplyEffect{1}});  // refused: not the first
    EXPECT_EQ(effects().size(), 2u);
    EXPECT_EQ(state.open_settings, (Open{{0, 0}, {0, 1}}));
    // Applying takes the effect off the stack, so its own open entry goes and {0, 1} becomes {0,
    // 0} for Levels.
    run({cmd::ApplyEffect{0}});
    EXPECT_EQ(kinds(), (std::vector{EffectKind::Levels}));
    EXPECT_EQ(state.open_settings, (Open{{0, 0}}));
}

TEST_F(Stack, AValueDragIsOneUndoStep) {
    run({cmd::AddEffect{EffectKind::Hue}});
    s.selection = core::rect_region(0, 0, 2, 2);
    const std::size_t steps = s.undo.size();
    run({cmd::BeginValueDrag{}, cmd::SetParamValue{0, 0, std::int32_t{10}}});
    EXPECT_FALSE(s.selection);
    // Separate calls act as separate frames of one drag; the record stays open between them, until
    // EndValueDrag.
    run({cmd::SetParamValue{0, 0, std::int32_t{20}}});
    run({cmd::BeginValueDrag{}, cmd::SetParamValue{0, 0, std::int32_t{30}}});  // a second begin joins the drag
    run({cmd::EndValueDrag{}});
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(s.undo.size(), steps + 1);
    EXPECT_EQ(core::effect_param_at(effects()[0], 0, 0), core::ParamValue(std::int32_t{30}));
    // The undo goes back to 0, the value before the drag, and not to 10 or 20 from the frames
    // between.
    core::undo_step(s);
    EXPECT_EQ(core::effect_param_at(effects()[0], 0, 0), core::ParamValue(std::int32_t{0}));

    // A drag that changes nothing leaves no step.
    const std::size_t before = s.undo.size();
    run({cmd::BeginValueDrag{}, cmd::SetParamValue{0, 0, std::int32_t{0}}, cmd::EndValueDrag{}});
    EXPECT_EQ(s.undo.size(), before);
}

TEST_F(Stack, KeyingAParameter) {
    run({cmd::AddEffect{EffectKind::Wave}});
    EXPECT_FALSE(param_key_state(effects()[0], 1, 0).animated);
    // The numbers are effect 0 and parameter 1. Switching animation on places a key at the current
    // frame, here 0, and frame 3 gets none.
    run({cmd::SetParamAnimated{0, 1, true}});
    const ParamKeyState here = param_key_state(effects()[0], 1, 0);
    EXPECT_TRUE(here.animated);
    EXPECT_TRUE(here.key_here);
    EXPECT_FALSE(param_key_state(effects()[0], 1, 3).key_here);
    EXPECT_FALSE(param_key_state(effects()[0], 9, 0).animated);  // past the stored tracks

    const ParamToggleTexts off = param_toggle_texts("Speed", {});
    EXPECT_EQ(off.name, "Animate Speed");
    EXPECT_EQ(off.description, "lets the value change from frame to frame");
    EXPECT_EQ(param_toggle_texts("Speed", here).name, "Stop animating Speed (key at this frame)");
    EXPECT_EQ(param_toggle_texts("Speed", {true, false}).name, "Stop animating Speed (animated)");
    EXPECT_EQ(param_toggle_texts("Speed", {true, false}).description, "keeps one value for every frame");
}

TEST_F(Stack, AddingIsRefusedWhenLockedOrFull) {
    EXPECT_EQ(add_effect_refusal(s), std::nullopt);
    EXPECT_EQ(add_effect_tooltip(s), "Add effect: lays an effect on the layer; its cells stay as they are");
    for (int i = 0; i < 8; ++i) run({cmd::AddEffect{EffectKind::Jitter}});
    EXPECT_EQ(add_effect_refusal(s), core::NoticeKind::EffectLimit);
    EXPECT_EQ(add_effect_tooltip(s), "Add effect: A layer holds 8 effects at most");
    run({cmd::AddEffect{EffectKind::Hue}});  // reaching the Session anyway: refused there
    EXPECT_EQ(effects().size(), 8u);
    s.document.layers[0].locked = true;
    // The stack is now both full and locked, and the locked layer is the reason that is shown.
    EXPECT_EQ(add_effect_tooltip(s), "Add effect: Layer locked: unlock it to type");
    s.current_layer = 4;  // no current entry: nothing to refuse
    EXPECT_EQ(add_effect_refusal(s), std::nullopt);
}

TEST_F(Stack, MenuEntriesAndTheirReasons) {
    run({cmd::AddEffect{EffectKind::Hue}, cmd::AddEffect{EffectKind::Levels}});
    // The arguments after the session are the effect's index and the number of effects: out of 2,
    // index 0 has nothing above it and index 1 nothing below.
    const EffectMenuModel first = effect_menu_model(s, 0, 2);
    EXPECT_FALSE(first.move_up);
    EXPECT_TRUE(first.move_down);
    EXPECT_TRUE(first.apply);
    EXPECT_EQ(first.apply_hover, "Write the effect into the cells of every frame, then take it off the stack");
    const EffectMenuModel second = effect_menu_model(s, 1, 2);
    EXPECT_TRUE(second.move_up);
    EXPECT_FALSE(second.move_down);
    EXPECT_FALSE(second.apply);
    EXPECT_EQ(second.apply_hover, "Only the first effect applies: move it to the top");
    run({cmd::SetEffectEnabled{0, false}});
    EXPECT_EQ(effect_menu_model(s, 0, 2).apply_hover, "Effect turned off: turn it on to apply it");
}

TEST_F(Stack, RevealIsTakenOnceAndOnlyForTheCurrentLayer) {
    s.effect_reveal = core::EffectRef{0, 2};
    EXPECT_EQ(take_effect_reveal(s), 2u);
    EXPECT_FALSE(s.effect_reveal);
    // A reveal for layer 3 is dropped instead of kept until that layer becomes current, so it
    // can't move the list at some later time.
    s.effect_reveal = core::EffectRef{3, 1};
    EXPECT_EQ(take_effect_reveal(s), std::nullopt);
    EXPECT_FALSE(s.effect_reveal);
}

TEST(StackPieces, FieldOutcomeBecomesCommandsInOrder) {
    std::vector<EffectCommand> commands;
    FieldOutcome outcome;
    // The three events fall in one frame here. The value must stand between begin and end to
    // belong to the drag.
    outcome.began = outcome.ended = true;
    outcome.new_value = core::ParamValue(std::int32_t{4});
    append_field_commands(commands, 2, 1, outcome);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<cmd::BeginValueDrag>(commands[0]));
    EXPECT_EQ(std::get<cmd::SetParamValue>(commands[1]), (cmd::SetParamValue{2, 1, std::int32_t{4}}));
    EXPECT_TRUE(std::holds_alternative<cmd::EndValueDrag>(commands[2]));

    EXPECT_EQ(effect_list_height(19 + 1, 1), 0);
    // 19 and the second argument come off the height: 99 - 19 - 1 is 79, and 20 leaves exactly 0.
    EXPECT_EQ(effect_list_height(99, 1), 79);
    // 0 stands for no open popup in the field state, so a field must not get it. The check after
    // this one fails for ids that merely add up their parts.
    EXPECT_NE(effect_field_id(0, 0, 0), 0u);
    EXPECT_NE(effect_field_id(0, 1, 0), effect_field_id(0, 0, 1));
}

}  // namespace
}  // namespace quillmere::app


namespace quillmere::app {
namespace {

// The stack drawn in a window: the "Add effect" button opens and closes its
// menu, a click outside closes it, and the kind clicked is added after the
// pass and closes it too.
TEST(StackUi, AddingThroughTheMenu) {
    testing::HeadlessUi ui;
    core::Session s = core::fixtures::small_session();
    LayerPanelState state;
    const GlyphPass pass;
    auto draw = [&] { ui.frame([&] { show_layer_details(state, s, pass, 300, 99); }); };
    draw();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button_top = style.WindowPadding.y + style.ItemSpacing.y;
    const auto click = [&](float x, float y) {
        testing::click_at(ui, x, y, [&] {
            draw();
            return false;
        });
        draw();
    };
    const float button_x = style.WindowPadding.x + 20;
    click(button_x, button_top + 8);
    EXPECT_TRUE(state.add_menu_open);
    click(button_x, button_top + 8);
    EXPECT_FALSE(state.add_menu_open) << "its button closes it";
    click(button_x, button_top + 8);
    ASSERT_TRUE(state.add_menu_open);
    click(280, button_top + 8);
    EXPECT_FALSE(state.add_menu_open) << "a click outside closes it";
    click(button_x, button_top + 8);
    ASSERT_TRUE(state.add_menu_open);
    EXPECT_TRUE(s.document.layers[0].settings.effects.empty());

    const float button_height = std::max(ImGui::GetFrameHeight(), 19.0f);
    const float menu_top = button_top + button_height;
    // Down to the middle of the first entry: the menu's padding, one line of text, the spacing,
    // then half an entry's height.
    const float first_kind = menu_top + style.WindowPadding.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y +
                             ImGui::GetFrameHeight() / 2;
    // The padding counts twice, once for the window and once for the menu that opens at the
    // button's left edge.
    testing::click_at(ui, style.WindowPadding.x + style.WindowPadding.x + 20, first_kind, [&] {
        draw();
        return false;
    });
    ASSERT_EQ(s.document.layers[0].settings.effects.size(), 1u);
    EXPECT_EQ(s.document.layers[0].settings.effects[0].kind, core::EffectKind::Hue);
    EXPECT_FALSE(state.add_menu_open);
}

}  // namespace
}  // namespace quillmere::app
