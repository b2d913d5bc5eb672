// The timeline's transport strip: its buttons as timeline Actions with their
// enabling and texts, the onion settings popup, and the frame duration field
// in milliseconds and in frames per second with its undo steps.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/transport.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::TimelineTextKind;

// One layer; one frame per duration.
core::Session timed_session(std::vector<std::uint32_t> durations) {
    // The string sets up one cel per duration, so the list of durations swapped in next has the
    // same length as the layer.
    core::Document d = core::fixtures::doc_from_blocks({std::string(durations.size(), 'A')});
    d.frames = std::move(durations);
    return core::new_session(std::move(d));
}

// Picks the frames as a valid selection for the current frame.
void pick(TimelineState& state, const core::Session& session, std::vector<std::uint64_t> frames) {
    // The change count goes in with the frames, because picked_frames stops honouring a selection
    // whose count is out of date.
    set_picked_frames(state.selection, std::move(frames), session.current_frame, frame_change_count(session));
}

// The result refers into the given vector, which therefore has to outlive it; the tests keep their
// button lists in named variables.
const TransportButton& button(const std::vector<TransportButton>& buttons, Action action) {
    const auto at = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.action == action; });
    if (at == buttons.end()) ADD_FAILURE() << "no button for action " << int(action_code(action));
    return *at;
}

std::string timeline_en(const text::TimelineText& id) {
    return text::timeline_text(id, text::Language::English).into_string();
}

// ---- Buttons ---------------------------------------------------------------

TEST(TransportButtons, FollowTheBarOrderAndTheActionsEnabling) {
    core::Session one = timed_session({100});
    TimelineState state;
    // The last argument is the number of picked frames, here just the current one.
    const std::vector<TransportButton> row = transport_buttons(one, state, 1);
    const Action order[] = {Action::FirstFrame, Action::PreviousFrame, Action::PlayPause, Action::NextFrame,
                            Action::LastFrame,  Action::LoopPlayback,  Action::OnionSkin, Action::NewFrame,
                            Action::DuplicateFrame, Action::DeleteFrame, Action::MoveFrameLeft,
                            Action::MoveFrameRight};
    // Stops the test on a wrong length, since the loop reads both lists by the same index. The
    // order matters further down as well: Strip::click_button names buttons by their place in this
    // row.
    ASSERT_EQ(row.size(), std::size(order));
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i].action, order[i]) << i;

    // One frame: only the jumps to the ends, loop, onion, add and duplicate can run.
    struct Case {
        Action action;
        bool one_frame;
        bool middle_of_three;
    };
    const Case cases[] = {
        {Action::FirstFrame, true, true},     {Action::PreviousFrame, false, true},
        {Action::PlayPause, false, true},     {Action::NextFrame, false, true},
        {Action::LastFrame, true, true},      {Action::LoopPlayback, true, true},
        {Action::OnionSkin, true, true},      {Action::NewFrame, true, true},
        {Action::DuplicateFrame, true, true}, {Action::DeleteFrame, false, true},
        {Action::MoveFrameLeft, false, true}, {Action::MoveFrameRight, false, true},
    };
    core::Session three = timed_session({100, 100, 100});
    // Frame 1 has a neighbour on both sides, so stepping and moving are possible in either
    // direction.
    ASSERT_TRUE(core::set_current_frame(three, 1));
    const std::vector<TransportButton> middle = transport_buttons(three, state, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(action_code(c.action)));
        EXPECT_EQ(button(row, c.action).enabled, c.one_frame);
        EXPECT_EQ(button(middle, c.action).enabled, c.middle_of_three);
    }
    // A greyed delete button gives its reason in place of the usual hint; with three frames the
    // hint is back.
    EXPECT_EQ(button(row, Action::DeleteFrame).description, timeline_en(TimelineTextKind::KeepsOneFrame));
    EXPECT_EQ(button(middle, Action::DeleteFrame).description, action_hint(Action::DeleteFrame));
    EXPECT_EQ(button(middle, Action::FirstFrame).name, action_name(Action::FirstFrame));
}

