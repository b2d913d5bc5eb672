// The one-frame document and the document with a conversion result written
// in: what they keep of the drawing, and what a result must match to go in.
#include <gtest/gtest.h>

#include <string>

#include "document_fixtures.hpp"
#include "layer_fixtures.hpp"
#include "quillmere_core/converted_layer.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/document/derived.hpp"

namespace quillmere::core {
namespace {

using fixtures::background_of;
using fixtures::char_font;
using fixtures::Entry;
using fixtures::glyph_of;
using fixtures::layered_document;
using fixtures::put;

// Glyph ids count from 1, so this font knows 1 to 3; the refusal cases further down use 8 and 9 as
// ids it lacks.
FontHandle letters() { return char_font(2, 2, {U'a', U'b', U'c'}); }

EffectInstance effect(EffectKind kind, std::initializer_list<std::pair<std::size_t, ParamValue>> values) {
    EffectInstance e = default_effect_params(kind);
    for (const auto& [row, value] : values) EXPECT_TRUE(set_effect_param(e, row, false, 0, value));
    return e;
}

// A hue turn keyed from 0 at frame 0 to 90 at frame 2.
EffectInstance keyed_hue() {
    // The true and the frame number write keys instead of the fixed value. Between the keys the
    // value is interpolated, so frame 1 has 45, the number the baking test expects.
    EffectInstance e = default_effect_params(EffectKind::Hue);
    EXPECT_TRUE(set_effect_param(e, 0, true, 0, 0));
    EXPECT_TRUE(set_effect_param(e, 0, true, 2, 90));
    return e;
}

std::vector<Plane> planes(const Document& d, std::uint64_t frame) {
    auto composed = compose_frame(d, frame, {0, 0, d.width, d.height}, std::nullopt, std::nullopt, nullptr);
    EXPECT_TRUE(composed);
    return composed.value_or(std::vector<Plane>{});
}

::testing::AssertionResult same_planes(const std::vector<Plane>& a, const std::vector<Plane>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " planes, not " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].opacity != b[i].opacity || !grid_eq(a[i].grid, b[i].grid)) {
            return ::testing::AssertionFailure() << "plane " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// Two plain layers over two frames, every cel marked by its layer and frame.
Document two_by_two() {
    Document d = layered_document(3, 2, letters(), {{}, {}}, 2);
    d.frames = {40, 70};
    for (std::uint64_t l = 0; l < 2; ++l) {
        for (std::uint64_t f = 0; f < 2; ++f) put(d, l, f, 0, 0, glyph_of(1 + static_cast<GlyphId>(l), 2 * l + f));
    }
    d.tags.push_back(Tag{"all", 0, 1});
    return d;
}

// The result has two layers in one frame, hence slots 0 and 1. Cells and font are shared with the
// source, not copied, which keeps making such a document cheap. Tags are dropped, as the frames
// they span are gone.
TEST(FrameDocument, KeepsTheFramesCelsSharedAndDropsTheRest) {
    const Document d = two_by_two();
    const Document one = frame_document(d, 1);
    ASSERT_TRUE(validate_document(one));
    EXPECT_EQ(one.frames, (std::vector<std::uint32_t>{70}));
    EXPECT_EQ(one.cel_slots, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(one.slot_stride, 2u);
    EXPECT_TRUE(one.tags.empty());
    EXPECT_TRUE(one.font.shares_with(d.font));
    for (std::uint64_t l = 0; l < 2; ++l) {
        EXPECT_TRUE(cel_at(one, l, 0)->shares_cells_with(*cel_at(d, l, 1))) << l;
    }

    // Past the last frame: its duration, and nothing to show.
    const Document past = frame_document(d, 5);
    ASSERT_TRUE(validate_document(past));
    EXPECT_EQ(past.frames, (std::vector<std::uint32_t>{70}));
    EXPECT_EQ(past.cels.size(), 2u);
    for (const Grid& cel : past.cels) EXPECT_EQ(cel.filled(), 0u);
}

TEST(FrameDocument, FreezesMotionAtTheFrame) {
    Document d = layered_document(3, 2, letters(), {{}, {}}, 11);
    // Halfway between the keys at 0 and 10, frame 5 gives (5, 0). That value must end up as the
    // fixed one with the keys removed, or the single frame would show the position of frame 0.
    d.layers[1].settings.position.keys = {{0, {0, 0}}, {10, {10, 0}}};
    const Document one = frame_document(d, 5);
    const PairTrack& position = one.layers[1].settings.position;
    EXPECT_TRUE(position.keys.empty());
    EXPECT_EQ(position.static_value, (MotionPair{5, 0}));
    EXPECT_FALSE(has_motion_keys(one.layers[1].settings));
}

// Bottom first: A and B inside Inner (jitter), C with its own wave, D with
// keyed colours only, all inside Outer with a keyed hue of its own.
Document live_tree() {
    // By index: 0 is A, 1 is B, 2 is Inner, 3 is C, 4 is D and 5 is Outer. The tests below pick
    // layers by these numbers.
    Document d = layered_document(10, 8, letters(),
                                  {{2}, {2}, {1, true}, {1}, {1}, {0, true}}, 3);
    for (std::uint64_t f = 0; f < 3; ++f) {
        for (std::int32_t y = 0; y < 8; ++y) {
            put(d, 0, f, 4, y, glyph_of(1, 2));
            put(d, 1, f, 6, y, background_of(3));
            put(d, 3, f, 1, y, glyph_of(2, 4));
            put(d, 4, f, 8, y, Cell(CellGlyph{3, 5}, 6));
        }
    }
    d.layers[2].settings.effects.push_back(effect(EffectKind::Jitter, {{1, 2}, {2, 1}}));
    d.layers[3].settings.effects.push_back(effect(EffectKind::Wave, {{1, 2}}));
    // The hue stands after the wave on the same layer, so baking the wave has to deal with a
    // colour effect that follows it.
    d.layers[3].settings.effects.push_back(keyed_hue());
    d.layers[4].settings.effects.push_back(keyed_hue());
    d.layers[4].settings.position.keys = {{0, {0, 0}}, {2, {0, 2}}};
    d.layers[5].settings.effects.push_back(keyed_hue());
    return d;
}

TEST(FrameDocument, BakesLiveEffectsAndLooksLikeTheFrame) {
    const Document d = live_tree();
    ASSERT_TRUE(validate_document(d));
    for (std::uint64_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const Document one = frame_document(d, f);
        ASSERT_TRUE(validate_document(one));
        // The main promise: frame 0 of the new document shows the same planes as frame f of the
        // drawing, however much was baked or frozen.
        EXPECT_TRUE(same_planes(planes(one, 0), planes(d, f)));
    }

    const Document one = frame_document(d, 1);
    // Inner's jitter and C's wave are in the cells now.
    for (std::size_t baked : {0u, 1u, 2u, 3u}) EXPECT_TRUE(one.layers[baked].settings.effects.empty()) << baked;
    // D and Outer keep their colour effects, fixed at the frame.
    for (std::size_t kept : {4u, 5u}) {
        ASSERT_EQ(one.layers[kept].settings.effects.size(), 1u) << kept;
        // At frame 1 the hue is halfway from 0 to 90. The key must go, because the new document
        // has just frame 0, where the keyed value would be 0.
        const ParamTrack& hue = one.layers[kept].settings.effects[0].tracks[0];
        EXPECT_TRUE(hue.keys.empty());
        EXPECT_EQ(hue.static_value, ParamValue{45}) << kept;
    }
    EXPECT_EQ(one.layers[4].settings.position.static_value, (MotionPair{0, 1}));
    // A layer with nothing to bake shares its cel.
    EXPECT_TRUE(cel_at(one, 4, 0)->shares_cells_with(*cel_at(d, 4, 1)));
    EXPECT_FALSE(grid_eq(*cel_at(one, 3, 0), *cel_at(d, 3, 1))) << "the wave moved the cells";
}

// A result for the two-by-two drawing: one cel per frame, one more frame.
ConvertedLayer result_for(const Document& d) {
    ConvertedLayer r;
    r.name = "picture";
    r.new_colours = {{1, 2, 3}};
    for (int f = 0; f < 3; ++f) {
        Grid g = new_grid(d.width, d.height);
        set_grid_cell(g, f, 1, Cell(CellGlyph{3, static_cast<ColorId>(d.palette.size())}, std::nullopt));
        r.cels.push_back(g);
    }
    r.new_durations = {90};
    r.palette_base = d.palette.size();
    r.frame_base = d.frames.size();
    return r;
}

TEST(ConvertedLayerDocument, AddsColoursFramesAndTheLayerOnTop) {
    const Document d = two_by_two();
    // Kept for comparing afterwards, since the new document may share cells with the drawing and
    // must not write through to it.
    const Document before = d;
    const auto out = converted_layer_document(d, result_for(d));
    ASSERT_TRUE(out);
    ASSERT_TRUE(validate_document(*out));
    EXPECT_TRUE(fixtures::same_document(d, before)) << "the drawing is not changed";

    EXPECT_EQ(out->palette.size(), d.palette.size() + 1);
    EXPECT_EQ(out->palette.back(), (Rgb{1, 2, 3}));
    EXPECT_EQ(out->frames, (std::vector<std::uint32_t>{40, 70, 90}));
    EXPECT_EQ(out->tags.size(), 1u);
    ASSERT_EQ(out->layers.size(), 3u);
    const Layer& added = out->layers[2];
    EXPECT_EQ(added.name, "picture");
    EXPECT_EQ(added.kind, LayerKind::Plain);
    EXPECT_EQ(added.depth, 0);
    EXPECT_TRUE(added.visible);
    EXPECT_FALSE(added.locked);
    for (std::uint64_t f = 0; f < 3; ++f) {
        EXPECT_EQ(grid_cell(*cel_at(*out, 2, f), static_cast<std::int32_t>(f), 1)->glyph()->id, 3u) << f;
        // The old layers keep their one filled cell in frames 0 and 1 and get empty cels in the
        // added frame 2.
        for (std::uint64_t l = 0; l < 2; ++l) EXPECT_EQ(cel_at(*out, l, f)->filled(), f < 2 ? 1u : 0u);
    }

    // Written into the frame document, as the preview does.
    ConvertedLayer one_frame = result_for(d);
    one_frame.cels.resize(1);
    one_frame.new_durations.clear();
    const auto preview = converted_layer_document(frame_document(d, 1), one_frame);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->frames, (std::vector<std::uint32_t>{70}));
    EXPECT_EQ(preview->layers.size(), 3u);
}

TEST(ConvertedLayerDocument, NamesAreCutToSixtyFourCharacters) {
    const Document d = two_by_two();
    struct Case {
        std::string name;
        std::string kept;
    };
    std::string wide;
    // In UTF-8 this letter takes two bytes, so the name is 64 characters but 128 bytes long. A cut
    // that counts bytes would keep 32 letters, or split one at an odd length.
    for (int i = 0; i < 64; ++i) wide += "é";
    const Case cases[] = {
        {std::string(80, 'x'), std::string(64, 'x')},
        {wide + "abc", wide},
        {wide, wide},
    };
    for (const Case& c : cases) {
        ConvertedLayer r = result_for(d);
        r.name = c.name;
        EXPECT_EQ(converted_layer_document(d, r)->layers.back().name, c.kept);
    }
}

// The colours come first because the cells of the inserted layer refer to them. That op is there
// even when it is empty, so the layer is found at position 1 either way. Index 2 is above both
// existing layers, and the two differing cels give two runs.
TEST(ConversionLayerOps, OnlyTheColoursAndTheLayerWithoutNewFrames) {
    const Document d = two_by_two();
    ConvertedLayer r = result_for(d);
    r.cels.pop_back();
    r.new_durations.clear();
    r.new_colours.clear();
    const std::vector<Op> ops = conversion_layer_ops(r, d);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(std::get<AddColors>(ops[0]).colors.empty());
    const auto& insert = std::get<InsertLayer>(std::get<Structure>(ops[1]));
    EXPECT_EQ(insert.index, 2u);
    EXPECT_EQ(insert.runs.size(), 2u);
}

TEST(CheckConversionResult, RefusesWhatNoLongerFits) {
    const Document d = two_by_two();
    // One past the last valid id, so bound - 1 must pass and bound must be refused.
    const ColorId bound = static_cast<ColorId>(d.palette.size() + 1);  // the palette and the one added
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture the bound and get it as an
        // argument.
        void (*change)(ConvertedLayer&, ColorId);
        std::optional<DocumentError> error;
    };
    // The frames of the drawing plus the new durations must equal the number of cels. With 3 cels
    // and 2 frames, two durations give 4 and none gives 2, and both are refused. Four durations
    // exceed the cels themselves, where an unsigned subtraction would wrap. When a cell has both a
    // wrong glyph and a wrong colour, the glyph is the one reported.
    const Case cases[] = {
        {"fits", [](ConvertedLayer&, ColorId) {}, std::nullopt},
        {"a colour was added", [](ConvertedLayer& r, ColorId) { --r.palette_base; }, DocumentErrorKind::Outdated},
        {"a frame was added", [](ConvertedLayer& r, ColorId) { r.new_durations.push_back(5); },
         DocumentErrorKind::Outdated},
        {"a frame was deleted", [](ConvertedLayer& r, ColorId) { r.new_durations.clear(); },
         DocumentErrorKind::Outdated},
        {"more new frames than cels", [](ConvertedLayer& r, ColorId) { r.new_durations.assign(4, 5); },
         DocumentErrorKind::Outdated},
        {"the canvas was resized", [](ConvertedLayer& r, ColorId) { r.cels[2] = new_grid(3, 3); },
         DocumentErrorKind::Outdated},
        {"a glyph the font lacks",
         [](ConvertedLayer& r, ColorId) { set_grid_cell(r.cels[1], 2, 0, glyph_of(9)); },
         DocumentError::unknown_glyph(9)},
        {"the last colour there is",
         [](ConvertedLayer& r, ColorId b) { set_grid_cell(r.cels[0], 2, 0, background_of(b - 1)); },
         std::nullopt},
        {"a background past the colours",
         [](ConvertedLayer& r, ColorId b) { set_grid_cell(r.cels[0], 2, 0, background_of(b)); },
         DocumentError::unknown_color(bound)},
        {"a glyph colour past the colours",
         [](ConvertedLayer& r, ColorId b) { set_grid_cell(r.cels[2], 2, 0, glyph_of(1, b + 4)); },
         DocumentError::unknown_color(bound + 4)},
        {"the glyph is checked before its colour",
         [](ConvertedLayer& r, ColorId b) { set_grid_cell(r.cels[0], 2, 1, glyph_of(8, b)); },
         DocumentError::unknown_glyph(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, as the change alters it in place.
        ConvertedLayer r = result_for(d);
        c.change(r, bound);
        // The check and the building of the document must give the same verdict and the same
        // error, so a caller may use either one.
        const auto checked = check_conversion_result(r, d, *d.font);
        const auto built = converted_layer_document(d, r);
        if (!c.error) {
            EXPECT_TRUE(checked);
            EXPECT_TRUE(built);
            continue;
        }
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), *c.error);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), *c.error);
    }
}

}  // namespace
}  // namespace quillmere::core
