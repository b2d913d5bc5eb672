/*
 * Checks frame picking, layer renaming, the playback clock, the timeline actions and the
 * renumbering of unfolded tracks on real sessions built from strings of letters. Many tests are
 * tables of rows: each row builds a fresh state, makes one call and compares what is left. A
 * selection counts only for the current frame and the frame change count it was made under, so
 * tests set both before they pick frames. The Timeline fixture starts out playing, which lets a
 * row show whether an action stopped playback.
 */
#include "quillmere_app/animation/animation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::cells_op;
using core::fixtures::doc_from_blocks;
using core::fixtures::duration_op;
using core::fixtures::glyph_cell;
using core::fixtures::layer_marks;
using Frames = std::vector<std::uint64_t>;

// One plain layer per string; each letter names a cel, so the marks of a
// layer show which frame went where.
core::Session session_of(std::vector<std::string> layers) { return core::new_session(doc_from_blocks(std::move(layers))); }

// A failed ASSERT_TRUE leaves only this helper, and the calling test runs on.
void draw_a_cell(core::Session& s, std::uint64_t frame) {
    ASSERT_TRUE(core::apply_edit(s, cells_op(0, frame, {{1, 1, glyph_cell(1, 2)}})));
}

// ---- Picked frames ---------------------------------------------------------

FrameSelection made(Frames frames, std::uint64_t anchor, std::uint64_t at_frame, std::uint64_t at_count = 0) {
    // The last two values are the current frame and the frame change count the selection belongs
    // to. The default count of 0 matches the 0 that the click tests pass in.
    return FrameSelection{std::move(frames), anchor, at_frame, at_count};
}

TEST(PickedFrames, CtrlClickAddsAndRemovesFrames) {
    struct Case {
        const char* name;
        std::optional<FrameSelection> before;
        std::uint64_t current;
        std::uint64_t clicked;
        std::uint64_t result;
        std::optional<FrameSelection> after;
    };
    // Removing 4 from 2, 4, 6 leaves two frames at distance 2, and the lower one wins. Removing 5
    // from 2, 5, 6 leaves 6 at distance 1 and 2 at distance 3, so 6 becomes current. In the last
    // row the stored count 9 differs from the 0 passed in, so the click on 4 hits a lone current
    // frame and the stored value stays untouched.
    const Case cases[] = {
        {"the current frame alone stays, and nothing is stored", std::nullopt, 3, 3, 3, std::nullopt},
        {"a frame is added and becomes current and anchor", std::nullopt, 3, 6, 6, made({3, 6}, 6, 6)},
        {"the current frame removed: the nearer of a tie is the lower", made({2, 4, 6}, 6, 4), 4, 4, 2,
         made({2, 6}, 2, 2)},
        {"the current frame removed: the nearest remaining", made({2, 5, 6}, 2, 5), 5, 5, 6, made({2, 6}, 6, 6)},
        {"another frame removed keeps the current frame and anchor", made({1, 5}, 1, 1), 1, 5, 1,
         made({1}, 1, 1)},
        {"a removed anchor gives way to the current frame", made({2, 4, 6}, 6, 4), 4, 6, 4, made({2, 4}, 4, 4)},
        {"a lapsed selection counts as the current frame alone", made({2, 4, 6}, 6, 4, 9), 4, 4, 4,
         made({2, 4, 6}, 6, 4, 9)},
    };
    for (const Case& c : cases) {
        std::optional<FrameSelection> selection = c.before;
        // The return value is the frame that should be current afterwards; the function edits only
        // the selection and does not move the session.
        EXPECT_EQ(toggle_picked_frame(selection, c.current, c.clicked, 0), c.result) << c.name;
        EXPECT_EQ(selection, c.after) << c.name;
    }
}

TEST(PickedFrames, ShiftClickRunsKeepTheirAnchor) {
    std::optional<FrameSelection> selection;
    // With nothing stored, the current frame 3 becomes the anchor and the run reaches to the
    // clicked 7.
    pick_frame_run(selection, 3, 7, 0);
    EXPECT_EQ(selection, made({3, 4, 5, 6, 7}, 3, 7));
    // The run is measured from the anchor 3 and not from the current frame 7, so it turns round
    // and covers 1 to 3.
    pick_frame_run(selection, 7, 1, 0);  // the caller made 7 current
    EXPECT_EQ(selection, made({1, 2, 3}, 3, 1));

    // Made under an older frame change count: measured from the current frame.
    selection = made({0, 1}, 0, 4, 1);
    // Count 1 is not the 2 passed in, so the old anchor 0 is dropped and the run starts at 4.
    pick_frame_run(selection, 4, 6, 2);
    EXPECT_EQ(selection, made({4, 5, 6}, 4, 6, 2));
}