TEST(TransportButtons, PickedFramesChangeTheFrameButtonsHints) {
    core::Session s = timed_session({100, 100, 100});
    TimelineState state;
    // No frames are picked in the state here. The count passed in is enough to change the hints,
    // so a caller has to keep the two in agreement.
    const std::vector<TransportButton> two = transport_buttons(s, state, 2);
    EXPECT_EQ(button(two, Action::DuplicateFrame).description, timeline_en(TimelineTextKind::CopiesPickedFrames));
    EXPECT_EQ(button(two, Action::DeleteFrame).description, timeline_en(TimelineTextKind::RemovesPickedFrames));
    const std::vector<TransportButton> one = transport_buttons(s, state, 1);
    EXPECT_EQ(button(one, Action::DuplicateFrame).description, action_hint(Action::DuplicateFrame));
    EXPECT_EQ(button(one, Action::DeleteFrame).description, action_hint(Action::DeleteFrame));

    // Every frame picked: delete is greyed and says why.
    pick(state, s, {0, 1, 2});
    // Deleting all three frames would leave none, and a block that fills the whole row has nowhere
    // to move, so these three buttons are greyed together.
    const std::vector<TransportButton> all = transport_buttons(s, state, 3);
    EXPECT_FALSE(button(all, Action::DeleteFrame).enabled);
    EXPECT_EQ(button(all, Action::DeleteFrame).description, timeline_en(TimelineTextKind::KeepsOneFrame));
    EXPECT_FALSE(button(all, Action::MoveFrameLeft).enabled);
    EXPECT_FALSE(button(all, Action::MoveFrameRight).enabled);
}

TEST(TransportButtons, PlayTurnsIntoPauseAndTheTogglesShowTheirFlags) {
    core::Session s = timed_session({100, 100});
    TimelineState state;
    // Two frames are enough for Play to be enabled; with one it is greyed, as the table above
    // shows.
    TransportButton play = play_pause_button(s, state);
    EXPECT_EQ(play.icon, Icon::Play);
    EXPECT_EQ(play.name, "Play");
    EXPECT_EQ(play.description, "plays the animation");
    EXPECT_TRUE(play.enabled);
    state.playing = PlayClock{1.0, 0.0};
    play = play_pause_button(s, state);
    EXPECT_EQ(play.icon, Icon::Pause);
    EXPECT_EQ(play.name, "Pause");
    EXPECT_EQ(play.description, "pauses the animation");

    state.looping = true;
    state.onion = false;
    EXPECT_TRUE(transport_selected(state, Action::LoopPlayback));
    EXPECT_FALSE(transport_selected(state, Action::OnionSkin));
    state.onion = true;
    EXPECT_TRUE(transport_selected(state, Action::OnionSkin));
    // An action without an on and off state does not show as selected.
    EXPECT_FALSE(transport_selected(state, Action::NextFrame));
}

// The strip drawn in a headless frame, clicked by button.
struct Strip {
    testing::HeadlessUi ui;
    core::Session session;
    TimelineState state;
    // Holds the button and field rectangles of the latest pass. Clicks are aimed with them, so
    // they have to come from a pass with the same layout.
    TransportPass last;

    // The body runs after the members are built, ui among them; ImGui::GetIO needs a live context.
    explicit Strip(core::Session s) : session(std::move(s)) { ImGui::GetIO().DisplaySize = ImVec2(1400, 600); }
    bool pass() {
        ui.frame([&] { last = transport_bar_pass(session, state); });
        return false;
    }
    // Takes the rectangle by value, because the passes made during the click overwrite last, where
    // it usually comes from.
    void click(ui::Rect rect) {
        const ui::Point c = rect.centre();
        testing::click_at(ui, c.x, c.y, [&] { return pass(); });
    }
    // Draws once if there is no layout yet. The index follows the bar order, and at() throws on
    // one past the end.
    void click_button(std::size_t index) {
        if (last.buttons.empty()) pass();
        click(last.buttons.at(index));
    }
};

