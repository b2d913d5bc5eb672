// The layer buttons in the sheet's corner and the layer, frame and block
// menus: which entries the drawing's rules allow, and the Session edits the
// chosen ones make.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/layer_buttons.hpp"
#include "quillmere_app/animation/menus.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::app {
namespace {

using text::TimelineTextKind;
using core::fixtures::doc_from_blocks;

// Each string is one layer, index 0 first, named L0, L1 and so on. "AAB" is three frames in which
// the first two share cel 0 and the last shows cel 1.
core::Session session_of(std::vector<std::string> layers) { return core::new_session(doc_from_blocks(std::move(layers))); }

// Layers 0 and 1 become the members of group 2.
void group_first_two(core::Document& d, core::LayerKind kind = core::LayerKind::OpenGroup) {
    // The document needs at least three entries, as index 2 is used without a check. Being a
    // member is only a matter of order and depth: the entries just before the group with a greater
    // depth belong to it.
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = kind;
}

// ---- Layer buttons ---------------------------------------------------------

TEST(LayerButtons, DeleteTellsWhyItCannotRun) {
    struct Case {
        const char* what;
        std::uint64_t current;
        bool group;
        std::uint64_t locked;  // index of the locked entry, 9 for none
        std::optional<TimelineTextKind> reason;
    };
    // Deleting a group takes its members along, so the group at index 2 would leave no layer at
    // all. A lock counts whether it is on the layer itself or on the group around it.
    const Case cases[] = {
        {"a group holding every other layer", 2, true, 9, TimelineTextKind::KeepsOneLayer},
        {"a locked layer in an unlocked group", 1, true, 1, TimelineTextKind::LayerIsLocked},
        {"an unlocked layer in a locked group", 0, true, 2, TimelineTextKind::LayerIsLocked},
        {"a free layer", 1, false, 9, std::nullopt},
        {"the top layer of three", 2, false, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Session s = session_of({"A", "B", "C"});
        if (c.group) group_first_two(s.document);
        // The value 9 is past the three layers, so it fails this test and nothing is locked.
        if (c.locked < 3) s.document.layers[c.locked].locked = true;
        s.current_layer = c.current;
        EXPECT_EQ(delete_layer_reason(s.document, c.current), c.reason);
        // The buttons come in a fixed order: index 0 adds, 1 deletes and 2 moves up.
        const std::array<LayerButton, 4> row = layer_button_row(s, TimelineState{});
        EXPECT_EQ(row[1].enabled, !c.reason);
        // A greyed delete button explains itself in its hint, and an enabled one shows the
        // action's ordinary hint. The button and delete_layer_reason must therefore agree in every
        // case.
        const std::string hint = c.reason ? text::timeline_text(*c.reason, text::Language::English).into_string()
                                          : action_hint(Action::DeleteLayer);
        EXPECT_EQ(row[1].hint, hint);
    }
    core::Session single = session_of({"A"});
    EXPECT_EQ(delete_layer_reason(single.document, 0), TimelineTextKind::KeepsOneLayer);
    // The other buttons keep their own hints when greyed.
    const std::array<LayerButton, 4> row = layer_button_row(single, TimelineState{});
    EXPECT_TRUE(row[0].enabled);
    // The only layer is also the top one, so it cannot move up. Its hint stays that of the action
    // and gives no reason.
    EXPECT_FALSE(row[2].enabled);
    EXPECT_EQ(row[2].hint, action_hint(Action::MoveLayerUp));
}

TEST(LayerButtons, AnimateFoldsTheFramesAndStopsPlayback) {
    TimelineState state;
    state.animate = true;
    state.playing = PlayClock{1, 0};
    // The second argument is the value the button was drawn with. The toggle flips the state only
    // while it still holds that value, so here true becomes false.
    toggle_animate(state, true);
    EXPECT_FALSE(state.animate);
    EXPECT_TRUE(state.animate_toggled);
    EXPECT_FALSE(state.playing);

    // The flag records that a change was made, so it is cleared before each further call to see
    // whether that call sets it.
    state.animate_toggled = false;
    toggle_animate(state, false);
    EXPECT_TRUE(state.animate);
    EXPECT_TRUE(state.animate_toggled);
    EXPECT_FALSE(state.playing);  // showing the frames does not start playback

    // A value already changed this frame by someone else is left alone.
    state.animate_toggled = false;
    toggle_animate(state, false);
    EXPECT_TRUE(state.animate);
    EXPECT_FALSE(state.animate_toggled);
}

TEST(LayerButtons, ClickedButtonsRunTheirActions) {
    testing::HeadlessUi ui;
    core::Session s = session_of({"A", "B"});
    TimelineState state;
    // Both values are filled in during a pass, before layer_buttons moves the cursor, and give the
    // place of the row on screen.
    ImVec2 start{};
    float height = 0;
    auto pass = [&] {
        ui.frame([&] {
            // Zero padding puts the first item at the child's corner. The style is popped right
            // after BeginChild, which has read it by then, so that it does not reach windows
            // opened inside.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::BeginChild("corner", ImVec2(250, 40));
            ImGui::PopStyleVar();
            start = ImGui::GetCursorScreenPos();
            height = std::max(ImGui::GetContentRegionAvail().y, layer_button_side);
            layer_buttons(s, state);
            ImGui::EndChild();
        });
        return false;
    };
    // This pass only measures. Without it start and height would still be zero and the click
    // positions below would be wrong.
    pass();
    // The label, then 2 + 6 + 2 points, then the buttons 2 points apart.
    const float first = start.x + ImGui::CalcTextSize("Layers").x + 2 * layer_buttons_gap + layers_label_space;
    auto centre_of = [&](std::size_t i) {
        // Each button begins one side plus one gap after the last, and half a side more gives its
        // centre: button 2 is at first + 2 * (side + gap) + side / 2.
        return first + i * (layer_button_side + layer_buttons_gap) + layer_button_side / 2;
    };
    const float y = start.y + height / 2;
    // The clicks build on each other. Adding puts a layer above the current one, so layer 1
    // becomes current; moving up makes it 2; deleting it brings the count back to two. Each click
    // is one undo step.
    testing::click_at(ui, centre_of(0), y, pass);  // add
    EXPECT_EQ(s.document.layers.size(), 3u);
    EXPECT_EQ(s.current_layer, 1u);
    testing::click_at(ui, centre_of(2), y, pass);  // up
    EXPECT_EQ(s.current_layer, 2u);
    testing::click_at(ui, centre_of(1), y, pass);  // delete
    EXPECT_EQ(s.document.layers.size(), 2u);
    EXPECT_EQ(s.undo.size(), 3u);
}

// ---- Layer menu ------------------------------------------------------------

std::array<bool, 8> enabled_of(const core::Session& s) {
    std::array<bool, 8> out{};
    const auto entries = layer_menu_entries(s);
    for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].enabled;
    return out;
}

TEST(LayerMenu, EntriesFollowTheLayerRules) {
    using E = std::array<bool, 8>;  // add, delete, up, down, rename, merge, group, ungroup
    {
        // The only layer cannot be deleted or moved, and with a single frame there are no
        // neighbours to merge. Adding, renaming and grouping are still possible.
        core::Session s = session_of({"A"});
        EXPECT_EQ(enabled_of(s), (E{true, false, false, false, true, false, true, false}));
    }
    {
        core::Session s = session_of({"A", "B", "C"});
        s.current_layer = 2;  // the top entry
        EXPECT_EQ(enabled_of(s), (E{true, true, false, true, true, false, true, false}));
        s.current_layer = 0;  // its subtree begins at 0
        EXPECT_EQ(enabled_of(s), (E{true, true, true, false, true, false, true, false}));
    }
    {
        // The group's subtree runs from index 0 to 2, so it has no room to move either way and
        // deleting it would leave nothing. Only a group can be ungrouped.
        core::Session s = session_of({"A", "B", "C"});
        group_first_two(s.document);
        s.current_layer = 2;  // the group is every layer
        EXPECT_EQ(enabled_of(s), (E{true, false, false, false, true, false, true, true}));
        // The lock is on the group, yet it also greys the entries of the member at index 1. Adding
        // and renaming stay available.
        s.document.layers[2].locked = true;
        s.current_layer = 1;  // inside a locked group
        EXPECT_EQ(enabled_of(s), (E{true, false, false, false, true, false, false, false}));
    }
    {
        core::Session s = session_of({"A"});
        // Grouping puts a layer one level deeper, and at depth 8 the entry for it, index 6, is
        // off.
        s.document.layers[0].depth = 8;
        EXPECT_FALSE(layer_menu_entries(s)[6].enabled);
    }
    const auto entries = layer_menu_entries(session_of({"A"}));
    const TimelineTextKind texts[] = {TimelineTextKind::AddLayer,    TimelineTextKind::DeleteLayer,
                                      TimelineTextKind::MoveLayerUp, TimelineTextKind::MoveLayerDown,
                                      TimelineTextKind::RenameLayer, TimelineTextKind::MergeIdenticalFrames,
                                      TimelineTextKind::GroupLayer,  TimelineTextKind::Ungroup};
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].text, texts[i]);
    // Rename is the entry without a code. Choosing it opens state.rename, while the new name is
    // committed later.
    EXPECT_FALSE(entries[4].code);
}

