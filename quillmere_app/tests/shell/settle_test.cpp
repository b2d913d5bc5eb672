// Saving, exporting, opening the fonts window and starting a swatch edit in
// the middle of a gesture: each gesture stays one undo step (none when it
// changed nothing), and what the pointer does afterwards lands in that step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/glyphs/glyph_editor/glyph_editor.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/tools.hpp"

namespace quillmere::app {
namespace {

// A failure prints these as plain numbers in declaration order, so "cut 2" is Fonts and "gesture
// 3" is SelectionDrag.
enum class Cut { Save, Export, Fonts, SwatchEdit };
enum class Gesture { Pencil, GlyphStroke, GlyphPressWithoutChange, SelectionDrag };

struct SettleCase {
    Cut cut;
    Gesture gesture;
    std::size_t steps;  // undo steps once the gesture is over
};

// Each case starts from an App of its own; the fixture's folder takes the saves.
class SettleHarness : public testing::AppTest {
protected:
    App fresh_app() { return testing::fake_app(&services); }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed ASSERT leaves this
    // helper but not the test that called it.
    void cut_in(App& app, Cut cut) {
        switch (cut) {
        case Cut::Save:
            // The path is the answer to the save's question for a file name, so it has to be
            // queued before save_current runs.
            services->answers.push_back(folder / "cut.quillmere");
            save_current(app, true, std::nullopt);
            // The save runs on a worker behind its dialog.
            while (app.shown_dialog && std::holds_alternative<dialog::Working>(*app.shown_dialog)) {
                // Each turn is one frame without input. update_frame is what takes in the worker's
                // result, so without these frames the Working dialog would stay up.
                ui::Tick frame;
                update_frame(app, frame);
            }
            ASSERT_TRUE(std::filesystem::exists(folder / "cut.quillmere"));
            return;
        case Cut::Export: run_action(app, Action::Export); return;
        case Cut::Fonts: run_action(app, Action::Fonts); return;
        case Cut::SwatchEdit: start_swatch_edit(app.editor.session, 0); return;
        }
    }
};

// The first flag of each pair is the primary button and the second the secondary one. A caller
// that wants the secondary button swaps the pairs afterwards.
StrokeInput glyph_pointer(int x, int y, bool press, bool down) {
    StrokeInput in;
    in.grid_hovered = true;
    in.pressed = {press, false};
    in.down = {down, false};
    in.pixel = std::array<std::int32_t, 2>{x, y};
    return in;
}

bool inked(const core::Session& s, std::int32_t x, std::int32_t y) {
    // No cel at this layer and frame means that nothing has been drawn there, which counts as not
    // inked. The cell itself must lie inside the grid.
    const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
    return cel && core::grid_cell(*cel, x, y)->has_glyph();
}

std::uint8_t glyph_pixel(const core::Session& s, core::GlyphId id, std::uint32_t x, std::uint32_t y) {
    const core::Font& font = *s.document.font;
    // The bitmap holds one byte a pixel, row after row: in a cell 8 wide, pixel (2, 1) is at 1 * 8
    // + 2 = 10.
    return (*core::find_glyph(font, id)->bitmap)[y * font.cell_width + x];
}

TEST_F(SettleHarness, AGestureCutByASaveExportFontsOrSwatchEditStaysOneStep) {
    std::vector<SettleCase> cases;
    // Four cuts with four gestures make 16 cases. The expected steps depend on the gesture alone,
    // never on what cut it.
    for (Cut cut : {Cut::Save, Cut::Export, Cut::Fonts, Cut::SwatchEdit}) {
        cases.push_back({cut, Gesture::Pencil, 1});
        cases.push_back({cut, Gesture::GlyphStroke, 1});
        cases.push_back({cut, Gesture::GlyphPressWithoutChange, 0});
        cases.push_back({cut, Gesture::SelectionDrag, 0});
    }
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cut " << static_cast<int>(c.cut) << ", gesture "
                                        << static_cast<int>(c.gesture));
        App app = fresh_app();
        core::Session& s = app.editor.session;
        const core::GlyphId glyph = s.brush.glyph;
        switch (c.gesture) {
        case Gesture::Pencil: {
            s.tool = core::Tool::Pencil;
            core::tool_press(s, core::primary_button, 1, 1);
            core::tool_drag(s, 3, 1);
            cut_in(app, c.cut);
            core::tool_drag(s, 6, 1);
            core::tool_drag(s, 6, 3);
            core::tool_release(s, core::primary_button, 6, 3);
            EXPECT_FALSE(s.interaction);
            // Cells 1 to 3 were drawn before the cut and 4 to 6 after it, so a stroke that ended
            // or restarted at the cut would leave a gap or a second undo step.
            for (std::int32_t x = 1; x <= 6; ++x) EXPECT_TRUE(inked(s, x, 1)) << x;
            EXPECT_TRUE(inked(s, 6, 3));
            break;
        }
        case Gesture::GlyphStroke:
        case Gesture::GlyphPressWithoutChange: {
            const std::uint8_t before = glyph_pixel(s, glyph, 0, 0);
            GlyphEditorState editor;
            // A press with the secondary value writes what is already there.
            const bool changes = c.gesture == Gesture::GlyphStroke;
            // For a real stroke the wanted value is the opposite of the present one, so the press
            // is sure to change the pixel. Otherwise it is the present value, and no undo step may
            // result.
            const std::uint8_t wanted = changes ? static_cast<std::uint8_t>(before ? 0 : 1) : before;
            StrokeInput press = glyph_pointer(0, 0, true, true);
            // The secondary button writes 0, so both flags move to the second place of their pair.
            if (wanted == 0) {
                press.pressed = {false, true};
                press.down = {false, true};
            }
            glyph_editor_strokes(editor, s, glyph, press);
            cut_in(app, c.cut);
            // The stroke was closed: the rest of the drag paints nothing more.
            StrokeInput drag = press;
            // The button is still held but not newly pressed. A new press would start a second
            // stroke and so hide whether the first was closed.
            drag.pressed = {false, false};
            drag.pixel = std::array<std::int32_t, 2>{2, 0};
            glyph_editor_strokes(editor, s, glyph, drag);
            // Letting go is a call of its own, so that the editor sees the button change from down
            // to up.
            drag.down = {false, false};
            glyph_editor_strokes(editor, s, glyph, drag);
            EXPECT_FALSE(s.interaction);
            EXPECT_EQ(glyph_pixel(s, glyph, 0, 0), wanted);
            break;
        }
        case Gesture::SelectionDrag: {
            s.tool = core::Tool::Select;
            core::tool_press(s, core::primary_button, 1, 1);
            core::tool_drag(s, 3, 2);
            cut_in(app, c.cut);
            core::tool_drag(s, 5, 4);
            core::tool_release(s, core::primary_button, 5, 4);
            ASSERT_TRUE(s.selection);
            // Both corners are included: from (1, 1) to (5, 4) is 5 wide and 4 high. A drag that
            // stopped at the cut, at (3, 2), would be 3 by 2.
            EXPECT_EQ(s.selection->x, 1);
            EXPECT_EQ(s.selection->y, 1);
            EXPECT_EQ(s.selection->width, 5u);
            EXPECT_EQ(s.selection->height, 4u);
            break;
        }
        }
        EXPECT_EQ(s.undo.size(), c.steps);
        // A record left open would draw the next change into this step.
        EXPECT_FALSE(s.open_record);
        // A single undo must empty the list, so the parts before and after the cut belong to the
        // same step.
        if (c.steps == 1) {
            core::undo_step(s);
            EXPECT_TRUE(s.undo.empty());
        }
    }
}

}  // namespace
}  // namespace quillmere::app