TEST(TransportBar, ButtonsRunTheirActions) {
    Strip strip(timed_session({100, 100, 100}));
    // The strip reads the time from the state, so a fixed value makes the clock's start
    // predictable.
    strip.state.now = 12.5;
    strip.click_button(3);  // next frame
    EXPECT_EQ(strip.session.current_frame, 1u);
    strip.click_button(4);  // last frame
    EXPECT_EQ(strip.session.current_frame, 2u);
    strip.click_button(0);  // first frame
    EXPECT_EQ(strip.session.current_frame, 0u);

    // Compared with its earlier value, so the test does not depend on whether looping starts on or
    // off.
    const bool looping = strip.state.looping;
    strip.click_button(5);
    EXPECT_NE(strip.state.looping, looping);
    strip.click_button(6);
    EXPECT_TRUE(strip.state.onion);

    // Play starts the clock at the time of this frame; a second click pauses.
    strip.click_button(2);
    ASSERT_TRUE(strip.state.playing);
    EXPECT_EQ(strip.state.playing->start_time, 12.5);
    strip.click_button(2);
    EXPECT_FALSE(strip.state.playing);

    // Frame 0 was current, so the new frame goes in after it at index 1 and becomes current.
    strip.click_button(7);  // add frame
    EXPECT_EQ(strip.session.document.frames.size(), 4u);
    EXPECT_EQ(strip.session.current_frame, 1u);
}

TEST(TransportBar, DisabledButtonsDoNothing) {
    Strip strip(timed_session({100}));
    strip.click_button(2);  // play needs two frames
    EXPECT_FALSE(strip.state.playing);
    strip.click_button(9);  // delete the only frame
    strip.click_button(11);  // move right
    EXPECT_EQ(strip.session.document.frames.size(), 1u);
    // The frame count alone would miss an edit that leaves the number unchanged; the empty undo
    // list rules that out too.
    EXPECT_TRUE(strip.session.undo.empty());
}

TEST(TransportBar, OnionSettingsOpenAboveTheirButtonAndCloseOnTheSecondClick) {
    Strip strip(timed_session({100, 100}));
    strip.pass();
    // ImGui hashes an id together with the current window's id stack, so the id is made in the
    // same frame and window as the bar. Made elsewhere, the same text would give a different id.
    const ImGuiID popup = [&] {
        ImGuiID id = 0;
        strip.ui.frame([&] {
            // The popup's id as the bar makes it, in the bar's window.
            id = ImGui::GetID("onion-settings");
            strip.last = transport_bar_pass(strip.session, strip.state);
        });
        return id;
    }();
    // Draws the bar and asks within the same frame, since the popup question is meaningful only
    // between the start and end of a frame.
    auto open = [&] {
        bool is_open = false;
        strip.ui.frame([&] {
            strip.last = transport_bar_pass(strip.session, strip.state);
            is_open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
        });
        return is_open;
    };
    strip.click(strip.last.onion_settings);
    EXPECT_TRUE(open());
    // The press falls outside the popup, which closes an ImGui popup by itself. The button must
    // not take the same click as a request to open it again.
    strip.click(strip.last.onion_settings);
    EXPECT_FALSE(open());
    // Asked once more a frame later, to catch a popup that closes and then comes back.
    EXPECT_FALSE(open());
}

TEST(OnionSettings, TypedCountsAreHeldWithinTheirRange) {
    testing::HeadlessUi ui;
    std::uint8_t before = 1;
    std::uint8_t after = 1;
    ImVec2 corner{};
    auto pass = [&] {
        ui.frame([&] {
            // The group makes the popup's content one item, so its lower right corner can be read
            // after it.
            ImGui::BeginGroup();
            onion_settings_popup(before, after);
            ImGui::EndGroup();
            corner = ImGui::GetItemRectMax();
        });
        return false;
    };
    // The corner is known only after a first pass, and the click below is aimed from it.
    pass();
    // The "after" field ends the grid's last row: Ctrl + click on it starts
    // text entry with its value selected; 9 then Enter.
    ImGui::GetIO().KeyCtrl = true;
    testing::click_at(ui, corner.x - 8, corner.y - 6, pass);
    ImGui::GetIO().KeyCtrl = false;
    ui.type("9");
    pass();
    // Press and release fall in separate frames, so the field sees Enter go down and ends the text
    // entry.
    ui.key(ImGuiKey_Enter, true);
    pass();
    ui.key(ImGuiKey_Enter, false);
    pass();
    // The typed 9 is held at the upper limit 5, and the neighbouring count keeps its value.
    EXPECT_EQ(after, 5);
    EXPECT_EQ(before, 1);
}