TEST(LayerMenu, MergeNeedsEqualNeighboursThatAreDrawn) {
    core::Session s = session_of({"ABC"});
    EXPECT_FALSE(has_identical_neighbours(s.document, 0));
    // The two frames still have separate cels, and only their contents are equal, so the
    // comparison looks at what is drawn and not at which cel is used.
    s.document.cels[1] = s.document.cels[0];  // B draws what A draws
    EXPECT_TRUE(has_identical_neighbours(s.document, 0));
    EXPECT_TRUE(layer_menu_entries(s)[5].enabled);

    core::Session empty = session_of({"AB"});
    // Both frames are equal here too, but empty. Equal empty neighbours are no reason to offer a
    // merge.
    empty.document.cels[0] = core::new_grid(3, 2);
    empty.document.cels[1] = core::new_grid(3, 2);
    EXPECT_FALSE(has_identical_neighbours(empty.document, 0));
}

TEST(LayerMenu, ChosenEntriesEditTheCurrentLayer) {
    core::Session s = session_of({"A", "B"});
    TimelineState state;
    s.current_layer = 0;
    state.playing = PlayClock{0, 0};
    // The entries are built afresh for each call because they depend on the current layer, which
    // this move changes. L0 goes from index 0 to 1.
    run_layer_menu_entry(s, state, layer_menu_entries(s)[2]);  // up
    EXPECT_EQ(s.document.layers[1].name, "L0");
    EXPECT_FALSE(state.playing);

    run_layer_menu_entry(s, state, layer_menu_entries(s)[4]);  // rename
    ASSERT_TRUE(state.rename);
    // The current layer followed the move, so the rename is for index 1 and keeps L0 as the old
    // name.
    EXPECT_EQ(state.rename->layer, s.current_layer);
    EXPECT_EQ(state.rename->old_name, s.document.layers[s.current_layer].name);

    // A greyed entry does nothing.
    const std::size_t steps = s.undo.size();
    // With two unlocked layers the delete entry is enabled, so it is switched off by hand. This
    // shows that run_layer_menu_entry checks the flag itself and does not rely on the menu to
    // block the click.
    LayerMenuEntry greyed = layer_menu_entries(s)[1];
    greyed.enabled = false;
    run_layer_menu_entry(s, state, greyed);
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_EQ(s.document.layers.size(), 2u);
}

