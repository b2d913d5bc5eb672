// A conversion result written into the drawing through the session: one
// undo step, and refused whole once the drawing no longer fits it.
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/session/canvas.hpp"
#include "quillmere_core/session/conversion.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Two layers over three frames, 3 x 2 cells, with a selection.
Session three_frames() {
    Session s = new_session(doc_from_blocks({"ABC", "DDE"}));
    set_selection(s, rect_region(0, 0, 2, 1));
    return s;
}

// One cel per frame of the drawing and of the frames it adds, each with
// glyph 7 in the colour it adds.
ConvertedLayer result_for(const Document& d, std::vector<std::uint32_t> added_frames) {
    // The result is built against the document as it is now. Its colour indices and number of cels
    // fit only a drawing with this palette size, frame count and canvas.
    ConvertedLayer r;
    r.name = "picture";
    r.new_colours = {{1, 2, 3}};
    r.new_durations = std::move(added_frames);
    for (std::size_t f = 0; f < d.frames.size() + r.new_durations.size(); ++f) {
        Grid g = new_grid(d.width, d.height);
        // The index is one past the present palette, which is where the result's new colour will
        // land when it is appended.
        set_grid_cell(g, 2, 1, glyph_cell(7, static_cast<ColorId>(d.palette.size())));
        r.cels.push_back(g);
    }
    // The two bases record the sizes the result was built for, so that a later change of the
    // palette or the frame count can be noticed.
    r.palette_base = d.palette.size();
    r.frame_base = d.frames.size();
    return r;
}

TEST(ApplyConversionResult, AddsTheLayerFramesAndColoursAsOneStep) {
    Session s = three_frames();
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();
    // Three frames and the two added make five, so result_for supplies five cels.
    ASSERT_TRUE(apply_conversion_result(s, result_for(s.document, {30, 40})));

    const Document& d = s.document;
    ASSERT_TRUE(validate_document(d));
    EXPECT_EQ(d.frames, (std::vector<std::uint32_t>{100, 100, 100, 30, 40}));
    ASSERT_EQ(d.layers.size(), 3u);
    EXPECT_EQ(d.layers[2].name, "picture");
    EXPECT_EQ(d.palette.size(), before.palette.size() + 1);
    // The new layer goes on top at index 2 and becomes the current one, and the selection ends.
    EXPECT_EQ(s.current_layer, 2u);
    EXPECT_FALSE(s.selection);
    EXPECT_EQ(s.undo.size(), steps + 1);
    // The older layers show empty cels on the new frames; the new one its own cel on every frame.
    EXPECT_EQ(layer_marks(d, 0), "ABC??");
    EXPECT_EQ(layer_marks(d, 1), "DDE??");
    for (std::uint64_t f = 0; f < 5; ++f) {
        EXPECT_EQ(cell_at(s, 2, f, 2, 1), glyph_cell(7, static_cast<ColorId>(before.palette.size()))) << f;
    }

    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(ApplyConversionResult, RefusesAResultTheDrawingOutgrewAndChangesNothing) {
    struct Case {
        const char* what;
        void (*change)(Session&);
    };
    // Each change breaks one assumption. An added colour takes the index the result's cels already
    // use for their own new colour. An added frame leaves three cels for four frames. A wider
    // canvas no longer matches the 3 x 2 grids.
    const Case cases[] = {
        {"a colour was added", [](Session& s) { find_or_add_color(s, Rgb{9, 8, 7}); }},
        {"a frame was added",
         [](Session& s) {
             InsertFrame frame{3, true, 100, {}, {}, std::nullopt};
             // An inserted frame needs a cel for both layers of the drawing.
             for (std::size_t l = 0; l < 2; ++l) frame.cels.push_back(NewFrameCel::fresh(new_grid(3, 2)));
             apply_ok(s, Structure{std::move(frame)});
         }},
        {"the canvas was resized", [](Session& s) { ASSERT_TRUE(resize_canvas(s, 4, 2, 0, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = three_frames();
        // The result must be built before the change, or it would fit the changed drawing.
        ConvertedLayer result = result_for(s.document, {});
        c.change(s);
        // Taken after the change, so the comparison below shows what the refused call did and not
        // what the case did.
        const Document before = clone_document(s.document);
        const std::size_t steps = s.undo.size();
        const std::optional<Region> selection = s.selection;
        const auto applied = apply_conversion_result(s, std::move(result));
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), DocumentError(DocumentErrorKind::Outdated));
        EXPECT_TRUE(same_document(s.document, before));
        EXPECT_EQ(s.undo.size(), steps);
        EXPECT_EQ(s.selection.has_value(), selection.has_value());
        EXPECT_EQ(s.current_layer, 0u);
    }
}

TEST(ApplyConversionResult, ChecksGlyphsAgainstTheDrawingsOwnFont) {
    Session s = three_frames();
    // Held before the swap, both to set up the trial and to check at the end that the drawing has
    // its own font back.
    const FontHandle own = s.document.font;
    s.font_trial = FontTrial{own, std::nullopt, {}, false};
    s.document.font = font_with({U'x'});  // glyph 1 only
    // result_for writes glyph 7, which the tried font lacks. A check against the font on screen
    // would refuse this result.
    ConvertedLayer known = result_for(s.document, {});
    ConvertedLayer unknown = known;
    set_grid_cell(unknown.cels[1], 1, 0, glyph_cell(5, 0));  // neither font has glyph 5
    // This refusal must leave the session as it was, because the good result is applied to the
    // same session next.
    EXPECT_EQ(apply_conversion_result(s, std::move(unknown)).error(), DocumentError::unknown_glyph(5));
    ASSERT_TRUE(apply_conversion_result(s, std::move(known))) << "glyph 7 is in the drawing's own font";
    EXPECT_FALSE(s.font_trial) << "the edit ended the trial";
    EXPECT_TRUE(s.document.font.shares_with(own));
}

TEST(ApplyConversionResult, RefusesPastTheCellLimitWithTheNotice) {
    Session s = three_frames();
    // 3 x 5 x 3 x 2 = 90 cells, counting the new layer and both added frames. The first limit is
    // 89, one too few.
    const std::uint64_t cells = 3 * 5 * 3 * 2;  // layers x frames x columns x rows afterwards
    s.cell_limit = cells - 1;
    const Document before = clone_document(s.document);
    const auto applied = apply_conversion_result(s, result_for(s.document, {30, 40}));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), DocumentError::too_many_cells(cells, cells - 1));
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::TooManyCells);
    // The notice carries the number of cells the drawing would have had, the same 90 as the error.
    EXPECT_EQ(s.notice->cells, cells);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_TRUE(s.selection) << "nothing was settled";

    s.cell_limit = cells;
    EXPECT_TRUE(apply_conversion_result(s, result_for(s.document, {30, 40}))) << "equal is allowed";
}

