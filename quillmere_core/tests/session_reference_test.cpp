// The reference picture through the session: fitting a new picture, placing
// it within its limits, and a drag as a single undo step.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

Reference picture(std::uint32_t w, std::uint32_t h) {
    // Four bytes for each pixel, all of the value 200. The width is widened to size_t before the
    // product, so large pictures are not multiplied in 32 bits.
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{w} * h * 4, 200);
    return *new_reference(w, h, pixels, nullptr);
}

// An 80 x 25 drawing in 8 x 16 cells: 640 x 400 pixels.
Session eighty_by_25() { return new_session(*new_document(80, 25, *new_font(8, 16))); }

// Reads the placement back from the document in the form place_reference takes. It needs a picture
// to be there: value() throws when the reference is empty.
PlaceReference placement_of(const Session& s) {
    const Reference& r = s.document.reference.value();
    return {r.x, r.y, r.shown_width, r.opacity, r.visible};
}

using Placed = std::tuple<std::int32_t, std::int32_t, std::uint32_t, int, bool>;

// A tuple brings the comparison with it, so one EXPECT_EQ covers all five values of a placement.
Placed placed(const PlaceReference& p) { return {p.x, p.y, p.shown_width, p.opacity, p.visible}; }

Placed placed_at(const Session& s) { return placed(placement_of(s)); }