// ---- Frame menu ------------------------------------------------------------

TEST(FrameMenu, EntriesFollowThePickedFrames) {
    using E = std::array<bool, 5>;  // add, duplicate, delete, left, right
    auto enabled = [](std::vector<std::uint64_t> picked, std::uint64_t frames) {
        E out{};
        const auto entries = frame_menu_entries(picked, frames);
        for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].enabled;
        return out;
    };
    // A drawing keeps at least one frame, so delete is off whenever the picked frames are all
    // there are. With one frame, or with 0 to 2 of three, there is nowhere to move either.
    EXPECT_EQ(enabled({0}, 1), (E{true, true, false, false, false}));
    EXPECT_EQ(enabled({0, 1, 2}, 3), (E{true, true, false, false, false}));
    // Frame 7 is the last of eight, so the set cannot go right. Frame 0 is not picked, so it can
    // go left. The next case is the reverse, with frame 0 picked and frame 7 free.
    EXPECT_EQ(enabled({2, 3, 7}, 8), (E{true, true, true, true, false}));
    EXPECT_EQ(enabled({0, 4}, 8), (E{true, true, true, false, true}));
}

TEST(FrameMenu, AddFollowsTheCurrentFrameAndDropsThePickedOnes) {
    core::Session s = session_of({"ABCD"});
    ASSERT_TRUE(core::set_current_frame(s, 1));
    TimelineState state;
    // Frames 1 and 2 are picked while frame 1 is current, so the two can be told apart: the new
    // frame lands at 2, right after the current one, and not after the last picked.
    set_picked_frames(state.selection, {1, 2}, 1, frame_change_count(s));
    state.playing = PlayClock{0, 0};
    run_frame_menu_entry(s, state, FrameMenuChoice::AddFrame);
    EXPECT_EQ(s.document.frames.size(), 5u);
    EXPECT_EQ(s.current_frame, 2u);
    EXPECT_FALSE(state.selection);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(s.undo.size(), 1u);

    // Past the cell limit nothing changes.
    s.cell_limit = 1;
    run_frame_menu_entry(s, state, FrameMenuChoice::AddFrame);
    EXPECT_EQ(s.document.frames.size(), 5u);
}

