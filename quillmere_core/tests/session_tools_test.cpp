/*
 * Plays pointer gestures through tool_press, tool_drag and tool_release on small sessions and
 * checks the drawing, the selection, the running stroke and the undo history. The press decides
 * which tool runs and puts its state into s.interaction, the drags update it and the release
 * finishes it, so a test can stop in between and look at the stroke through stroke_of. picture and
 * selected turn the cel and the selection into rows of characters, so that an expected result can
 * be written as a small drawing. The cases cover drawing tools, refusals, the two mouse buttons,
 * moving a layer and the selection modes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixtures.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/shapes.hpp"
#include "quillmere_core/session/tools.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Has both a glyph and a background, so a cell that loses just its glyph shows as 'b' in picture
// and not as '.'.
constexpr Brush test_brush{true, 1, 3, 4};

Session tool_session(std::uint32_t width = 6, std::uint32_t height = 4) {
    Session s = small_session(width, height);
    s.brush = test_brush;
    return s;
}

// The current cel row by row: '#' a cell with a glyph, 'b' a background
// alone, '.' an empty cell.
std::vector<std::string> picture(const Session& s, std::uint64_t layer = 0) {
    // Without a cel at the current frame the result has no rows, so check for one before indexing
    // into it.
    const Grid* cel = cel_at(s.document, layer, s.current_frame);
    std::vector<std::string> rows;
    if (!cel) return rows;
    for (std::uint32_t y = 0; y < cel->height(); ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < cel->width(); ++x) {
            const Cell c = *grid_cell(*cel, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            // The glyph is tested first: a cell with both channels reads '#', and its background
            // does not show.
            row += c.has_glyph() ? '#' : c.has_background() ? 'b' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The selection as rows over the canvas: '#' selected.
std::vector<std::string> selected(const Session& s) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < s.document.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < s.document.width; ++x) {
            // No selection at all and a selection without a cell on the canvas both come out as
            // rows of dots.
            const bool in = s.selection && region_contains(*s.selection, static_cast<std::int32_t>(x),
                                                           static_cast<std::int32_t>(y));
            row += in ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Presses on the first cell, drags through the others and releases on the last, which is therefore
// both dragged to and released on. A single cell gives a press and a release without a drag. The
// list must not be empty, since front and back are read unchecked.
void gesture(Session& s, std::vector<CellPos> cells, std::uint8_t button = primary_button) {
    tool_press(s, button, cells.front().x, cells.front().y);
    for (std::size_t i = 1; i < cells.size(); ++i) tool_drag(s, cells[i].x, cells[i].y);
    tool_release(s, button, cells.back().x, cells.back().y);
}

// Null when nothing runs or when the interaction is of another kind, such as a ReferenceDrag. The
// pointer leads into the session, so fetch it again after a call that may replace or end the
// interaction.
const ToolStroke* stroke_of(const Session& s) {
    return s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
}

// A font whose '.' has one ink pixel and '#' four, for the gradient ramp.
Session ramp_session(std::uint32_t width, std::uint32_t height) {
    FontHandle font = *new_font(2, 2);
    // ADD_FAILURE and not an ASSERT macro, because those return without a value and this function
    // has to return a session.
    if (!insert_font_glyph(font, 1, U'.', Bitmap{1, 0, 0, 0})) ADD_FAILURE();
    if (!insert_font_glyph(font, 2, U'#', Bitmap{1, 1, 1, 1})) ADD_FAILURE();
    Session s = new_session(*new_document(width, height, font));
    s.brush = Brush{true, 2, 3, std::nullopt};
    s.gradient_ramp = ".#";
    s.dither = 0;
    return s;
}

// Unwraps the result unchecked, so it is just for rectangles that rect_region accepts.
Region rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) { return *rect_region(x, y, w, h); }

// Every drawing tool: what the gesture leaves, one undo step, and undo
// restores the drawing.
TEST(ToolGesture, EachDrawingToolIsOneUndoStep) {
    struct Case {
        const char* name;
        Tool tool;
        std::vector<CellPos> cells;
        std::vector<std::string> after;
    };
    // The pencil joins the cells it is dragged through: from 1,1 to 3,1 it fills 2,1 as well. The
    // rectangle runs from the press to the last cell, so its stop at 2,2 leaves no trace in the
    // result.
    const std::vector<Case> cases{
        {"pencil", Tool::Pencil, {{1, 1}, {3, 1}, {3, 2}}, {"......", ".###..", "...#..", "......"}},
        {"rectangle", Tool::Rectangle, {{0, 0}, {2, 2}, {3, 2}}, {"####..", "#..#..", "####..", "......"}},
        {"ellipse", Tool::Ellipse, {{0, 0}, {4, 2}}, {".###.", "#...#", ".###."}},
        {"fill", Tool::Fill, {{0, 0}, {5, 3}}, {"######", "######", "######", "######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected picture also sets the canvas size: the ellipse case runs on 5 x 3 cells,
        // the others on 6 x 4.
        Session s = tool_session(static_cast<std::uint32_t>(c.after[0].size()),
                                 static_cast<std::uint32_t>(c.after.size()));
        const Document before = s.document;
        s.tool = c.tool;
        gesture(s, c.cells);
        EXPECT_EQ(picture(s), c.after);
        EXPECT_FALSE(s.interaction);
        // The release has to close the undo record along with the stroke; the single step below is
        // that record.
        EXPECT_FALSE(s.open_record);
        EXPECT_EQ(s.undo.size(), 1U);
        undo_step(s);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(ToolGesture, ShapesWriteNothingBeforeTheRelease) {
    Session s = tool_session();
    s.tool = Tool::Rectangle;
    tool_press(s, primary_button, 0, 0);
    tool_drag(s, 2, 1);
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);
    // From 0,0 to 2,1 is 3 x 2 cells, and at two rows high each of them lies on the outline.
    EXPECT_EQ(shape_preview_cells(s).size(), 6U);
    EXPECT_FALSE(s.open_record);
    // Abandoned by a second press of the same button: nothing is drawn.
    tool_press(s, primary_button, 4, 3);
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);
    EXPECT_TRUE(s.undo.empty());
    // The second press does not just cancel: it starts a fresh stroke from its own cell.
    EXPECT_EQ(stroke_of(s)->press, (CellPos{4, 3}));
}

TEST(ToolGesture, AbandonedPencilStrokeKeepsItsCells) {
    Session s = tool_session();
    // No tool is chosen here, since the session starts with the pencil. Unlike a shape it writes
    // while it is dragged, so the cells 0 to 2 are already in the drawing when the next press
    // comes.
    tool_press(s, primary_button, 0, 0);
    tool_drag(s, 2, 0);
    tool_press(s, primary_button, 0, 3);
    // The abandoned stroke is closed as a step by the second press, before that new stroke is
    // finished; its release then adds the second step.
    EXPECT_EQ(s.undo.size(), 1U);
    tool_release(s, primary_button, 0, 3);
    EXPECT_EQ(s.undo.size(), 2U);
    EXPECT_EQ(picture(s), (std::vector<std::string>{"###...", "......", "......", "#....."}));
}

TEST(ToolGesture, BoxDrawsBoxCharacters) {
    // The glyph ids follow the order of the characters: 1 and 2 are the straight lines, 3 and 4
    // the top corners, 5 and 6 the bottom corners.
    FontHandle font = char_font(2, 2, {U'─', U'│', U'┌', U'┐', U'└', U'┘'});
    Session s = new_session(*new_document(4, 3, font));
    s.brush = test_brush;
    s.tool = Tool::Rectangle;
    s.box_shape = true;
    s.box_style = BoxStyle::Single;
    gesture(s, {{0, 0}, {3, 2}});
    // Expected ids by row; 0 stands for a cell that must stay without a glyph, here the inside of
    // the box.
    const std::vector<std::vector<GlyphId>> glyphs{{3, 1, 1, 4}, {2, 0, 0, 2}, {5, 1, 1, 6}};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            const GlyphId want = glyphs[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const auto glyph = cell_at(s, 0, 0, x, y)->glyph();
            if (want == 0) {
                EXPECT_FALSE(glyph) << x << ", " << y;
            } else {
                ASSERT_TRUE(glyph) << x << ", " << y;
                EXPECT_EQ(glyph->id, want) << x << ", " << y;
                EXPECT_EQ(glyph->color, test_brush.glyph_colour);
            }
        }
    }
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(ToolGesture, EraserRemovesTheWrittenChannels) {
    Session s = tool_session();
    s.tool = Tool::Fill;
    // One click on the empty canvas fills all of it with glyph and background, which gives the
    // eraser both channels to work on.
    gesture(s, {{0, 0}});
    const Document painted = s.document;
    s.tool = Tool::Eraser;
    s.write_background = false;
    gesture(s, {{0, 0}, {2, 0}});
    // With the background channel off just the glyphs of columns 0 to 2 go, and what remains there
    // is the background.
    EXPECT_EQ(picture(s)[0], "bbb###");
    EXPECT_EQ(picture(s)[1], "######");
    EXPECT_EQ(s.undo.size(), 2U);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, painted));

    // The colour alone erases nothing and says so.
    s.write_glyph = false;
    // After the undo the drawing is painted again, so an unchanged document shows that these cells
    // were passed over and not that they were empty.
    gesture(s, {{0, 1}, {5, 1}});
    EXPECT_TRUE(same_document(s.document, painted));
    EXPECT_TRUE(erase_notice_shown(s));
}

TEST(ToolGesture, GradientShadesTheRegionAtTheRelease) {
    Session s = ramp_session(4, 1);
    s.tool = Tool::Gradient;
    tool_press(s, primary_button, 0, 0);
    tool_drag(s, 3, 0);
    // Like the shapes, the gradient writes nothing until the release.
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);
    tool_release(s, primary_button, 3, 0);
    // The drag spans all four columns, so the two steps of the ramp take two cells each: the light
    // glyph 1 first, then the dark glyph 2.
    const std::vector<GlyphId> want{1, 1, 2, 2};
    for (std::int32_t x = 0; x < 4; ++x) {
        ASSERT_TRUE(cell_at(s, 0, 0, x, 0)->glyph());
        EXPECT_EQ(cell_at(s, 0, 0, x, 0)->glyph()->id, want[static_cast<std::size_t>(x)]);
    }
    EXPECT_EQ(s.undo.size(), 1U);
    undo_step(s);
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);

    // Within the selection only; on a locked layer nothing at all.
    set_selection(s, rect(1, 0, 2, 1));
    gesture(s, {{1, 0}, {2, 0}});
    // The drag covers the same two columns as the selection, and columns 0 and 3 stay empty.
    EXPECT_EQ(picture(s)[0], ".##.");
    Session locked = ramp_session(4, 1);
    locked.tool = Tool::Gradient;
    locked.document.layers[0].locked = true;
    gesture(locked, {{0, 0}, {3, 0}});
    EXPECT_EQ(cel_at(locked.document, 0, 0)->filled(), 0U);
    EXPECT_TRUE(locked.undo.empty());
}

TEST(ToolGesture, GradientRegionsFollowTheMirror) {
    Session s = ramp_session(6, 1);
    s.tool = Tool::Gradient;
    s.document.mirror_x = 6;  // between columns 2 and 3
    set_selection(s, rect(0, 0, 2, 1));
    tool_press(s, primary_button, 0, 0);
    const ToolStroke* stroke = stroke_of(s);
    ASSERT_TRUE(stroke && stroke->gradient_regions);
    ASSERT_TRUE(stroke->gradient_regions->by_copy[1]);
    // With the axis between columns 2 and 3, column x mirrors to 5 - x: columns 0 and 1 land on 5
    // and 4.
    EXPECT_EQ(*stroke->gradient_regions->by_copy[1], rect(4, 0, 2, 1));
    // The bounds run over both copies and the gap between them, so they are wider than what is
    // shaded: columns 2 and 3 stay empty below.
    EXPECT_EQ(stroke->gradient_regions->bounds, rect(0, 0, 6, 1));
    tool_release(s, primary_button, 1, 0);
    EXPECT_EQ(picture(s)[0], "##..##");
}

TEST(ToolGesture, PickerTakesTheCellIntoTheBrush) {
    Session s = tool_session();
    apply_ok(s, cells_op(0, 0, {{2, 1, Cell(CellGlyph{7, 5}, std::nullopt)}}));
    s.tool = Tool::Picker;
    gesture(s, {{2, 1}});
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 7U);
    EXPECT_EQ(s.brush.glyph_colour, 5U);
    // The missing background is picked up too: it replaces the 4 that the brush had before.
    EXPECT_FALSE(s.brush.background);
    EXPECT_EQ(s.undo.size(), 1U);  // the setup edit only
}

TEST(ToolGesture, PressAndReleaseOnOneCell) {
    struct Case {
        Tool tool;
        std::string row;
    };
    // A shape whose two corners are the same cell still draws that one cell and counts as a step.
    for (const Case& c :
         {Case{Tool::Pencil, ".#...."}, Case{Tool::Rectangle, ".#...."}, Case{Tool::Ellipse, ".#...."}}) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        Session s = tool_session();
        s.tool = c.tool;
        tool_press(s, primary_button, 1, 0);
        tool_release(s, primary_button, 1, 0);
        EXPECT_EQ(picture(s)[0], c.row);
        EXPECT_EQ(s.undo.size(), 1U);
    }
}

TEST(ToolGesture, CellsAreClampedAndShapesCutAtTheCanvas) {
    Session s = tool_session();
    s.tool = Tool::Rectangle;
    s.shape_filled = true;
    tool_press(s, primary_button, 5000, -7000);
    // Each coordinate is held to the range -4096 to 4096, before the stroke stores it.
    EXPECT_EQ(stroke_of(s)->press, (CellPos{4096, -4096}));
    tool_release(s, primary_button, 4, 2);
    // The rectangle reaches from 4096,-4096 to 4,2; on the canvas that leaves columns 4 and 5 of
    // rows 0 to 2.
    EXPECT_EQ(picture(s), (std::vector<std::string>{"....##", "....##", "....##", "......"}));
}

TEST(ToolGesture, ShiftLineLocksTheAxisAndStartsAtTheLastPoint) {
    Session s = tool_session(24, 32);
    s.line_modifier = true;
    // The first move goes 2 across and 1 down, so the stroke locks to its row. The later cell
    // 20,30 is then taken as 20,10.
    gesture(s, {{10, 10}, {12, 11}, {20, 30}});
    const std::vector<std::string> rows = picture(s);
    // Columns 10 to 20 are 11 cells, which leaves three empty ones up to the width of 24.
    EXPECT_EQ(rows[10], std::string(10, '.') + std::string(11, '#') + "...");
    // The last point is the one drawn after the lock, not the pointer's cell; the next line would
    // start from it.
    EXPECT_EQ(s.last_point, (CellPos{20, 10}));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        if (y != 10) {
            EXPECT_EQ(rows[y], std::string(24, '.')) << y;
        }
    }

    Session line = tool_session(10, 8);
    line.last_point = CellPos{3, 3};
    line.line_modifier = true;
    tool_press(line, primary_button, 8, 5);
    // The press alone already draws the whole line from the last point, both ends included.
    EXPECT_EQ(cel_at(line.document, 0, 0)->filled(), line_cells(3, 3, 8, 5).size());
    EXPECT_EQ(stroke_of(line)->start_point, (CellPos{3, 3}));
    tool_drag(line, 8, 7);  // decides down: stays in column 8
    tool_drag(line, 9, 7);
    tool_release(line, primary_button, 9, 7);
    // The lock on column 8 holds for the release as well: 9,7 is taken as 8,7.
    EXPECT_EQ(line.last_point, (CellPos{8, 7}));
}

TEST(ToolRefusal, LockedHiddenAndGroupLayers) {
    // A locked layer, a layer in a locked group and a group take no cells and
    // leave no undo step; a hidden layer is drawn on like any other.
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::uint64_t current;
        bool lock_layer;
        bool lock_group;
        bool hide;
        bool writes;
    };
    const std::vector<Case> cases{
        {"locked layer", {{0, false}}, 0, true, false, false, false},
        {"in a locked group", {{1, false}, {0, true}}, 0, false, true, false, false},
        {"a group", {{1, false}, {0, true}}, 1, false, false, false, false},
        {"hidden layer", {{0, false}}, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        for (const Tool tool : {Tool::Pencil, Tool::Eraser, Tool::Rectangle, Tool::Ellipse, Tool::Fill}) {
            SCOPED_TRACE(std::string(c.name) + " tool " + std::to_string(static_cast<int>(tool)));
            Session s = new_session(layered_document(6, 4, test_font(), c.entries));
            s.brush = test_brush;
            s.current_layer = c.current;
            // In the cases with a group, the group is the last layer. With a single layer this
            // writes to that same layer, so it has to come before the line that may lock it.
            s.document.layers.back().locked = c.lock_group;
            if (c.lock_layer) s.document.layers[0].locked = true;
            s.document.layers[c.current].visible = !c.hide;
            if (tool == Tool::Eraser) {
                // Gives the eraser something to remove; on an empty hidden layer it would change
                // nothing and the case that expects a write would fail.
                put(s.document, c.current, 0, 1, 1, glyph_cell(1, 3));
            }
            const Document before = s.document;
            s.tool = tool;
            gesture(s, {{1, 1}, {2, 2}});
            // The two must differ: the document is the same exactly when the case writes nothing.
            EXPECT_NE(same_document(s.document, before), c.writes);
            EXPECT_EQ(s.undo.size(), c.writes ? 1U : 0U);
            // These tools refuse without a notice, unlike typing and the move-layer tool, which
            // report the locked layer.
            EXPECT_FALSE(shown_notice(s));
        }
    }
}

TEST(ToolRefusal, ScaledOrTurnedLayerNeedsStraightCells) {
    struct Case {
        const char* name;
        std::int32_t scale;
        std::int32_t rotation;
        bool refused;
    };
    const std::vector<Case> cases{
        {"straight", 100, 0, false},
        {"turned a full turn", 100, 360, false},
        {"turned a quarter", 100, 90, true},
        {"scaled", 50, 0, true},
    };
    for (const Case& c : cases) {
        for (const Tool tool : {Tool::Rectangle, Tool::Ellipse, Tool::Gradient, Tool::Select, Tool::Text}) {
            SCOPED_TRACE(std::string(c.name) + " tool " + std::to_string(static_cast<int>(tool)));
            Session s = tool_session();
            s.document.layers[0].settings.scale.static_value = c.scale;
            // A rotation of 360 leaves the cells straight and is accepted like 0, so the check
            // cannot be a plain comparison with zero.
            s.document.layers[0].settings.rotation.static_value = c.rotation;
            s.tool = tool;
            tool_press(s, primary_button, 1, 1);
            // A refused press starts no stroke at all, so there is nothing for a later drag or
            // release to act on.
            EXPECT_EQ(stroke_of(s) == nullptr, c.refused);
            const auto notice = shown_notice(s);
            EXPECT_EQ(notice.has_value(), c.refused);
            if (notice) {
                EXPECT_EQ(notice->kind, text::ErrorMessageKind::PosedLayer);
            }
        }
    }
    // The pencil keeps working on a turned layer.
    Session s = tool_session();
    s.document.layers[0].settings.rotation.static_value = 90;
    gesture(s, {{2, 1}});
    EXPECT_FALSE(shown_notice(s));
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(ToolButtons, RightClickToolAndTheOtherButton) {
    Session s = tool_session();
    s.right_click_tool = Tool::Rectangle;
    s.typing.active = 1;
    tool_press(s, secondary_button, 0, 0);
    ASSERT_TRUE(stroke_of(s));
    EXPECT_EQ(stroke_of(s)->tool, Tool::Rectangle);
    // A press with another tool ends typing, here with the tool that sits on the secondary button.
    EXPECT_EQ(s.typing.active, 0U);
    // The primary button is ignored while the secondary stroke runs, press
    // and release alike.
    tool_press(s, primary_button, 3, 3);
    tool_release(s, primary_button, 3, 3);
    EXPECT_EQ(stroke_of(s)->press, (CellPos{0, 0}));
    tool_release(s, secondary_button, 1, 1);
    // From 0,0 to 1,1 the outline has no inside, so all four cells are drawn. The ignored release
    // at 3,3 did not end the stroke early.
    EXPECT_EQ(picture(s)[0], "##....");
    EXPECT_EQ(picture(s)[1], "##....");

    // No other button presses anything.
    Session third = tool_session();
    tool_press(third, 2, 0, 0);
    EXPECT_FALSE(third.interaction);

    // Only the first seven tools may sit on the secondary button.
    Session select = tool_session();
    select.right_click_tool = Tool::Select;
    tool_press(select, secondary_button, 0, 0);
    EXPECT_FALSE(select.interaction);

    // With a floating paste the secondary button does nothing at all; the
    // pencil on the primary drops the paste first.
    Session floating = tool_session();
    floating.floating = FloatingPaste{};
    // Kept to show that the ignored press leaves even the revision alone, not just the paste and
    // the interaction.
    const std::uint64_t revision = floating.revision;
    tool_press(floating, secondary_button, 0, 0);
    EXPECT_FALSE(floating.interaction);
    EXPECT_TRUE(floating.floating);
    EXPECT_EQ(floating.revision, revision);
    tool_press(floating, primary_button, 0, 0);
    EXPECT_FALSE(floating.floating);
    EXPECT_EQ(picture(floating)[0], "#.....");
}

TEST(ToolGesture, PressEndsDragsAndCommitsThePaletteEdit) {
    Session s = tool_session();
    s.document.palette[2] = Rgb{1, 2, 3};
    s.pending_palette_edit = PendingPaletteEdit{2, Rgb{0, 0, 0}};
    // Any running interaction but the reference drag would do; the press has to replace it with
    // its own stroke.
    s.interaction = LayerSettingDrag{};
    s.text_notice = NothingToPaste{};
    tool_press(s, primary_button, 0, 0);
    EXPECT_FALSE(s.pending_palette_edit);
    EXPECT_FALSE(s.text_notice);
    // The pending edit becomes a step at the press, ahead of the stroke, so that undo takes back
    // the stroke first and the colour after it. The setting drag adds no step here.
    EXPECT_EQ(s.undo.size(), 1U);  // the palette edit
    tool_release(s, primary_button, 0, 0);
    EXPECT_EQ(s.undo.size(), 2U);
}

TEST(ToolGesture, TextToolPlacesTheCursorOrTheBigTextPoint) {
    Session s = tool_session();
    s.tool = Tool::Text;
    gesture(s, {{2, 1}});
    EXPECT_EQ(s.typing.active, 1U);
    EXPECT_EQ(s.typing.column, 2);
    EXPECT_EQ(s.typing.row, 1);
    EXPECT_EQ(s.typing.line_start, 2);
    // Column 9 lies outside the 6-wide canvas, so the click takes away the cursor placed before
    // instead of leaving it.
    gesture(s, {{9, 1}});
    EXPECT_EQ(s.typing.active, 0U);

    s.text_mode = TextMode::BigLetters;
    gesture(s, {{3, 2}});
    EXPECT_EQ(s.big_text_point, (CellPos{3, 2}));
    // A click off the canvas drops the earlier point in the same way as it drops the typing
    // cursor.
    gesture(s, {{-1, 2}});
    EXPECT_FALSE(s.big_text_point);
    s.document.layers[0].locked = true;
    gesture(s, {{3, 2}});
    EXPECT_FALSE(s.big_text_point);
    ASSERT_TRUE(shown_notice(s));
    EXPECT_EQ(shown_notice(s)->kind, text::ErrorMessageKind::LayerLocked);
}

TEST(ToolGesture, ReferenceToolLeavesItsOwnDragAlone) {
    Session s = tool_session();
    s.tool = Tool::Reference;
    // The reference tool's press must leave this running drag in place, where a pencil press ends
    // the drag it finds.
    s.interaction = ReferenceDrag{};
    gesture(s, {{1, 1}, {2, 2}});
    ASSERT_TRUE(s.interaction);
    EXPECT_TRUE(std::holds_alternative<ReferenceDrag>(*s.interaction));
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);
}

TEST(ToolGesture, MoveLayerIsOneUndoStep) {
    Session s = tool_session(10, 10);
    s.tool = Tool::MoveLayer;
    tool_press(s, primary_button, 2, 2);
    tool_drag(s, 4, 3);
    // The layer follows during the drag: from 2,2 to 4,3 is an offset of 2 across and 1 down.
    EXPECT_EQ(s.document.layers[0].settings.position.static_value, (MotionPair{2, 1}));
    // Released outside the canvas: the move-layer tool maps every cell.
    tool_release(s, primary_button, 12, -1);
    // Measured from the press and not from the last drag: 12 - 2 is 10 and -1 - 2 is -3.
    EXPECT_EQ(s.document.layers[0].settings.position.static_value, (MotionPair{10, -3}));
    // The position changed twice during the gesture, yet one undo brings it back to where it was
    // at the press.
    EXPECT_EQ(s.undo.size(), 1U);
    undo_step(s);
    EXPECT_EQ(s.document.layers[0].settings.position.static_value, (MotionPair{0, 0}));
}

TEST(ToolGesture, MoveLayerTurnsAroundThePivot) {
    Session s = tool_session(10, 10);  // 2 x 2 pixel cells: the pivot at (10, 10)
    s.tool = Tool::MoveLayer;
    s.layer_tool_mode = LayerToolMode::Turn;
    // The pointer counts as the middle of its cell: 8 * 2 + 1 is 17 and 4 * 2 + 1 is 9.
    tool_press(s, primary_button, 8, 4);  // pointer (17, 9): right of the pivot
    const ToolStroke* stroke = stroke_of(s);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->pivot.x, 10.0);
    EXPECT_EQ(stroke->pivot.y, 10.0);
    EXPECT_EQ(stroke->angle_state, LayerAngle::Present);
    tool_release(s, primary_button, 4, 8);  // pointer (9, 17): below the pivot
    // From -8.13 to 98.13 degrees.
    EXPECT_EQ(s.document.layers[0].settings.rotation.static_value, 106);
}

TEST(ToolRefusal, MoveLayerOnALockedLayerOrGroup) {
    for (const bool lock_group : {false, true}) {
        SCOPED_TRACE(lock_group);
        Session s = new_session(layered_document(6, 4, test_font(), {{1, false}, {0, true}}));
        s.tool = Tool::MoveLayer;
        // Index 1 is the group and index 0 the layer in it; a lock on either one has to stop the
        // move.
        s.document.layers[lock_group ? 1 : 0].locked = true;
        const Document before = s.document;
        gesture(s, {{0, 0}, {3, 1}});
        EXPECT_TRUE(same_document(s.document, before));
        ASSERT_TRUE(shown_notice(s));
        EXPECT_EQ(shown_notice(s)->kind, text::ErrorMessageKind::LayerLocked);
        EXPECT_TRUE(s.undo.empty());
    }
}

// The selection gestures, each combined with a selection at press.
TEST(SelectGesture, RectangleCombinesWithTheSelectionAtPress) {
    struct Case {
        const char* name;
        SelectCombine combine;
        CellPos from;
        CellPos to;
        std::vector<std::string> after;
    };
    // The selection at press: columns 1..3 of rows 1..2.
    const std::vector<Case> cases{
        {"replace", SelectCombine::Replace, {5, 5}, {-3, 2}, {"......", "......", "######", "######"}},
        {"add", SelectCombine::Add, {4, 0}, {5, 0}, {"....##", ".###..", ".###..", "......"}},
        {"remove", SelectCombine::Remove, {2, 0}, {2, 3}, {"......", ".#.#..", ".#.#..", "......"}},
        {"intersect", SelectCombine::Intersect, {3, 2}, {5, 3}, {"......", "......", "...#..", "......"}},
        {"add outside", SelectCombine::Add, {-5, 0}, {-2, 3}, {"......", ".###..", ".###..", "......"}},
        {"remove outside", SelectCombine::Remove, {7, 0}, {9, 3}, {"......", ".###..", ".###..", "......"}},
        {"intersect missing", SelectCombine::Intersect, {5, 0}, {5, 3}, {"......", "......", "......", "......"}},
        {"replace outside", SelectCombine::Replace, {-5, 0}, {-2, 3}, {"......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = tool_session();
        s.tool = Tool::Select;
        s.select_combine = c.combine;
        set_selection(s, rect(1, 1, 3, 2));
        gesture(s, {c.from, c.to});
        // The corners may come in any order and lie off the canvas: the replace case from 5,5 to
        // -3,2 keeps columns 0 to 5 of rows 2 and 3. The intersect case presses inside the
        // selection at 3,2 and still draws a rectangle, from which that one cell is left.
        EXPECT_EQ(selected(s), c.after);
        EXPECT_FALSE(s.interaction);
        // Changing the selection is not an undo step, whichever way it is combined.
        EXPECT_TRUE(s.undo.empty());
    }
}

TEST(SelectGesture, RectanglePreviewDuringTheDrag) {
    Session s = tool_session();
    s.tool = Tool::Select;
    s.select_combine = SelectCombine::Add;
    set_selection(s, rect(0, 0, 1, 1));
    tool_press(s, primary_button, 2, 2);  // inside nothing: a new gesture
    ASSERT_TRUE(stroke_of(s));
    EXPECT_FALSE(stroke_of(s)->selection_move);
    tool_drag(s, 3, 3);
    ASSERT_TRUE(stroke_of(s)->selection_preview);
    // The preview holds the combined result, not just the dragged rectangle: the old cell 0,0 and
    // the 2 x 2 cells from 2,2.
    EXPECT_EQ(*stroke_of(s)->selection_preview, region_union(rect(0, 0, 1, 1), rect(2, 2, 2, 2)));
    EXPECT_EQ(*s.selection, rect(0, 0, 1, 1));  // unchanged until the release
    const std::uint64_t revision = s.revision;
    tool_drag(s, 3, 3);  // the same cell: no update
    EXPECT_EQ(s.revision, revision);

    // A press inside the selection in add mode starts a new gesture too.
    tool_release(s, primary_button, 3, 3);
    // The release added the new cells and kept 0,0, so this press does fall inside the selection.
    tool_press(s, primary_button, 0, 0);
    EXPECT_FALSE(stroke_of(s)->selection_move);
}

TEST(SelectGesture, ReplaceClearsAtPressAndUndoRestores) {
    Session s = tool_session();
    s.tool = Tool::Select;
    set_selection(s, rect(4, 0, 2, 2));
    tool_press(s, primary_button, 0, 0);
    // In replace mode the old selection goes at the press, so the stroke has to remember it for
    // the undo below.
    EXPECT_FALSE(s.selection);
    tool_drag(s, 1, 1);
    // Undo during the drag cancels it and brings the selection of the press back.
    undo_step(s);
    EXPECT_FALSE(s.interaction);
    // Nothing was recorded in the history, so this undo acts on the running gesture and not on an
    // earlier step.
    EXPECT_EQ(*s.selection, rect(4, 0, 2, 2));
}

TEST(SelectGesture, LassoFillsWhatItEncloses) {
    Session s = tool_session(10, 10);
    s.tool = Tool::Select;
    s.select_mode = SelectMode::Lasso;
    // A straight line selects just its cells.
    gesture(s, {{1, 1}, {6, 1}});
    // The next press at 2,2 is outside this row; inside it, the press would move the selected
    // cells and not start a lasso.
    EXPECT_EQ(*s.selection, rect(1, 1, 6, 1));
    // A square closed far from its first cell: the outline and its inside.
    gesture(s, {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 4}});
    // The path stops at 2,4 and is closed back to 2,2 along column 2, which gives columns 2 to 8
    // and rows 2 to 8.
    EXPECT_EQ(*s.selection, rect(2, 2, 7, 7));
    // A lasso entirely off the canvas adds nothing.
    s.select_combine = SelectCombine::Add;
    gesture(s, {{-5, -5}, {-1, -5}, {-1, -1}});
    EXPECT_EQ(*s.selection, rect(2, 2, 7, 7));
}

// Draws a region that belongs to no session, in the same characters as selected; the caller gives
// the size of the window to show.
std::vector<std::string> region_rows(const Region& region, std::int32_t width, std::int32_t height) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < width; ++x) row += region_contains(region, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(SelectGesture, LassoWindingRule) {
    // A bow tie: its two loops wind opposite ways and both are inside.
    std::vector<CellPos> path;
    const std::vector<CellPos> corners{{0, 0}, {6, 4}, {6, 0}, {0, 4}};
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const auto line = line_cells(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y);
        // Each line after the first skips its first cell, because that corner already ended the
        // line before; the path then has no doubled cells.
        path.insert(path.end(), path.empty() ? line.begin() : line.begin() + 1, line.end());
    }
    const auto tie = lasso_region(path, 7, 5);
    ASSERT_TRUE(tie);
    // One cell in each loop. A rule that accepts just one winding direction would lose one of
    // them, while the notches above and below the crossing must stay out.
    EXPECT_TRUE(region_contains(*tie, 1, 2));
    EXPECT_TRUE(region_contains(*tie, 5, 2));
    EXPECT_FALSE(region_contains(*tie, 3, 0));
    EXPECT_FALSE(region_contains(*tie, 3, 4));

    // A long step: its crossings are rounded up into the row.
    const auto slope = lasso_region(std::vector<CellPos>{{0, 0}, {3, 4}, {0, 4}}, 5, 5);
    ASSERT_TRUE(slope);
    // The slope crosses the rows 1, 2 and 3 at 0.75, 1.5 and 2.25. Rounded up to 1, 2 and 3, these
    // leave one, two and three cells from column 0. The last row gets no inside, just the two path
    // cells at columns 0 and 3.
    EXPECT_EQ(region_rows(*slope, 5, 5),
              (std::vector<std::string>{"#....", "#....", "##...", "###..", "#..#."}));
    // A path with no cell on the canvas gives no region at all, rather than an empty one.
    EXPECT_FALSE(lasso_region(std::vector<CellPos>{{-3, -3}, {-1, -1}}, 4, 4));
}

TEST(SelectGesture, MagicWandSelectsAtThePress) {
    Session s = tool_session();
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(1, 3)}, {1, 0, glyph_cell(1, 3)}, {5, 3, glyph_cell(1, 3)}}));
    s.tool = Tool::Select;
    s.select_mode = SelectMode::MagicWand;
    tool_press(s, primary_button, 0, 0);
    ASSERT_TRUE(s.selection);
    // The equal cell at 5,3 is left out, as it does not touch the two that were clicked on.
    EXPECT_EQ(*s.selection, rect(0, 0, 2, 1));
    tool_release(s, primary_button, 4, 3);
    // The wand is done at the press, so releasing over another cell changes nothing.
    EXPECT_EQ(*s.selection, rect(0, 0, 2, 1));

    // Added to the selection; everywhere takes the far cell as well.
    s.select_combine = SelectCombine::Add;
    s.fill_everywhere = true;
    set_selection(s, rect(3, 1, 1, 1));
    gesture(s, {{0, 0}});
    EXPECT_EQ(selected(s), (std::vector<std::string>{"##....", "...#..", "......", ".....#"}));
    // A click outside the cel combines with no area.
    s.select_combine = SelectCombine::Intersect;
    gesture(s, {{-1, 0}});
    // Intersecting with nothing leaves no selection, so the optional itself is empty.
    EXPECT_FALSE(s.selection);
}

TEST(SelectGesture, PressInsideTheSelectionMovesItsCells) {
    Session s = tool_session();
    apply_ok(s, cells_op(0, 0, {{1, 1, glyph_cell(1, 3)}}));
    s.tool = Tool::Select;
    set_selection(s, rect(1, 1, 1, 1));
    tool_press(s, primary_button, 1, 1);
    ASSERT_TRUE(stroke_of(s));
    EXPECT_TRUE(stroke_of(s)->selection_move);
    ASSERT_TRUE(s.floating);
    // The press already takes the cells out as a floating paste; the drag then moves that paste
    // and not the cel.
    EXPECT_EQ(s.floating->kind, FloatingKind::Lifted);
    tool_drag(s, 2, 1);
    EXPECT_EQ(s.floating->x, 2);
    tool_release(s, primary_button, 3, 2);
    // The lifted cells are set down where they were dropped, one undo step.
    EXPECT_FALSE(s.floating);
    EXPECT_EQ(picture(s), (std::vector<std::string>{"......", "......", "...#..", "......"}));
    // The setup edit and the whole move. Lifting and setting down share one step, so a single undo
    // puts the cell back at 1,1.
    EXPECT_EQ(s.undo.size(), 2U);
    undo_step(s);
    EXPECT_EQ(picture(s)[1], ".#....");
}

TEST(SelectGesture, PressOutsideAPastedPasteMovesItThere) {
    Session s = tool_session();
    s.tool = Tool::Select;
    Clip clip{{glyph_cell(1, 3)}, s.document.font, rect(0, 0, 1, 1), 1, 1};
    s.floating = FloatingPaste{FloatingKind::Pasted, std::nullopt, clip, std::nullopt, 0, 0, std::nullopt};
    tool_press(s, primary_button, 3, 2);
    ASSERT_TRUE(stroke_of(s) && stroke_of(s)->selection_move);
    // The paste is one cell at 0,0 and the press is outside it, so it jumps to the pressed cell
    // and the drag goes on from there.
    EXPECT_EQ(s.floating->x, 3);
    tool_drag(s, 4, 2);
    tool_release(s, primary_button, 4, 3);
    // A pasted paste keeps floating where it was dropped.
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->x, 4);
    EXPECT_EQ(s.floating->y, 3);
    EXPECT_EQ(cel_at(s.document, 0, 0)->filled(), 0U);
    // A paste that still floats has not touched the cel, so there is nothing to undo yet.
    EXPECT_TRUE(s.undo.empty());
}

}  // namespace
}  // namespace quillmere::core