// Prepared beside the window over a copy of the drawing, a result is
// written only while the drawing is in the state it was checked against.
TEST(ApplyPreparedConversion, IsWrittenOnlyIntoTheStateItWasPreparedFor) {
    // A case names what happens between preparing and applying, and whether the result may still
    // be written.
    struct Case {
        const char* what;
        void (*change)(Session&);
        bool written;
    };
    const Case cases[] = {
        {"nothing changed", [](Session&) {}, true},
        {"a colour was added since", [](Session& s) { find_or_add_color(s, Rgb{9, 8, 7}); }, false},
        {"a frame was added since",
         [](Session& s) {
             InsertFrame frame{3, true, 100, {}, {}, std::nullopt};
             for (std::size_t l = 0; l < 2; ++l) frame.cels.push_back(NewFrameCel::fresh(new_grid(3, 2)));
             apply_ok(s, Structure{std::move(frame)});
         },
         false},
        {"the font is tried",
         [](Session& s) {
             // The trial swaps the font on show but keeps the drawing's own in font_trial, so the
             // drawing itself counts as unchanged and the result is still written.
             s.font_trial = FontTrial{s.document.font, std::nullopt, {}, false};
             s.document.font = font_with({U'x'});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = three_frames();
        const Document copy = s.document;
        // The font and the state come from the session at the same moment as the copy. The state
        // is what the later call compares, so it must be read before the change.
        auto prepared = prepare_conversion_result(result_for(copy, {30}), copy, drawing_font(s), drawing_state(s));
        ASSERT_TRUE(prepared);
        c.change(s);
        // Taken after the case's change, so a refusal is measured against the changed drawing.
        const Document before = clone_document(s.document);
        const std::size_t steps = s.undo.size();
        const auto applied = apply_prepared_conversion(s, std::move(*prepared));
        if (c.written) {
            ASSERT_TRUE(applied);
            EXPECT_EQ(s.document.layers.size(), 3u);
            // Three frames and the one added, with a duration of 30, make four.
            EXPECT_EQ(s.document.frames.size(), 4u);
            EXPECT_EQ(s.undo.size(), steps + 1) << "one step";
            ASSERT_TRUE(validate_document(s.document));
        } else {
            ASSERT_FALSE(applied);
            EXPECT_EQ(applied.error(), DocumentError(DocumentErrorKind::Outdated));
            EXPECT_TRUE(same_document(s.document, before));
            EXPECT_EQ(s.undo.size(), steps);
        }
    }
    // Checked when prepared: a glyph the font lacks is refused there.
    Session s = three_frames();
    ConvertedLayer unknown = result_for(s.document, {});
    set_grid_cell(unknown.cels[0], 0, 0, glyph_cell(5000, 0));
    // The missing glyph is reported while preparing, so no prepared result exists that could be
    // applied.
    EXPECT_EQ(prepare_conversion_result(std::move(unknown), s.document, drawing_font(s), drawing_state(s)).error(),
              DocumentError::unknown_glyph(5000));
}

}  // namespace
}  // namespace quillmere::core