TEST(FrameMenu, EditsActOnThePickedFrames) {
    core::Session s = session_of({"ABCD"});
    ASSERT_TRUE(core::set_current_frame(s, 1));
    TimelineState state;
    set_picked_frames(state.selection, {1, 2}, 1, frame_change_count(s));
    // Moving B and C right puts D before them. The picked set has to follow to frames 2 and 3, or
    // the next two entries would act on the wrong frames.
    run_frame_menu_entry(s, state, FrameMenuChoice::MoveFrameRight);
    EXPECT_EQ(core::fixtures::layer_marks(s.document, 0), "ADBC");
    run_frame_menu_entry(s, state, FrameMenuChoice::DuplicateFrame);
    EXPECT_EQ(core::fixtures::layer_marks(s.document, 0), "ADBCBC");
    // Duplicating turned BC into BCBC. Deleting the picked pair leaves ADBC whether the originals
    // or the copies are picked.
    run_frame_menu_entry(s, state, FrameMenuChoice::DeleteFrame);
    EXPECT_EQ(core::fixtures::layer_marks(s.document, 0), "ADBC");
    EXPECT_EQ(s.undo.size(), 3u);
}

// ---- Block menu ------------------------------------------------------------

std::array<bool, 4> block_enabled(const core::Document& d, std::uint64_t layer, std::uint64_t frame) {
    std::array<bool, 4> out{};
    const auto entries = block_menu_entries(d, layer, frame);
    // ADD_FAILURE records the failure but does not stop the function, so the loop below tests
    // entries again before reading through it and the flags stay false.
    if (!entries) ADD_FAILURE() << "no entries";
    for (std::size_t i = 0; entries && i < entries->size(); ++i) out[i] = (*entries)[i].enabled;
    return out;
}

TEST(BlockMenu, EntriesFollowTheBlock) {
    using E = std::array<bool, 4>;  // split, unique, delete, extend
    core::Document d = doc_from_blocks({"AAAB"});
    EXPECT_EQ(block_enabled(d, 0, 0), (E{false, true, true, true}));  // first frame of a block
    EXPECT_EQ(block_enabled(d, 0, 1), (E{true, true, true, true}));
    EXPECT_EQ(block_enabled(d, 0, 3), (E{false, false, true, true}));  // one drawn frame

    // An empty block of one frame has nothing to clear, so delete goes off as well. The three
    // empty frames tested next keep it, because a longer block can still be split up.
    d.cels[1] = core::new_grid(3, 2);  // B empty
    EXPECT_EQ(block_enabled(d, 0, 3), (E{false, false, false, true}));
    d.cels[0] = core::new_grid(3, 2);  // three empty frames
    EXPECT_EQ(block_enabled(d, 0, 1), (E{true, true, true, true}));

    core::Document hidden = doc_from_blocks({"AAB"});
    hidden.layers[0].visible = false;
    EXPECT_EQ(block_enabled(hidden, 0, 1), (E{true, true, true, true}));

    core::Document locked = doc_from_blocks({"AAB", "CCC", "DDD"});
    locked.layers[0].locked = true;
    EXPECT_EQ(block_enabled(locked, 0, 1), (E{false, false, false, false}));
    // Layer 0 and 1 now sit in group 2. The lock is then moved from the member to the group, to
    // show that it reaches layer 1 from outside.
    group_first_two(locked);
    locked.layers[0].locked = false;
    locked.layers[2].locked = true;
    EXPECT_EQ(block_enabled(locked, 1, 1), (E{false, false, false, false}));
    locked.layers[2].locked = false;
    EXPECT_EQ(block_enabled(locked, 2, 1), (E{false, false, false, false}));  // a group

    // The document has one layer of four frames, so layer 5 and frame 9 do not exist. The result
    // is empty, rather than a list of greyed entries.
    EXPECT_FALSE(block_menu_entries(d, 5, 0));
    EXPECT_FALSE(block_menu_entries(d, 0, 9));
    core::Document short_table = doc_from_blocks({"AB"});
    // Dropping the last slot leaves frame 1 without a cel number although the frame itself exists.
    // The function must notice this and give no entries, not read past the end of the table.
    short_table.cel_slots.pop_back();
    EXPECT_FALSE(block_menu_entries(short_table, 0, 1));
}

