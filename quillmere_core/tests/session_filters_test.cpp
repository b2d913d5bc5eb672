/*
 * Checks the filters, which are previewed first and then applied to the drawing. start_filter
 * opens a preview with default values, set_filter_params changes them, filter_preview_cells lists
 * the cells that would differ, and apply_filter writes them as one undo step and closes the
 * preview. A refusal returns a notice and keeps the preview open, while cancel_filter drops it.
 * Most tests fill the cels with glyph 1 in colour 7 and recolour it to 9, so the cells that were
 * touched can be listed by colour.
 */
#include "quillmere_core/session/filters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixtures.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::glyph_cell;

// Third parameter of ReplaceColor as start_recolour passes it, under which the glyph colour is
// replaced.
constexpr std::uint8_t writes_colour = 0;

// Every cell of every cel holds glyph 1 in colour 7.
void fill_cels(Document& d) {
    // Walks the stored cels and not the frames, so a cel shared by several frames is filled once.
    // The writes bypass the edit functions and leave no undo step.
    for (Grid& cel : d.cels) {
        for (std::uint32_t y = 0; y < cel.height(); ++y) {
            for (std::uint32_t x = 0; x < cel.width(); ++x) {
                set_grid_cell(cel, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                              glyph_cell(1, 7));
            }
        }
    }
}

Session filled_session(Document d) {
    fill_cels(d);
    return new_session(std::move(d));
}

// Glyph colour 7 becomes 9.
void start_recolour(Session& s) {
    // The order matters: set_filter_params fails while nothing is previewed. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(start_filter(s, EffectKind::ReplaceColor));
    ASSERT_TRUE(set_filter_params(
        s, {EffectKind::ReplaceColor, {ColorParam{7}, ColorParam{9}, ChoiceParam{writes_colour}}}));
}