TEST(PickedFrames, StoredListsAreSortedWithTheFartherEndAsAnchor) {
    std::optional<FrameSelection> selection;
    // The repeated 4 is dropped, and from the current frame 6 the end 4 is farther away than 6
    // itself, so 4 is the anchor.
    set_picked_frames(selection, {6, 4, 4, 5}, 6, 3);
    EXPECT_EQ(selection, made({4, 5, 6}, 4, 6, 3));
    // Seen from frame 4 the farther end is now 5, so the anchor can be the last frame as well as
    // the first.
    set_picked_frames(selection, {4, 5}, 4, 3);
    EXPECT_EQ(selection, made({4, 5}, 5, 4, 3));
    set_picked_frames(selection, {3, 5}, 4, 3);  // a tie takes the first
    EXPECT_EQ(selection->anchor, 3u);
    // An empty list clears the selection instead of storing one without frames.
    set_picked_frames(selection, {}, 4, 3);
    EXPECT_FALSE(selection);

    // The second argument is the number of frames, so 3 is the highest index that passes with 4.
    EXPECT_EQ(normalized_frames({3, 1, 3}, 4), Frames({1, 3}));
    EXPECT_FALSE(normalized_frames({}, 4));
    // One index out of range refuses the whole list; the valid 1 is not kept.
    EXPECT_FALSE(normalized_frames({1, 4}, 4));
}

TEST(PickedFrames, OnlyAValidSelectionHoldingTheCurrentFrameCounts) {
    // Made for current frame 3 under count 5; the calls below change one condition at a time.
    const std::optional<FrameSelection> picked = made({2, 3, 4}, 2, 3, 5);
    EXPECT_EQ(picked_frames(picked, 3, 5, 10), Frames({2, 3, 4}));
    EXPECT_EQ(picked_frames(picked, 4, 5, 10), Frames({4})) << "made for another current frame";
    EXPECT_EQ(picked_frames(picked, 3, 6, 10), Frames({3})) << "made under another count";
    // With 4 frames the last index is 3, so the picked 4 makes the whole selection lapse and only
    // the current frame is left.
    EXPECT_EQ(picked_frames(picked, 3, 5, 4), Frames({3})) << "reaching past the frames";
    EXPECT_EQ(picked_frames(made({2, 4}, 2, 3, 5), 3, 5, 10), Frames({3})) << "without the current frame";
    EXPECT_EQ(picked_frames(std::nullopt, 3, 5, 10), Frames({3}));
}

TEST(PickedFrames, LapseWhenTheFrameChangeCountMoves) {
    core::Session s = session_of({"ABCDEF"});
    TimelineState state;
    draw_a_cell(s, 0);  // an earlier stroke
    // Set before the picks are stored, because they are valid only while frame 5 stays current.
    s.current_frame = 5;
    set_picked_frames(state.selection, {2, 3, 4, 5}, 5, frame_change_count(s));

    draw_a_cell(s, 5);  // cell edits leave the count alone
    EXPECT_EQ(picked_frames(state, s), Frames({2, 3, 4, 5}));

    // The step undone here is the cell edit just made. That edit left the count alone, but undoing
    // it does not.
    core::undo_step(s);  // any undo moves it
    EXPECT_EQ(picked_frames(state, s), Frames({5}));
    EXPECT_TRUE(state.selection) << "lapsed, not cleared";

    // Picked again under the new count; without this the selection would already have lapsed
    // before the duration edit is tried.
    set_picked_frames(state.selection, {2, 3, 4, 5}, 5, frame_change_count(s));
    // No frame is added or moved, yet a new duration is enough to make the picks lapse.
    ASSERT_TRUE(core::apply_edit(s, duration_op(1, 40)));
    EXPECT_EQ(picked_frames(state, s), Frames({5}));
}