TEST(BlockMenu, ChosenEntriesEditTheBlock) {
    core::Session s = session_of({"AAA"});
    TimelineState state;
    state.playing = PlayClock{0, 0};
    s.current_layer = 0;
    // The typed name has blanks around it and must come out as "Ink". The menu commits an open
    // rename before it edits the block.
    state.rename = LayerRename{"L0", " Ink ", 0, 1, true};
    run_block_menu_entry(s, state, 0, 1, BlockMenuChoice::SplitHere);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.rename);
    EXPECT_EQ(s.document.layers[0].name, "Ink");  // committed before the edit
    // A block is its first frame and its length. Splitting {0, 3} at frame 1 leaves {0, 1} and {1,
    // 2}.
    EXPECT_EQ(core::block_at(s.document, 0, 1), (core::Block{1, 2}));
    EXPECT_EQ(core::block_at(s.document, 0, 0), (core::Block{0, 1}));

    run_block_menu_entry(s, state, 0, 2, BlockMenuChoice::Extend);  // past the last frame: a new one
    EXPECT_EQ(s.document.frames.size(), 4u);
    // The block {1, 2} ended on the last frame, so extending it adds a fourth frame and gives {1,
    // 3}.
    EXPECT_EQ(core::block_at(s.document, 0, 3), (core::Block{1, 3}));

    // Extending again would need a fifth frame, which the limit refuses. Neither the frames nor
    // the undo steps may change.
    s.cell_limit = 1;
    const std::size_t steps = s.undo.size();
    run_block_menu_entry(s, state, 0, 3, BlockMenuChoice::Extend);
    EXPECT_EQ(s.document.frames.size(), 4u);
    EXPECT_EQ(s.undo.size(), steps);

    // Deleting a block empties its frames 1 to 3 but does not remove them from the document.
    run_block_menu_entry(s, state, 0, 2, BlockMenuChoice::DeleteBlock);
    for (std::uint64_t f = 1; f < 4; ++f) EXPECT_EQ(core::cel_at(s.document, 0, f)->filled(), 0u);
    // Frame 2 lies inside the block {1, 3}. Making it unique takes out just that frame as {2, 1},
    // even though it is empty.
    run_block_menu_entry(s, state, 0, 2, BlockMenuChoice::MakeUnique);
    EXPECT_EQ(core::block_at(s.document, 0, 2), (core::Block{2, 1}));
}

TEST(Menus, ClickedEntryRunsAndClosesThePopup) {
    testing::HeadlessUi ui;
    core::Session s = session_of({"AB"});
    TimelineState state;
    ImVec2 entry{};
    bool open = false;
    bool is_open = false;
    auto pass = [&] {
        ui.frame([&] {
            // Read at the start of the frame, this tells how the previous pass left the popup, so
            // a change shows up one pass later.
            is_open = ImGui::IsPopupOpen("frame-menu");
            if (open) {
                // Opening is done once and the flag cleared at once. Repeating it in each pass
                // would open the popup again after the click had closed it.
                ImGui::OpenPopup("frame-menu");
                open = false;
            }
            if (ImGui::BeginPopup("frame-menu")) {
                frame_menu(s, state);
                entry = ImGui::GetItemRectMin();  // the last entry: move right
                ImGui::EndPopup();
            }
        });
        return false;
    };
    open = true;
    pass();
    // The first pass opens the popup, and this one lets is_open see it and settles the position of
    // the last entry before the click.
    pass();
    EXPECT_TRUE(is_open);
    testing::click_at(ui, entry.x + 4, entry.y + 4, pass);
    // No frames are picked, so the menu acts on the current frame, 0. It moves right past B, and
    // the current frame goes with it to 1.
    EXPECT_EQ(core::fixtures::layer_marks(s.document, 0), "BA");
    EXPECT_EQ(s.current_frame, 1u);
    pass();
    EXPECT_FALSE(is_open);
}

}  // namespace
}  // namespace quillmere::app