// The cells of the current cel whose glyph colour is 9, as "x,y " pairs.
std::string recoloured(const Session& s, std::uint64_t frame = 0) {
    std::string out;
    const Grid* cel = cel_at(s.document, s.current_layer, frame);
    for (std::uint32_t y = 0; y < cel->height(); ++y) {
        for (std::uint32_t x = 0; x < cel->width(); ++x) {
            auto glyph = grid_cell(*cel, x, y)->glyph();
            // With one-digit coordinates an entry is four characters long, so the tests get the
            // number of cells from the string's size divided by 4.
            if (glyph && glyph->color == 9) out += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    }
    return out;
}

std::string listed(const std::vector<PlacedCell>& cells) {
    std::string out;
    for (const PlacedCell& c : cells) out += std::to_string(c.x) + "," + std::to_string(c.y) + " ";
    return out;
}

TEST(Filters, ReachFollowsTheRectangleAndTheSelection) {
    Session s = filled_session(*new_document(4, 3, fixtures::test_font()));
    start_recolour(s);
    const CellRect everything{-5, -5, 100, 100};
    EXPECT_EQ(filter_preview_cells(s, everything).size(), 12u);
    // The rectangle reaches past the 4 x 3 cel and is cut there, which leaves columns 2 and 3 of
    // rows 1 and 2.
    EXPECT_EQ(listed(filter_preview_cells(s, {2, 1, 10, 10})), "2,1 3,1 2,2 3,2 ");
    ASSERT_EQ(filter_preview_cells(s, {0, 0, 1, 1}).size(), 1u);
    // The preview gives the finished cell, already in colour 9, while the document still holds 7.
    EXPECT_EQ(filter_preview_cells(s, {0, 0, 1, 1})[0].cell, glyph_cell(1, 9));

    s.selection = rect_region(1, 0, 2, 2);
    EXPECT_EQ(listed(filter_preview_cells(s, everything)), "1,0 2,0 1,1 2,1 ");
    // Three cells of a 2 x 2 box: (1, 1) (2, 1) (1, 2).
    s.selection = region_from_bits(1, 1, 2, 2, {0b0111});
    EXPECT_EQ(listed(filter_preview_cells(s, everything)), "1,1 2,1 1,2 ");
    EXPECT_TRUE(fixtures::same_document(s.document,
                                        filled_session(*new_document(4, 3, fixtures::test_font())).document))
        << "the preview leaves the drawing alone";

    // False means that no notice came back, so the filter was applied. It has to respect the same
    // selection as the preview did.
    EXPECT_FALSE(apply_filter(s));
    EXPECT_EQ(recoloured(s), "1,1 2,1 1,2 ");
}

TEST(Filters, ApplyIsOneStepAndEndsThePreview) {
    Session s = filled_session(*new_document(4, 3, fixtures::test_font()));
    const Document before = clone_document(s.document);
    start_recolour(s);
    EXPECT_FALSE(apply_filter(s));
    EXPECT_FALSE(s.filter_preview);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(recoloured(s).size(), 12u * 4);
    EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(fixtures::same_document(s.document, before));
    // The first apply closed the preview and the undo emptied the list, so this call has nothing
    // to work on and must add no step.
    EXPECT_FALSE(apply_filter(s)) << "nothing previewed: no refusal";
    EXPECT_TRUE(s.undo.empty());
}

TEST(Filters, SharedCelsAreWrittenOnce) {
    // Frames 0 and 1 share cel A; C and D follow.
    Session one_frame = filled_session(fixtures::doc_from_blocks({"AACD"}));
    start_recolour(one_frame);
    EXPECT_FALSE(apply_filter(one_frame));
    ASSERT_EQ(one_frame.undo.size(), 1u);
    // Writing the shared cel twice would give the same picture, so only the number of Ops can show
    // that it was written once.
    EXPECT_EQ(one_frame.undo.back().ops.size(), 1u);
    EXPECT_EQ(recoloured(one_frame, 1), recoloured(one_frame, 0));
    EXPECT_EQ(recoloured(one_frame, 2), "") << "on this frame only";

    Session every_frame = filled_session(fixtures::doc_from_blocks({"AACD"}));
    const Document before = clone_document(every_frame.document);
    start_recolour(every_frame);
    every_frame.filter_preview->all_frames = true;
    EXPECT_FALSE(apply_filter(every_frame));
    ASSERT_EQ(every_frame.undo.size(), 1u);
    EXPECT_EQ(every_frame.undo.back().ops.size(), 3u) << "one Op per distinct cel";
    // A cel here has six cells, hence 24 characters for each of the four frames, including both
    // that share the first cel.
    for (std::uint64_t f = 0; f < 4; ++f) EXPECT_EQ(recoloured(every_frame, f).size(), 6u * 4) << f;
    undo_step(every_frame);
    EXPECT_TRUE(fixtures::same_document(every_frame.document, before));
}

TEST(Filters, IdentityFilterMakesNoStep) {
    Session s = filled_session(*new_document(4, 3, fixtures::test_font()));
    ASSERT_TRUE(start_filter(s, EffectKind::Levels));
    // Levels starts with values that change nothing, so no cells are listed. Applying it still
    // closes the preview, though no step is made.
    EXPECT_TRUE(filter_preview_cells(s, {0, 0, 4, 3}).empty());
    EXPECT_FALSE(apply_filter(s));
    EXPECT_TRUE(s.undo.empty());
    EXPECT_FALSE(s.filter_preview);
}

// Pins the switch between two ways of writing on a cel of 100 filled cells: with 71 changed cells
// the step lists them one by one, and with 72 it replaces the cel as a whole.
TEST(Filters, ManyChangedCellsReplaceTheWholeCel) {
    struct Case {
        std::uint32_t changed;
        bool whole_cel;
    };
    for (const Case& c : {Case{72, true}, Case{71, false}}) {
        Session s = new_session(*new_document(10, 10, fixtures::test_font()));
        for (std::uint32_t i = 0; i < 100; ++i) {
            // Places cell i at column i % 10 and row i / 10, so 37 lands at (7, 3). Cells from
            // c.changed onwards get colour 8, which the filter does not match.
            set_grid_cell(s.document.cels[0], static_cast<std::int32_t>(i % 10),
                          static_cast<std::int32_t>(i / 10), glyph_cell(1, i < c.changed ? 7 : 8));
        }
        start_recolour(s);
        EXPECT_FALSE(apply_filter(s));
        ASSERT_EQ(s.undo.size(), 1u);
        ASSERT_EQ(s.undo.back().ops.size(), 1u);
        // The undo record holds the inverse, and its type shows which form the edit took.
        const Op& inverse = s.undo.back().ops[0];
        EXPECT_EQ(std::holds_alternative<ReplaceCel>(inverse), c.whole_cel) << c.changed;
        if (const auto* cells = std::get_if<SetCells>(&inverse)) {
            EXPECT_EQ(cells->entries.size(), c.changed);
        }
        // Replacing the whole cel must carry the unchanged cells along, so all 100 are still
        // filled afterwards.
        EXPECT_EQ(s.document.cels[0].filled(), 100u);
        EXPECT_EQ(recoloured(s).size(), std::size_t{c.changed} * 4) << c.changed;
    }
}

TEST(Filters, RefusedTargetsKeepThePreview) {
    struct Case {
        const char* name;
        std::vector<fixtures::Entry> entries;
        std::uint64_t current;
        // Optional because 0 is a real layer index. In the group case the layer's kind alone
        // causes the refusal.
        std::optional<std::size_t> locked;
    };
    for (const Case& c :
         {Case{"locked layer", {{0, false}}, 0, 0}, Case{"a group", {{1, false}, {0, true}}, 1, std::nullopt},
          Case{"inside a locked group", {{1, false}, {0, true}}, 0, 1}}) {
        Document d = fixtures::layered_document(3, 2, fixtures::test_font(), c.entries);
        if (c.locked) d.layers[*c.locked].locked = true;
        Session s = filled_session(std::move(d));
        s.current_layer = c.current;
        const Document before = clone_document(s.document);
        // Starting the filter and setting its values succeed even on a layer that cannot be
        // filtered. The target is tested only by the check and by apply.
        start_recolour(s);
        EXPECT_EQ(check_filter_target(s), NoticeKind::FilterLayerLocked) << c.name;
        EXPECT_EQ(apply_filter(s), NoticeKind::FilterLayerLocked) << c.name;
        EXPECT_TRUE(s.filter_preview) << c.name;
        // On a refused target the preview stays open but shows no changed cells.
        EXPECT_TRUE(filter_preview_cells(s, {0, 0, 3, 2}).empty()) << c.name;
        EXPECT_EQ(shown_notice(s), text::ErrorMessage(text::ErrorMessageKind::FilterLayerLocked)) << c.name;
        EXPECT_TRUE(fixtures::same_document(s.document, before)) << c.name;
        EXPECT_TRUE(s.undo.empty()) << c.name;
    }
}

TEST(Filters, ReplaceGlyphNeedsBothGlyphsInTheFont) {
    Session s = filled_session(*new_document(3, 2, fixtures::test_font()));
    ASSERT_TRUE(start_filter(s, EffectKind::ReplaceGlyph));
    ASSERT_TRUE(set_filter_params(s, {EffectKind::ReplaceGlyph, {GlyphParam{1}, GlyphParam{2}}}));
    EXPECT_FALSE(check_filter_target(s));
    EXPECT_EQ(filter_preview_cells(s, {0, 0, 3, 2}).size(), 6u);
    // Glyph 5 is accepted as a value, since the font is consulted only when the target is checked
    // or the filter applied.
    ASSERT_TRUE(set_filter_params(s, {EffectKind::ReplaceGlyph, {GlyphParam{5}, GlyphParam{2}}}));
    EXPECT_EQ(apply_filter(s), NoticeKind::FilterGlyphMissing) << "a From glyph the font lacks";
    EXPECT_EQ(shown_notice(s), text::ErrorMessage(text::ErrorMessageKind::FilterGlyphMissing));
    EXPECT_TRUE(s.undo.empty());
    EXPECT_TRUE(s.filter_preview);
}

TEST(Filters, ParameterValuesAreChecked) {
    Session s = new_session(*new_document(3, 2, fixtures::test_font()));
    // One past the last colour index, used below as a value that is just out of range.
    const auto palette = static_cast<ColorId>(s.document.palette.size());
    EXPECT_FALSE(set_filter_params(s, {EffectKind::Hue, {0, 0, 0, ChoiceParam{0}}})) << "nothing previewed";
    EXPECT_FALSE(start_filter(s, EffectKind::Wave)) << "a live effect is no filter";
    EXPECT_FALSE(s.filter_preview);

    ASSERT_TRUE(start_filter(s, EffectKind::Hue));
    // A copy, so that the loop can compare the session's values with it after each rejected set.
    const std::vector<ParamValue> defaults = s.filter_preview->values.values;
    EXPECT_EQ(defaults, (std::vector<ParamValue>{0, 0, 0, ChoiceParam{2}}));
    // One fault per entry: a kind other than the previewed one, too few values, a number beyond
    // its range, a choice that does not exist, and a colour where a number belongs. None of them
    // may alter the values already set.
    for (const EffectValues& bad : {EffectValues{EffectKind::Levels, {0, 255, 100, ChoiceParam{2}}},
                                    EffectValues{EffectKind::Hue, {0, 0, 0}},
                                    EffectValues{EffectKind::Hue, {181, 0, 0, ChoiceParam{2}}},
                                    EffectValues{EffectKind::Hue, {0, 0, 0, ChoiceParam{3}}},
                                    EffectValues{EffectKind::Hue, {0, ColorParam{0}, 0, ChoiceParam{2}}}}) {
        EXPECT_FALSE(set_filter_params(s, bad));
        EXPECT_EQ(s.filter_preview->values.values, defaults);
    }

    ASSERT_TRUE(start_filter(s, EffectKind::ReplaceColor));
    s.filter_preview->all_frames = true;
    ASSERT_TRUE(start_filter(s, EffectKind::ReplaceColor));
    EXPECT_FALSE(s.filter_preview->all_frames) << "a new filter starts on this frame";
    // A colour index outside the palette is not rejected like the values above but replaced by 0,
    // while the last valid index is kept.
    ASSERT_TRUE(set_filter_params(
        s, {EffectKind::ReplaceColor, {ColorParam{palette}, ColorParam{palette - 1}, ChoiceParam{0}}}));
    EXPECT_EQ(s.filter_preview->values.values[0], ParamValue{ColorParam{0}});
    EXPECT_EQ(s.filter_preview->values.values[1], ParamValue{ColorParam{palette - 1}});
    cancel_filter(s);
    EXPECT_FALSE(s.filter_preview);
}

}  // namespace
}  // namespace quillmere::core