TEST(LayerRename, CommitWritesATrimmedNameOnlyWhileItStillHolds) {
    struct Case {
        const char* name;
        std::string typed;
        std::function<void(core::Session&)> meanwhile;
        std::string expected;
    };
    // The no-break space and the ideographic space count as blanks beside the plain space and the
    // tab. A name of blanks only is dropped, not stored as empty.
    const Case cases[] = {
        {"blanks around the name go", " \tSky\u00a0 ", nullptr, "Sky"},
        {"a name of blanks only keeps the old one", "  \u3000 ", nullptr, "L1"},
        {"a layer deleted meanwhile drops the rename", "Sky",
         [](core::Session& s) {
             // Deleting layer 0 moves "L1" down to index 0 and puts "L2" at index 1, where the
             // rename was begun. Writing by index alone would rename the wrong layer.
             s.current_layer = 0;
             (void)core::delete_layer(s);
         },
         "L1"},
        {"a layer renamed meanwhile drops it", "Sky",
         [](core::Session& s) {
             core::Layer entry = s.document.layers[1];
             entry.name = "Sea";
             core::set_layer_entry(s, 1, entry);
         },
         "Sea"},
    };
    for (const Case& c : cases) {
        core::Session s = session_of({"A", "B", "C"});
        TimelineState state;
        // The 1 and 3 agree with the session: layer 1, named "L1", out of three layers.
        state.rename = LayerRename{"L1", c.typed, 1, 3, true};
        // Rows without an edit in between hold an empty function, and calling that would throw.
        if (c.meanwhile) c.meanwhile(s);
        // Counted after the edit in between, so only a step added by the commit itself shows in
        // the difference.
        const std::size_t steps = s.undo.size();
        commit_layer_rename(s, state);
        EXPECT_FALSE(state.rename) << c.name;
        // When a layer was deleted, the one being renamed is found at 0 instead of 1.
        const std::uint64_t at = s.document.layers.size() == 3 ? 1 : 0;
        EXPECT_EQ(s.document.layers[at].name, c.expected) << c.name;
        // Only the row that really writes "Sky" adds an undo step; a kept or dropped name leaves
        // the history as it was.
        EXPECT_EQ(s.undo.size(), steps + (c.expected == "Sky" ? 1 : 0)) << c.name;
    }
}

TEST(AnimationState, AnotherDrawingKeepsOnlyTheRememberedSettings) {
    TimelineState state;
    state.onion = true;
    state.onion_before = 3;
    // Zero is a setting like another here and has to survive the reset.
    state.onion_after = 0;
    state.looping = false;
    state.fps_durations = true;
    state.animate = true;
    state.playing = PlayClock{1, 2};
    state.selection = made({1}, 1, 1);
    state.unfolded_tracks = {2};
    reset_timeline_state(state);
    EXPECT_TRUE(state.onion);
    EXPECT_EQ(state.onion_before, 3);
    EXPECT_EQ(state.onion_after, 0);
    EXPECT_FALSE(state.looping);
    EXPECT_TRUE(state.fps_durations);
    EXPECT_FALSE(state.animate);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.selection);
    EXPECT_TRUE(state.unfolded_tracks.empty());
}

// ---- Playback clock --------------------------------------------------------

TEST(PlaybackClock, DueFrameCountsZeroDurationsAsOne) {
    // The middle frame lasts 1 ms instead of 0, so the total is 100 + 1 + 50 = 151 and frame 2
    // starts at 101.
    const std::vector<std::uint32_t> durations{100, 0, 50};
    EXPECT_EQ(total_duration_ms(durations), 151.0);
    EXPECT_EQ(play_start_offset_ms(durations, 2), 101.0);
    // Times are in milliseconds and delays in seconds. At 100.5 the second frame, which runs from
    // 100 to 101, has 0.5 ms left, hence 0.0005. At the total itself the answer is the first frame
    // again with a delay of 1 ms.
    const struct {
        double t;
        DueFrame due;
    } cases[] = {
        {0, {0, 0.1}}, {100.5, {1, 0.0005}}, {101, {2, 0.05}}, {151, {0, 0.001}} /* only by rounding */,
    };
    for (const auto& c : cases) {
        const DueFrame due = due_frame(durations, c.t);
        EXPECT_EQ(due.frame, c.due.frame) << c.t;
        EXPECT_DOUBLE_EQ(due.delay, c.due.delay) << c.t;
    }
}

struct Clock {
    core::Session s;
    TimelineState state;
    ui::Tick frame;

    // The length is read for the layer string before the body moves the durations away, so the
    // session has one letter for each duration.
    explicit Clock(std::vector<std::uint32_t> durations) : s(session_of({std::string(durations.size(), 'A')})) {
        s.document.frames = std::move(durations);
        // Both seen values start level with the session. A stale change count would make the first
        // tick stop playback as if the drawing had been edited.
        state.seen_frame_count = s.document.frames.size();
        state.seen_change_count = change_count(s);
    }
    void tick(double now) {
        // A new Tick for each call, so a repaint request found afterwards comes from this call and
        // not from an earlier one.
        frame = ui::Tick{};
        frame.input.time = now;
        playback_tick(state, frame, s);
    }
};