// ---- Frame duration field --------------------------------------------------

TEST(DurationField, RatesTurnIntoWholeMilliseconds) {
    struct Case {
        double rate;
        std::uint32_t duration;
    };
    // The duration is 1000 divided by the rate, then held between 1 and the largest 32-bit value:
    // 1000 / 2000 = 0.5 ends at 1. A rate of 0 has no finite duration and ends at the upper limit.
    const Case cases[] = {
        {24.0, 42},            // 41.67 rounds up
        {1000.0, 1},           {0.001, 1'000'000},
        {400.0, 3},            // 2.5 ms: halves go away from zero
        {2000.0, 1},           // below a millisecond is held at one
        {1e-300, 0xFFFF'FFFFu},  // past the longest duration
        {0.0, 0xFFFF'FFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(duration_for_rate(c.rate), c.duration) << c.rate;
    // Comparisons with a NaN are false, so it cannot be sorted out by range like the rates above;
    // the result is one millisecond.
    EXPECT_EQ(duration_for_rate(std::nan("")), 1u);
}

TEST(DurationField, WritesTheRateWithTheFrameRateDigits) {
    // 1000 / 41 is 24.39, which three significant digits write as 24.4, so one decimal is needed.
    // 1000 / 3000 needs three for 0.333.
    EXPECT_EQ(duration_format(true, 1000.0 / 41), "%.1f fps");  // 24.4 fps
    EXPECT_EQ(duration_format(true, 1000.0), "%.0f fps");
    EXPECT_EQ(duration_format(true, 25.0), "%.0f fps");     // 25.0 loses its zero
    EXPECT_EQ(duration_format(true, 1000.0 / 3000), "%.3f fps");
    EXPECT_EQ(duration_format(false, 0), "%u ms");
    // Samples for both units together, so the field can have one width that does not change with
    // the unit.
    const std::vector<std::string> samples = duration_width_samples();
    EXPECT_EQ(samples, (std::vector<std::string>{"99999 ms", "1000 fps", "0.0123 fps", "< 0.01 fps"}));
    text::language_override = text::Language::French;
    EXPECT_EQ(duration_format(true, 25.0), "%.0f i/s");
    EXPECT_EQ(duration_width_samples().back(), "< 0.01 i/s");
    // The override is global, so left in place it would turn the texts of later tests French.
    text::language_override.reset();
}

TEST(DurationField, TooltipCountsThePickedFrames) {
    EXPECT_EQ(duration_field_tooltip(3), "Duration of each of the 3 picked frames");
    EXPECT_EQ(duration_field_tooltip(1), "Duration of the frame");
}

TEST(DurationField, TypedValueReachesEveryPickedFrameInOneStep) {
    core::Session s = timed_session({100, 80, 120});
    ASSERT_TRUE(core::set_current_frame(s, 1));
    TimelineState state;
    pick(state, s, {0, 1, 2});
    // Taken once before the edit and handed to the three calls, so the frames stay the same for
    // the whole edit.
    const std::vector<std::uint64_t> picked = picked_frames(state, s);
    // Gives the session a selection that taking the focus has to drop.
    s.selection = core::Region{};
    state.playing = PlayClock{0, 0};

    // The three values say that the field became active, what it was changed to, if anything, and
    // that it was left. The first opens an interaction and the last closes it, so they have to
    // come in pairs.
    run_duration_field(s, state, picked, {true, std::nullopt, false});  // focus taken
    EXPECT_FALSE(s.selection);
    run_duration_field(s, state, picked, {false, 120u, false});
    run_duration_field(s, state, picked, {false, std::nullopt, true});  // focus left

    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{120, 120, 120}));
    EXPECT_FALSE(state.playing);
    ASSERT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.undo.back().ops.size(), 2u);  // the frame that had 120 gets none
    EXPECT_FALSE(s.interaction);
    // Still picked after the change.
    EXPECT_EQ(picked_frames(state, s), picked);

    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{100, 80, 120}));
}