TEST(FitReference, FillsTheCanvasOnOneSideAndCentres) {
    struct Case {
        std::uint32_t w, h;
        PlaceReference at;
    };
    // The picture is scaled until one side fits and is then centred. 1000 x 500 at width 640 is
    // 320 high, leaving (400 - 320) / 2 = 40 above. 500 x 1000 at height 400 is 200 wide, leaving
    // (640 - 200) / 2 = 220 at the left. The hairline would be far less than a pixel high, is held
    // at 1, and sits at 399 / 2, cut to 199.
    const Case cases[] = {
        {1000, 500, {0, 40, 640, 50, true}},   // wider: fills the width
        {500, 1000, {220, 0, 200, 50, true}},  // taller: fills the height
        {64, 40, {0, 0, 640, 50, true}},       // the canvas's own proportions
        {100000, 1, {0, 199, 640, 50, true}},  // a hairline keeps one pixel of height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(placed(fitted_reference_placement({640, 400}, c.w, c.h)), placed(c.at));
    }
    // Fitting the height to 1 would make the width a tiny fraction, so it is raised to 1. The
    // height then follows the proportions at 100000, and (1 - 100000) / 2 is cut towards zero to
    // -49999.
    EXPECT_EQ(placed(fitted_reference_placement({3, 1}, 1, 100000)), placed({1, -49'999, 1, 50, true}))
        << "never narrower than one pixel, and the height overhangs";
}

TEST(FitReference, MeasuresTheCanvasInTheDrawingsOwnCells) {
    Session s = eighty_by_25();
    EXPECT_EQ(reference_canvas_pixels(s), (CanvasPixels{640, 400}));
    s.document.cell_shape = cell_shape_square;
    // Square cells take the font's height of 16 as their width: 80 x 16 = 1280.
    EXPECT_EQ(reference_canvas_pixels(s), (CanvasPixels{1280, 400}));
    s.document.cell_shape = cell_shape_native;
    // A font being tried does not change the measure.
    s.font_trial = FontTrial{s.document.font, std::nullopt, {}, false};
    s.document.font = *new_font(2, 2);
    EXPECT_EQ(reference_canvas_pixels(s), (CanvasPixels{640, 400}));
}

TEST(FitReference, SetsThePictureAsOneStepThatUndoRemoves) {
    Session s = eighty_by_25();
    fit_reference(s, picture(10, 5));
    ASSERT_TRUE(s.document.reference);
    // 10 x 5 has the same 2 to 1 proportions as 1000 x 500 above, hence the same placement.
    EXPECT_EQ(placed_at(s), placed({0, 40, 640, 50, true}));
    EXPECT_EQ(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_FALSE(s.document.reference);
    redo_step(s);
    set_reference(s, std::nullopt);
    EXPECT_FALSE(s.document.reference);
    // The redone fit and the removal are two steps: taking the picture away is an edit like any
    // other.
    EXPECT_EQ(s.undo.size(), 2u);
}

TEST(PlaceReference, IgnoresPlacementsOutsideTheLimits) {
    Session s = eighty_by_25();
    place_reference(s, {1, 1, 10, 50, true});
    EXPECT_TRUE(s.undo.empty()) << "no picture to place";

    fit_reference(s, picture(10, 5));
    const PlaceReference at = placement_of(s);
    // Each of the first five breaks one limit by the smallest amount: opacity above 100, width 0
    // or above 65536, an offset beyond 1048576 on either axis. They are refused whole, not
    // clamped. The last one is valid but changes nothing, so it must not leave a step either.
    const PlaceReference refused[] = {
        {0, 0, 640, 101, true},
        {0, 0, 0, 50, true},
        {1'048'577, 0, 640, 50, true},
        {0, -1'048'577, 640, 50, true},
        {0, 0, 65'537, 50, true},
        at,  // the present placement
    };
    for (const PlaceReference& p : refused) {
        place_reference(s, p);
        EXPECT_EQ(placed_at(s), placed(at));
        EXPECT_EQ(s.undo.size(), 1u);
    }
    // The limits themselves are allowed, and so are opacity 0 and a hidden picture.
    place_reference(s, {1'048'576, -1'048'576, 65'536, 0, false});
    EXPECT_EQ(placed_at(s), placed({1'048'576, -1'048'576, 65'536, 0, false}));
    EXPECT_EQ(s.undo.size(), 2u);
}

TEST(ReferenceDrag, ManyPlacementsAreOneUndoStep) {
    Session s = eighty_by_25();
    fit_reference(s, picture(10, 5));
    const PlaceReference start = placement_of(s);
    begin_reference_drag(s);
    // Each placement is absolute and counted from the start, so the picture ends at start + 10 and
    // not at the sum of the moves.
    for (std::int32_t i = 1; i <= 10; ++i) place_reference(s, {start.x + i, start.y - i, 640, 50, true});
    EXPECT_EQ(placement_of(s).x, start.x + 10);
    EXPECT_TRUE(end_interaction(s));
    // The fit and the drag. The ten placements share the step that end_interaction closes.
    EXPECT_EQ(s.undo.size(), 2u);
    undo_step(s);
    EXPECT_EQ(placed_at(s), placed(start));
    redo_step(s);
    EXPECT_EQ(placement_of(s).y, start.y - 10);
}

TEST(ReferenceDrag, HidingDuringADragClosesItFirst) {
    Session s = eighty_by_25();
    fit_reference(s, picture(10, 5));
    begin_reference_drag(s);
    place_reference(s, {5, 5, 640, 50, true});
    // Hiding is an edit of its own. If the drag stayed open, the hiding would be folded into the
    // drag's step and could not be undone alone.
    toggle_reference_visibility(s);
    EXPECT_FALSE(s.interaction) << "the drag ended";
    EXPECT_FALSE(s.document.reference->visible);
    EXPECT_EQ(s.undo.size(), 3u) << "the picture, the drag, the hiding";
    toggle_reference_visibility(s);
    EXPECT_TRUE(s.document.reference->visible);
    EXPECT_EQ(s.undo.size(), 4u);
    // These two take back the showing and the hiding, which leaves the drag's placement in force
    // and two steps on the stack.
    undo_step(s);
    undo_step(s);
    EXPECT_EQ(placed_at(s), placed({5, 5, 640, 50, true}));

    // A drag that placed nothing leaves no step.
    begin_reference_drag(s);
    // The empty drag is closed without a step, so only the removal is added to the two that were
    // left.
    set_reference(s, std::nullopt);
    EXPECT_FALSE(s.document.reference);
    EXPECT_EQ(s.undo.size(), 3u);
}

TEST(ReferenceEdits, CommitTheLivePaletteEditFirst) {
    Session s = eighty_by_25();
    const Rgb original = s.document.palette[3];
    // This is the state in the middle of a live colour edit: the palette already shows the new
    // colour, and the pending edit keeps the old one for undo.
    s.document.palette[3] = Rgb{1, 2, 3};
    s.pending_palette_edit = PendingPaletteEdit{3, original};
    fit_reference(s, picture(4, 4));
    EXPECT_FALSE(s.pending_palette_edit);
    EXPECT_EQ(s.undo.size(), 2u) << "the colour, then the picture";
    // The first undo removes the picture and the second restores the colour. Had the colour been
    // left pending, no step would hold its old value.
    undo_step(s);
    undo_step(s);
    EXPECT_EQ(s.document.palette[3], original);
}

}  // namespace
}  // namespace quillmere::core