TEST(PlaybackClock, TicksMakeTheDueFrameCurrentAndAskForOneRepaint) {
    struct Case {
        const char* name;
        bool looping;
        double start_time;
        double offset;
        double now;
        std::uint64_t current;
        std::optional<double> repaint;  // none: playback stopped
    };
    // The position is the offset plus the seconds since the start times 1000. From 2 to 2.125 that
    // is 125 ms, which lies in the third frame with 26 ms to go. Looping at 312 ms takes off two
    // rounds of 151 and leaves 10, so the first frame has 90 ms left. Without looping, 200 ms is
    // past the total of 151 and playback stops on frame 2.
    const Case cases[] = {
        {"inside the second frame", true, 0, 100.5, 0, 1, 0.0005},
        {"at the start of the third", false, 0, 101, 0, 2, 0.05},
        {"seconds become milliseconds", false, 2, 0, 2.125, 2, 0.026},
        {"looping, two rounds and 10 ms", true, 0, 2 * 151 + 10, 0, 0, 0.09},
        {"a clock that runs backwards counts as no time", true, 5, 100.5, 1, 1, 0.0005},
        {"the end without looping stops on the last frame", false, 0, 0, 0.2, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        Clock clock({100, 0, 50});
        clock.state.looping = c.looping;
        clock.state.playing = PlayClock{c.start_time, c.offset};
        clock.tick(c.now);
        EXPECT_EQ(clock.s.current_frame, c.current) << c.name;
        EXPECT_EQ(clock.state.now, c.now) << c.name;
        EXPECT_EQ(clock.state.playing.has_value(), c.repaint.has_value()) << c.name;
        // Must be an ASSERT: a row that expects a repaint reads the optional below.
        ASSERT_EQ(clock.frame.output.repaint_after.has_value(), c.repaint.has_value()) << c.name;
        if (c.repaint) {
            // Turning seconds into milliseconds and back rounds, so the delays are compared with a
            // small tolerance.
            EXPECT_NEAR(*clock.frame.output.repaint_after, *c.repaint, 1e-9) << c.name;
        }
    }
}

TEST(PlaybackClock, AChangeOfTheDrawingStopsPlaybackWhereItIs) {
    Clock clock({100, 100, 100});
    clock.state.playing = PlayClock{0, 0};
    // 150 ms into frames of 100 ms each makes frame 1 the due one.
    clock.tick(0.15);
    EXPECT_EQ(clock.s.current_frame, 1u);
    draw_a_cell(clock.s, 1);
    // By the clock frame 2 would be due at 250 ms. The changed drawing is noticed first, so
    // playback ends and frame 1 stays current.
    clock.tick(0.25);
    EXPECT_FALSE(clock.state.playing);
    EXPECT_EQ(clock.s.current_frame, 1u);
    EXPECT_FALSE(clock.frame.output.repaint_after);
    // The tick takes over the new count, so the same edit is not seen as a change again.
    EXPECT_EQ(clock.state.seen_change_count, change_count(clock.s));
}

TEST(PlaybackClock, FrameColumnsUnfoldWhenTheDrawingGrowsPastOneFrame) {
    core::Session s = session_of({"A"});
    TimelineState state;
    ui::Tick frame;
    // This first tick sees a single frame, so the columns stay folded; later ticks compare with
    // the number of frames it saw.
    playback_tick(state, frame, s);
    EXPECT_FALSE(state.animate) << "one frame";
    ASSERT_TRUE(core::add_frame(s, false));
    playback_tick(state, frame, s);
    EXPECT_TRUE(state.animate);
    EXPECT_TRUE(state.animate_toggled);

    state.animate = false;  // hidden again by the user
    state.animate_toggled = false;
    // The drawing has two frames already, but only growth since the last tick unfolds the columns,
    // so the user's choice to hide them stands.
    playback_tick(state, frame, s);
    EXPECT_FALSE(state.animate) << "no new frame";
    ASSERT_TRUE(core::add_frame(s, false));
    playback_tick(state, frame, s);
    EXPECT_TRUE(state.animate) << "frames added while hidden";

    TimelineState opened;  // a drawing opened with several frames
    // A fresh state meets three frames on its first tick and counts that as growth.
    playback_tick(opened, frame, s);
    EXPECT_TRUE(opened.animate);
}

// ---- Timeline actions ------------------------------------------------------

struct Start {
    std::vector<std::string> layers;
    std::uint64_t frame = 0;
    Frames picked = {};  // empty: none
    std::function<void(core::Session&)> prepare = nullptr;
};

struct Timeline {
    core::Session s;
    TimelineState state;

    explicit Timeline(const Start& setup) : s(session_of(setup.layers)) {
        // Runs before the change counts are read, so what it does to the document does not look
        // like a later edit.
        if (setup.prepare) setup.prepare(s);
        s.current_frame = setup.frame;
        state.playing = PlayClock{1, 0};
        state.seen_change_count = change_count(s);
        // Picked for the row's frame under the session's own count, so the selection is valid when
        // the action runs.
        if (!setup.picked.empty()) set_picked_frames(state.selection, setup.picked, setup.frame, frame_change_count(s));
    }
    // Gives nothing for a lapsed selection, so a row that finds frames here also proves that the
    // action stored them under the new count and current frame.
    std::optional<FrameSelection> picked_now() const {
        if (!selection_valid(state.selection, s.current_frame, frame_change_count(s))) return std::nullopt;
        return state.selection;
    }
};

// The layer at 0 inside a group at 1, the group locked or not.
std::function<void(core::Session&)> grouped(bool locked) {
    // The flag is captured by value because the returned function outlives this call. It writes to
    // the document directly and needs at least two layers.
    return [locked](core::Session& s) {
        s.document.layers[0].depth = 1;
        s.document.layers[1].kind = core::LayerKind::OpenGroup;
        s.document.layers[1].locked = locked;
    };
}

TEST(AnimationActions, EachActionByItsRuleAndEffect) {
    using Check = std::function<void(const Timeline&)>;
    struct Case {
        const char* name;
        Action action;
        Start setup;
        TimelineActionState answer;
        Check check;
    };
    const auto marks = [](const char* expected) {
        return [expected](const Timeline& t) { EXPECT_EQ(layer_marks(t.s.document, 0), expected); };
    };
    // Checks three effects at once: the current frame, the dropped picks and the stopped playback.
    const auto at_frame = [](std::uint64_t frame) {
        return [frame](const Timeline& t) {
            EXPECT_EQ(t.s.current_frame, frame);
            EXPECT_FALSE(t.state.selection);
            EXPECT_FALSE(t.state.playing);
        };
    };
    // Layers are listed from index 0 up, and the fixture names them "L0", "L1" and so on, so the
    // order of names shows where each one went.
    const auto names = [](std::vector<std::string> expected, std::uint64_t current) {
        return [expected, current](const Timeline& t) {
            std::vector<std::string> got;
            for (const core::Layer& l : t.s.document.layers) got.push_back(l.name);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(t.s.current_layer, current);
        };
    };
    const auto both = [](Check a, Check b) {
        return [a, b](const Timeline& t) {
            a(t);
            b(t);
        };
    };
    using S = TimelineActionState;
    // Rows that are Disabled or NotTimeline have no check, since the loop below tests that they
    // change nothing. The fixture is already playing, so PlayPause pauses in its row.
    const Case cases[] = {
        {"previous frame at the first", Action::PreviousFrame, {{"ABC"}, 0}, S::Disabled, nullptr},
        {"previous frame", Action::PreviousFrame, {{"ABC"}, 2, {1, 2}}, S::Enabled, at_frame(1)},
        {"next frame at the last", Action::NextFrame, {{"ABC"}, 2}, S::Disabled, nullptr},
        {"next frame", Action::NextFrame, {{"ABC"}, 0}, S::Enabled, at_frame(1)},
        {"first frame on the first stops and unpicks", Action::FirstFrame, {{"ABC"}, 0, {0, 1}}, S::Enabled,
         at_frame(0)},
        {"last frame", Action::LastFrame, {{"ABC"}, 0}, S::Enabled, at_frame(2)},
        {"play with one frame", Action::PlayPause, {{"A"}, 0}, S::Disabled, nullptr},
        {"pause", Action::PlayPause, {{"ABC"}, 1}, S::Enabled,
         [](const Timeline& t) { EXPECT_FALSE(t.state.playing); }},
        {"loop", Action::LoopPlayback, {{"A"}, 0}, S::Enabled,
         [](const Timeline& t) { EXPECT_FALSE(t.state.looping); }},
        {"onion skin", Action::OnionSkin, {{"A"}, 0}, S::Enabled,
         [](const Timeline& t) { EXPECT_TRUE(t.state.onion); }},
        {"new frame after the current one", Action::NewFrame, {{"ABC"}, 1, {0, 1}}, S::Enabled,
         both(marks("AB?C"), at_frame(2))},
        {"duplicate a run", Action::DuplicateFrame, {{"ABCDEF"}, 2, {2, 3}}, S::Enabled,
         both(marks("ABCDCDEF"),
              [](const Timeline& t) {
                  // The copies of frames 2 and 3 go in behind the run, at 4 and 5, and the current
                  // frame moves to its own copy.
                  EXPECT_EQ(t.s.current_frame, 4u);
                  // Seen from the new current frame 4, the farther end of the picks is 5, which
                  // makes it the anchor.
                  EXPECT_EQ(t.picked_now(), made({4, 5}, 5, 4, frame_change_count(t.s)));
              })},
        {"duplicate runs apart", Action::DuplicateFrame, {{"ABCDEFG"}, 1, {1, 2, 5}}, S::Enabled,
         both(marks("ABCBCDEFFG"),
              [](const Timeline& t) {
                  // Each run is copied right behind itself. The copies of 1 and 2 land at 3 and 4,
                  // which pushes frame 5 to 7 and its copy to 8.
                  EXPECT_EQ(t.s.current_frame, 3u);
                  EXPECT_EQ(t.picked_now()->frames, Frames({3, 4, 8}));
              })},
        {"delete every frame", Action::DeleteFrame, {{"ABC"}, 1, {0, 1, 2}}, S::Disabled, nullptr},
        {"delete the last two", Action::DeleteFrame, {{"ABCDE"}, 4, {3, 4}}, S::Enabled,
         both(marks("ABC"), at_frame(2))},
        {"move left from the first", Action::MoveFrameLeft, {{"ABC"}, 1, {0, 1}}, S::Disabled, nullptr},
        {"move a run left", Action::MoveFrameLeft, {{"ABCDE"}, 2, {2, 3}}, S::Enabled,
         both(marks("ACDBE"),
              [](const Timeline& t) {
                  // The run C, D passes B as one block: B goes from 1 to 3 while the picks and the
                  // current frame go down by one.
                  EXPECT_EQ(t.s.current_frame, 1u);
                  EXPECT_EQ(t.picked_now()->frames, Frames({1, 2}));
                  EXPECT_FALSE(t.state.playing);
              })},
        {"move right to the last", Action::MoveFrameRight, {{"ABC"}, 2}, S::Disabled, nullptr},
        {"move runs right", Action::MoveFrameRight, {{"ABCDEFGHIJ"}, 3, {2, 3, 7}}, S::Enabled,
         both(marks("ABECDFGIHJ"),
              [](const Timeline& t) {
                  // The two runs move separately: C, D passes E, and H passes I. Each picked frame
                  // goes up by one, from 2, 3, 7 to 3, 4, 8.
                  EXPECT_EQ(t.s.current_frame, 4u);
                  EXPECT_EQ(t.picked_now()->frames, Frames({3, 4, 8}));
              })},
        {"new layer", Action::NewLayer, {{"A", "B"}}, S::Enabled,
         [](const Timeline& t) {
             // The new layer goes in directly above the current layer 0, at index 1, and becomes
             // current.
             EXPECT_EQ(t.s.document.layers.size(), 3u);
             EXPECT_EQ(t.s.current_layer, 1u);
         }},
        {"delete the only layer", Action::DeleteLayer, {{"A"}}, S::Disabled, nullptr},
        {"delete a layer", Action::DeleteLayer, {{"A", "B"}}, S::Enabled, names({"L1"}, 0)},
        {"delete a group that is every layer", Action::DeleteLayer,
         {{"A", "B"}, 0, {}, [](core::Session& s) {
              // The group at 1 holds layer 0, so deleting it would leave the drawing without
              // layers.
              grouped(false)(s);
              s.current_layer = 1;
          }},
         S::Disabled, nullptr},
        {"move a layer up", Action::MoveLayerUp, {{"A", "B"}}, S::Enabled, names({"L1", "L0"}, 1)},
        {"move the top layer up", Action::MoveLayerUp, {{"A", "B"}, 0, {}, [](core::Session& s) { s.current_layer = 1; }},
         S::Disabled, nullptr},
        {"move up inside a locked group", Action::MoveLayerUp, {{"A", "B", "C"}, 0, {}, grouped(true)}, S::Disabled,
         nullptr},
        {"move down at the bottom", Action::MoveLayerDown, {{"A", "B"}}, S::Disabled, nullptr},
        {"move a layer down", Action::MoveLayerDown,
         {{"A", "B"}, 0, {}, [](core::Session& s) { s.current_layer = 1; }}, S::Enabled, names({"L1", "L0"}, 0)},
        {"layer above is not the timeline's", Action::LayerAbove, {{"A", "B"}}, S::NotTimeline, nullptr},
        {"layer below is not the timeline's", Action::LayerBelow, {{"A", "B"}}, S::NotTimeline, nullptr},
        {"a tool is not the timeline's", Action::Pencil, {{"A"}}, S::NotTimeline, nullptr},
    };
    for (const Case& c : cases) {
        Timeline t(c.setup);
        // Asked before the action runs, because running it changes the state that the answer
        // depends on.
        EXPECT_EQ(timeline_action_state(t.s, t.state, c.action), c.answer) << c.name;
        const core::Document before = t.s.document;
        const std::optional<FrameSelection> selection = t.state.selection;
        const bool handled = run_timeline_action(t.s, t.state, c.action, 7.5);
        // A disabled action still counts as handled and goes no further; only one that is not the
        // timeline's is left to the caller.
        EXPECT_EQ(handled, c.answer != S::NotTimeline) << c.name;
        if (c.answer == S::Enabled) {
            if (c.check) c.check(t);
        } else {
            // Swallowed or passed on: nothing changes, playback goes on.
            EXPECT_TRUE(core::fixtures::same_document(t.s.document, before)) << c.name;
            EXPECT_EQ(t.state.selection, selection) << c.name;
            EXPECT_TRUE(t.state.playing) << c.name;
        }
    }
}

TEST(AnimationActions, PlayStartsOnTheCurrentFrameAtTheGivenTime) {
    Timeline t({{"ABC"}, 2, {1, 2}});
    t.s.document.frames = {40, 0, 60};
    // The fixture starts out playing, so without this the action would pause.
    t.state.playing.reset();
    // Made stale on purpose, so the last check proves that starting playback takes over the
    // current count. Otherwise the next tick would stop it.
    t.state.seen_change_count = 0;
    EXPECT_TRUE(run_timeline_action(t.s, t.state, Action::PlayPause, 7.5));
    // Frame 2 starts after 40 ms and the zero duration counted as 1 ms, which gives the offset 41.
    EXPECT_EQ(t.state.playing, (PlayClock{7.5, 41}));
    EXPECT_FALSE(t.state.selection);
    EXPECT_EQ(t.state.seen_change_count, change_count(t.s));
}

TEST(AnimationActions, AnEditOfSeveralFramesIsOneUndoStep) {
    struct Case {
        const char* name;
        Start setup;
        std::function<void(core::Session&, TimelineState&)> edit;
        const char* after;
    };
    const Case cases[] = {
        {"move", {{"ABCDEFGHIJ"}, 3, {2, 3, 7}},
         [](core::Session& s, TimelineState& st) { move_selected_frames(s, st, true); }, "ABECDFGIHJ"},
        {"duplicate", {{"ABCDEFG"}, 1, {1, 2, 5}},
         [](core::Session& s, TimelineState& st) { duplicate_selected_frames(s, st); }, "ABCBCDEFFG"},
        {"delete", {{"ABCDE"}, 1, {1, 2, 4}},
         [](core::Session& s, TimelineState& st) { delete_selected_frames(s, st); }, "AD"},
    };
    for (const Case& c : cases) {
        Timeline t(c.setup);
        draw_a_cell(t.s, 0);
        // Picks again after the stroke, so the selection carries the count that holds when the
        // edit runs.
        set_picked_frames(t.state.selection, c.setup.picked, c.setup.frame, frame_change_count(t.s));
        const core::Document before = t.s.document;
        const std::size_t steps = t.s.undo.size();
        c.edit(t.s, t.state);
        EXPECT_EQ(layer_marks(t.s.document, 0), c.after) << c.name;
        EXPECT_EQ(t.s.undo.size(), steps + 1) << c.name;
        // A single undo has to bring back all the frames, including those of runs that lie apart.
        core::undo_step(t.s);
        EXPECT_TRUE(core::fixtures::same_document(t.s.document, before)) << c.name;
    }
}

TEST(AnimationActions, MovedFramesThatSharedADrawingShareItAgain) {
    // Frames 1 and 2 hold one block; moving them right past frame 3 keeps it.
    Timeline t({{"ABBC"}, 1, {1, 2}});
    // The last argument is true for a move to the right and false for one to the left.
    move_selected_frames(t.s, t.state, true);
    EXPECT_EQ(layer_marks(t.s.document, 0), "ACBB");
    const auto& slots = t.s.document.cel_slots;
    // A frame's slots start at its index times the stride, so this compares layer 0 in frames 2
    // and 3. Equal slots mean one shared drawing, not two equal copies.
    EXPECT_EQ(slots[2 * t.s.document.slot_stride], slots[3 * t.s.document.slot_stride]);
}

TEST(AnimationActions, FrameEditsRefuseWithoutChangingTheDrawing) {
    // Every frame picked: nothing deleted, but playback stops and the picks go.
    Timeline all({{"ABC"}, 1, {0, 1, 2}});
    delete_selected_frames(all.s, all.state);
    EXPECT_EQ(layer_marks(all.s.document, 0), "ABC");
    EXPECT_FALSE(all.state.playing);
    EXPECT_FALSE(all.state.selection);

    // Moving left from frame 0 does not even stop playback.
    Timeline edge({{"ABC"}, 0, {0, 1}});
    move_selected_frames(edge.s, edge.state, false);
    EXPECT_TRUE(edge.state.playing);
    EXPECT_EQ(layer_marks(edge.s.document, 0), "ABC");

    // Past the cell limit the notice carries the numbers.
    Timeline full({{"ABC", "DEF"}, 1, {1, 2}});
    // Two layers of four frames with 3 * 2 cells each make 48. Duplicating both picks would need
    // five frames, or 60 cells, and that is the number the notice reports.
    full.s.cell_limit = 2 * 4 * 3 * 2;  // one frame more fits, two do not
    duplicate_selected_frames(full.s, full.state);
    // Neither copy is made, although one alone would have fitted.
    EXPECT_EQ(full.s.document.frames.size(), 3u);
    ASSERT_TRUE(full.s.notice);
    EXPECT_EQ(full.s.notice->kind, core::NoticeKind::TooManyCells);
    EXPECT_EQ(full.s.notice->cells, 2u * 5 * 3 * 2);
    EXPECT_EQ(full.s.notice->limit, full.s.cell_limit);
    EXPECT_TRUE(full.state.selection) << "a refusal keeps the picks";
}

TEST(AnimationActions, ActionsCommitAPendingRename) {
    Timeline t({{"ABC"}, 0});
    // The action is a plain frame step that has nothing to do with layers, yet it has to write the
    // waiting name first.
    t.state.rename = LayerRename{"L0", "Sky", 0, 1, true};
    run_timeline_action(t.s, t.state, Action::NextFrame, 0);
    EXPECT_FALSE(t.state.rename);
    EXPECT_EQ(t.s.document.layers[0].name, "Sky");
}

TEST(AnimationActions, TheActionRunnerHandsThemOverAndStopsAtADisabledOne) {
    App app = new_app();
    app.timeline.playing = PlayClock{};
    run_action(app, Action::MoveFrameLeft);  // the only frame: swallowed
    EXPECT_TRUE(app.timeline.playing) << "not passed on to the general runner, which stops playback";
    run_action(app, Action::NewFrame);
    EXPECT_EQ(app.editor.session.document.frames.size(), 2u);
    EXPECT_EQ(app.editor.session.current_frame, 1u);
    // Adding a frame stopped playback, so it is started again to make the next check mean
    // something.
    app.timeline.playing = PlayClock{};
    run_action(app, Action::LayerBelow);  // not the timeline's
    // The stop shows that the action went on to the general runner.
    EXPECT_FALSE(app.timeline.playing);
}

TEST(UnfoldedTracks, FollowTheirLayersThroughLayerOperations) {
    using core::Op;
    using core::Structure;
    // Insertion and removal are one operation: with a layer it inserts at the index, with none it
    // removes.
    const auto insert = [](std::uint64_t at) { return Op{Structure{core::InsertLayer{at, core::Layer{}, {}}}}; };
    const auto remove = [](std::uint64_t at) { return Op{Structure{core::InsertLayer{at, std::nullopt, {}}}}; };
    const auto move = [](std::uint64_t a, std::uint64_t b) { return Op{Structure{core::MoveLayer{a, b}}}; };
    // Each entry names the old index of the layer that takes that place in the new order; a layer
    // that is not listed is gone.
    const auto arrange = [](std::vector<std::uint64_t> order) {
        core::RearrangeLayers op;
        for (const std::uint64_t source : order) op.pairs.push_back({source, 0});
        return Op{Structure{op}};
    };
    // Moving 1 to 4 shifts the layers between down by one, so 3 becomes 2 and 5 stays. In the
    // rearranged order old 5 comes first and old 3 third, while old 1 is missing, which leaves 0
    // and 2.
    const struct {
        const char* name;
        Op op;
        std::set<std::uint64_t> after;
    } cases[] = {
        {"insert", insert(2), {1, 4, 6}},
        {"remove one of them", remove(3), {1, 4}},
        {"remove another", remove(2), {1, 2, 4}},
        {"move up", move(1, 4), {2, 4, 5}},
        {"move down", move(5, 0), {0, 2, 4}},
        {"rearrange, dropping one", arrange({5, 4, 3, 2, 0}), {0, 2}},
        {"other operations", duration_op(0, 5), {1, 3, 5}},
    };
    for (const auto& c : cases) {
        // A new set for each row, because the function edits it in place.
        std::set<std::uint64_t> tracks{1, 3, 5};
        renumber_unfolded_tracks(tracks, c.op);
        EXPECT_EQ(tracks, c.after) << c.name;
    }
}

TEST(UnfoldedTracks, LayerEditsRenumberThem) {
    Timeline t({{"A", "B", "C"}});
    t.state.unfolded_tracks = {0, 1, 2};
    layer_edit(t.s, t.state, LayerEditCode::AddLayer);  // at 1, above layer 0
    // The new layer at 1 starts folded, and the old 1 and 2 move up to 2 and 3.
    EXPECT_EQ(t.state.unfolded_tracks, (std::set<std::uint64_t>{0, 2, 3}));
    t.s.current_layer = 2;
    layer_edit(t.s, t.state, LayerEditCode::DeleteLayer);
    // Deleting layer 2 drops its own entry and brings 3 down to 2.
    EXPECT_EQ(t.state.unfolded_tracks, (std::set<std::uint64_t>{0, 2}));
    EXPECT_FALSE(t.state.playing);
}

}  // namespace
}  // namespace quillmere::app