TEST(DurationField, OneDragIsOneUndoStep) {
    core::Session s = timed_session({100, 100});
    TimelineState state;
    pick(state, s, {0, 1});
    const std::vector<std::uint64_t> picked = picked_frames(state, s);
    // The first change can arrive in the same call as the activation, so the interaction must be
    // open before the value is written.
    run_duration_field(s, state, picked, {true, 110u, false});
    for (std::uint32_t d : {125u, 140u}) run_duration_field(s, state, picked, {false, d, false});
    run_duration_field(s, state, picked, {false, std::nullopt, true});
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{140, 140}));
    // 110, 125 and 140 were written in turn, but one undo goes straight back to 100.
    ASSERT_EQ(s.undo.size(), 1u);
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{100, 100}));

    // A drag that changed nothing leaves no step.
    run_duration_field(s, state, picked, {true, std::nullopt, false});
    run_duration_field(s, state, picked, {false, std::nullopt, true});
    EXPECT_TRUE(s.undo.empty());
}

TEST(DurationField, ChangeWithoutTheDragIsAStepOfItsOwnOrJoinsTheOpenEdit) {
    core::Session s = timed_session({100, 100});
    TimelineState state;
    const std::vector<std::uint64_t> current{0};
    // With no interaction or compound edit open, each of these two calls makes a step.
    change_picked_durations(s, state, current, 50);
    change_picked_durations(s, state, current, 60);
    EXPECT_EQ(s.undo.size(), 2u);

    // Inside a compound edit the change joins it.
    (void)core::record_edit(s, [&] {
        change_picked_durations(s, state, std::vector<std::uint64_t>{0, 1}, 70);
        change_picked_durations(s, state, std::vector<std::uint64_t>{1}, 80);
    });
    EXPECT_EQ(s.undo.size(), 3u);
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{70, 80}));

    // Picked frames past the drawing apply nothing.
    change_picked_durations(s, state, std::vector<std::uint64_t>{0, 5}, 10);
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{70, 80}));
    EXPECT_EQ(s.undo.size(), 3u);
}

TEST(DurationFieldWidget, DraggingTheMillisecondsIsOneStepAndKeepsItsWidth) {
    Strip strip(timed_session({100, 100}));
    strip.pass();
    // A copy, kept as the measure for the widths after the drag; last is overwritten by the passes
    // that follow.
    const ui::Rect field = strip.last.duration_field;
    ASSERT_GT(field.width(), 0);
    const ui::Point c = field.centre();
    // The pointer rests on the field for one pass before the press, because ImGui needs the item
    // hovered to make it active.
    strip.ui.pointer(c.x, c.y);
    strip.pass();
    strip.ui.primary(true);
    strip.pass();
    // Moves 40 pixels in steps of 10, one pass per step, so the value changes over several frames
    // and would give several undo steps if they were not joined.
    for (int i = 1; i <= 4; ++i) {
        strip.ui.pointer(c.x + 10.0f * i, c.y);
        strip.pass();
    }
    EXPECT_TRUE(strip.session.interaction);
    strip.ui.primary(false);
    strip.pass();
    strip.pass();
    // The exact value depends on the drag speed, so the test asks only that a pull to the right
    // makes it longer.
    EXPECT_GT(strip.session.document.frames[0], 100u);
    EXPECT_EQ(strip.session.document.frames[1], 100u);  // only the current frame is picked
    EXPECT_FALSE(strip.session.interaction);
    ASSERT_EQ(strip.session.undo.size(), 1u);
    EXPECT_EQ(strip.last.duration_field.width(), field.width());

    // Written directly into the document, as only the layout matters now. A long duration and the
    // switch to frames per second give the field quite different text, and its width must still be
    // the one from the start.
    strip.session.document.frames[0] = 99999;
    strip.state.fps_durations = true;
    strip.pass();
    EXPECT_EQ(strip.last.duration_field.width(), field.width());
}

}  // namespace
}  // namespace quillmere::app
