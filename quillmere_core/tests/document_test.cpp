/*
 * Checks the document rules: creating, validating, loading, copying and comparing documents. Many
 * tests take a small sound document, change one thing and look at the error or the equality that
 * comes back. Error texts go through text::language_override, a global that is reset after use so
 * that later code does not inherit it. Layers are stored bottom first and the slot table runs
 * frame by frame, slot_stride entries to a frame, which is how the literal slot lists are to be
 * read.
 */
#include <gtest/gtest.h>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_text/language.hpp"
#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::doc_from_blocks;
using fixtures::marked_grid;
using fixtures::test_font;

// Forces the language for the length of the call. The override is then cleared, not put back to
// its former value, so a caller that had set its own has lost it.
std::string message(const DocumentError& e, text::Language language) {
    text::language_override = language;
    std::string out;
    fmt_document_error(out, e);
    text::language_override.reset();
    return out;
}

// Each call makes a buffer of its own, so two results of the same size are equal in content but
// not in identity.
SharedBytes bytes(std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 7); }

TEST(NewDocument, CanvasSidesAreOneTo1024) {
    for (auto [w, h] : {std::pair{0u, 10u}, {1025u, 10u}, {10u, 0u}, {10u, 1025u}}) {
        auto d = new_document(w, h, test_font());
        ASSERT_FALSE(d);
        EXPECT_EQ(d.error().kind, DocumentErrorKind::BadCanvasSize);
    }
    for (auto [w, h] : {std::pair{1u, 1u}, {1024u, 1024u}}) {
        auto d = new_document(w, h, test_font());
        ASSERT_TRUE(d);
        EXPECT_TRUE(validate_document(*d));
    }
}

TEST(NewDocument, StartsWithOneEmptyLayerAndFrame) {
    // The layer's name is stored as text when the document is made, so the override must be in
    // place before new_document and can go straight after it.
    text::language_override = text::Language::French;
    Document d = *new_document(80, 25, test_font());
    text::language_override.reset();
    EXPECT_EQ(d.layers.size(), 1u);
    EXPECT_EQ(d.layers[0].name, "Calque 1");
    EXPECT_TRUE(d.layers[0].visible);
    EXPECT_FALSE(d.layers[0].locked);
    EXPECT_EQ(d.layers[0].kind, LayerKind::Plain);
    EXPECT_TRUE(layer_settings_eq(d.layers[0].settings, LayerSettings{}));
    EXPECT_EQ(d.frames, std::vector<std::uint32_t>{100});
    EXPECT_EQ(d.cel_slots, std::vector<std::uint32_t>{0});
    EXPECT_EQ(d.slot_stride, 1u);
    ASSERT_EQ(d.cels.size(), 1u);
    EXPECT_EQ(d.cels[0].filled(), 0u);
    EXPECT_EQ(d.cels[0].width(), 80u);
    EXPECT_EQ(d.cell_shape, cell_shape_native);
    EXPECT_FALSE(d.reference || d.mirror_x || d.mirror_y);

    ASSERT_EQ(d.palette.size(), 64u);
    EXPECT_EQ(d.palette[0], (Rgb{0x2e, 0x22, 0x2f}));
    EXPECT_EQ(d.palette[9], (Rgb{0xff, 0xff, 0xff}));
    EXPECT_EQ(d.palette[63], (Rgb{0xfd, 0xcb, 0xb0}));

    text::language_override = text::Language::English;
    EXPECT_EQ(new_document(1, 1, test_font())->layers[0].name, "Layer 1");
    text::language_override.reset();
}

// A valid two-layer, three-frame document to break one way or another.
Document sound() {
    // Cels are numbered at first sight, frame by frame: A is 0, C is 1 and B is 2, so the slots
    // are 0 1, 0 1, 2 1. The cases below rely on these numbers.
    Document d = doc_from_blocks({"AAB", "CCC"}, 4, 3);
    d.tags = {{"walk", 0, 2}};
    return d;
}

// spoil is a plain function pointer, so the lambdas in the table cannot capture. A bare
// DocumentErrorKind converts to error where no numbers go with it.
struct ValidationCase {
    const char* what;
    void (*spoil)(Document&);
    DocumentError error;
    const char* english;
    const char* french;
};

// Each case breaks one rule, or two to show which check comes first.
const ValidationCase validation_cases[] = {
    {"zero width", [](Document& d) { d.width = 0; }, DocumentErrorKind::BadCanvasSize,
     "canvas must be 1 to 1024 cells per side", "le canevas fait de 1 à 1024 cases de côté"},
    {"no layer, no frame", [](Document& d) { d.layers.clear(); d.frames.clear(); }, DocumentErrorKind::NoLayer,
     "a document needs at least one layer", "un document a besoin d'au moins un calque"},
    {"no frame", [](Document& d) { d.frames.clear(); }, DocumentErrorKind::NoFrame,
     "a document needs at least one frame", "un document a besoin d'au moins une image"},
    {"slot missing", [](Document& d) { d.cel_slots.pop_back(); }, DocumentErrorKind::CelCount,
     "expected one cel per layer and frame", "il faut un dessin par calque et par image"},
    {"too many cells before a bad cel",
     [](Document& d) {
         // Ends as 50 layers of one frame: 50 x 1 x 1024 x 1024 = 52,428,800 cells. The total
         // counts slots, not stored grids, since all 50 slots name one cel. That cel is 3 x 3 and
         // used by every layer, so the total must be checked before cel sizes and blocks.
         d = doc_from_blocks({std::string(50, 'A')}, 1024, 1024);
         d.frames.assign(1, 100);
         d.layers.resize(50);
         d.slot_stride = 50;
         d.cel_slots.assign(50, 0);
         d.cels.assign(1, new_grid(3, 3));
     },
     DocumentError::too_many_cells(52'428'800, 50'000'000),
     "too many cells: 52,428,800 is over the limit of 50,000,000 (layers × frames × width × height)",
     "trop de cases : 52\u00a0428\u00a0800 dépasse la limite de 50\u00a0000\u00a0000 (calques × images × "
     "largeur × hauteur)"},
    {"bad cel before a bad mirror", [](Document& d) { d.cels[1] = new_grid(4, 2); d.mirror_x = 0; },
     DocumentErrorKind::CelSize, "a cel does not match the canvas size",
     "un dessin ne correspond pas à la taille du canevas"},
    {"cel in two runs", [](Document& d) { d.cel_slots[2] = 1; }, DocumentErrorKind::BadBlocks,
     "the drawings of the frames are not in one run per layer",
     "les dessins des images ne forment pas une seule suite par calque"},
    {"mirror past the canvas", [](Document& d) { d.mirror_y = 6; }, DocumentErrorKind::BadMirror,
     "a mirror axis lies outside the canvas", "un axe de symétrie est hors du canevas"},
    {"top entry nested", [](Document& d) { d.layers[1].depth = 1; }, DocumentError(DocumentErrorKind::BadGroups),
     "a layer is deeper than its group allows, or in more than 8 groups",
     "un calque est plus profond que son groupe ne le permet, ou dans plus de 8 groupes"},
    {"second tag reversed",
     [](Document& d) {
         // Tag 0 from sound() is fine, so the reversed one is number 1, counted from zero. The tag
         // after it runs past the last frame, 2, but the earlier one is reported.
         d.tags.push_back({"back", 2, 1});
         d.tags.push_back({"far", 0, 3});
     },
     DocumentError::bad_tag(1), "tag 1 does not fit the frames", "l'étiquette 1 sort des images"},
    {"reference too opaque",
     [](Document& d) {
         d.reference = *new_reference(2, 2, bytes(16), bytes(3));
         d.reference->opacity = 101;
     },
     DocumentErrorKind::BadPlacement,
     "a reference needs an opacity of 0 to 100, a width of 1 to 65536 pixels and a position within "
     "1048576 pixels of the corner",
     "une référence demande une opacité de 0 à 100, une largeur de 1 à 65536 pixels et une position à "
     "1048576 pixels au plus du coin"},
};

TEST(ValidateDocument, ReportsTheFirstFailingCheckInBothLanguages) {
    ASSERT_TRUE(validate_document(sound()));
    for (const ValidationCase& c : validation_cases) {
        Document d = sound();
        c.spoil(d);
        auto result = validate_document(d);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_EQ(message(result.error(), text::Language::English), c.english) << c.what;
        EXPECT_EQ(message(result.error(), text::Language::French), c.french) << c.what;
    }
}

TEST(DocumentErrorText, TheKindsValidationDoesNotRaise) {
    struct Case {
        DocumentError error;
        const char* english;
        const char* french;
    };
    const Case cases[] = {
        {DocumentError::unknown_glyph(12), "unknown glyph 12", "glyphe 12 inconnu"},
        {DocumentError::unknown_color(70), "unknown color 70", "couleur 70 inconnue"},
        {DocumentErrorKind::BadPicture, "a picture is at least 1 by 1 pixel and holds 4 bytes per pixel",
         "une image fait au moins 1 pixel sur 1 et compte 4 octets par pixel"},
        {DocumentErrorKind::Outdated, "the drawing changed since the layer was computed",
         "le dessin a changé depuis le calcul du calque"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message(c.error, text::Language::English), c.english);
        EXPECT_EQ(message(c.error, text::Language::French), c.french);
    }
}

TEST(ValidateDocument, LimitsAreInclusive) {
    // 50 layers x 1 frame x 1000 x 1000. The fixture gives one layer of 50 frames, so layers,
    // frames, stride and slots must be changed together.
    Document at_limit = doc_from_blocks({std::string(50, 'A')}, 1000, 1000);
    at_limit.frames.assign(1, 100);
    at_limit.layers.resize(50);
    at_limit.slot_stride = 50;
    at_limit.cel_slots.resize(50);
    at_limit.cels.clear();
    for (std::uint32_t i = 0; i < 50; ++i) {
        // Each layer needs a cel of its own: one cel named by two layers would break the one-run
        // rule and fail as BadBlocks.
        at_limit.cel_slots[i] = i;
        at_limit.cels.push_back(new_grid(1000, 1000));
    }
    EXPECT_TRUE(validate_document(at_limit));  // exactly 50,000,000 cells

    Document d = sound();
    // With a width of 4 the highest axis is 7 and 8 is refused; the height of 3 likewise makes 6
    // too far in the table above.
    d.mirror_x = 2 * d.width - 1;
    d.mirror_y = 1;
    EXPECT_TRUE(validate_document(d));
    d.mirror_x = 2 * d.width;
    EXPECT_EQ(validate_document(d).error().kind, DocumentErrorKind::BadMirror);

    Document groups = sound();
    groups.layers.push_back({});
    // Layers run bottom first, so the group entry comes after the two layers it holds, which sit
    // one deeper. Once it turns plain, they belong to no group.
    groups.layers[0].depth = 1;
    groups.layers[1].depth = 1;
    groups.layers[2].kind = LayerKind::OpenGroup;
    groups.slot_stride = 3;
    // Layer 0 shows cels 0, 0, 4, layer 1 shows 1, 1, 1 and the group entry 2, 3, 5. No cel
    // appears in two layers, so the block rule holds.
    groups.cel_slots = {0, 1, 2, 0, 1, 3, 4, 1, 5};
    groups.cels = {marked_grid(4, 3, 0), marked_grid(4, 3, 1), marked_grid(4, 3, 2),
                   marked_grid(4, 3, 3), marked_grid(4, 3, 4), marked_grid(4, 3, 5)};
    EXPECT_TRUE(validate_document(groups));
    groups.layers[2].kind = LayerKind::Plain;
    EXPECT_EQ(validate_document(groups).error().kind, DocumentErrorKind::BadGroups);

    Document placed = sound();
    placed.reference = *new_reference(2, 2, bytes(16), bytes(3));
    placed.reference->x = max_reference_offset;
    placed.reference->shown_width = max_reference_width;
    EXPECT_TRUE(validate_document(placed));
    placed.reference->shown_width = 0;
    EXPECT_EQ(validate_document(placed).error().kind, DocumentErrorKind::BadPlacement);
}

TEST(ValidateDocument, SettingsThatDoNotFitTheFramesAreRefused) {
    Document d = sound();
    // Frames count from 0, so a key at 3 lies just past the end of three frames and one at 2 sits
    // on the last.
    d.layers[0].settings.rotation.keys = {{3, 90, easing_bezier, linear_controls}};
    EXPECT_FALSE(validate_document(d));
    d.layers[0].settings.rotation.keys[0].frame = 2;
    EXPECT_TRUE(validate_document(d));
}

// Takes a document apart as a loader would hand it over. The slot stride is not passed on, so
// finish_loaded_document has to work it out; reference, mirror axes and cell shape are dropped.
LoadedParts parts_of(Document d) {
    LoadedParts p;
    p.palette = d.palette;
    p.layers = d.layers;
    p.frames = d.frames;
    p.cels = d.cels;
    p.slots = d.cel_slots;
    p.tags = d.tags;
    p.font = d.font;
    p.width = d.width;
    p.height = d.height;
    return p;
}

TEST(FinishLoadedDocument, AssemblesTheCelTable) {
    // Without a slot list each cel is one slot, in order.
    LoadedParts plain = parts_of(doc_from_blocks({"AB", "CD"}));
    // The fixture numbered the cels A, C, B, D, which is already slot order with two layers to a
    // frame, hence a stride of 2.
    plain.slots.reset();
    auto d = finish_loaded_document(plain);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cel_slots, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(d->slot_stride, 2u);

    // A slot list naming cels out of order is compacted.
    LoadedParts listed = parts_of(doc_from_blocks({"AAB"}));
    // Cels are renumbered in order of first use: cel 1 (B) becomes 0 and cel 0 (A) becomes 1. The
    // marks show that the grids moved along with their numbers.
    listed.slots = std::vector<std::uint32_t>{1, 1, 0};
    d = finish_loaded_document(listed);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cel_slots, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(fixtures::layer_marks(*d, 0), "BBA");

    LoadedParts dangling = parts_of(doc_from_blocks({"AAB"}));
    // Only cels 0 and 1 exist, so slot 4 points nowhere and must come back as an error, not be
    // read.
    dangling.slots = std::vector<std::uint32_t>{0, 0, 4};
    EXPECT_EQ(finish_loaded_document(dangling).error().kind, DocumentErrorKind::BadBlocks);

    LoadedParts counted = parts_of(doc_from_blocks({"AB", "CD"}));
    counted.slots.reset();
    counted.cels.pop_back();
    EXPECT_EQ(finish_loaded_document(counted).error().kind, DocumentErrorKind::CelCount);
}

TEST(FinishLoadedDocument, FitsEffectParametersReadOutOfRange) {
    LoadedParts parts = parts_of(doc_from_blocks({"AAB"}));
    EffectInstance wave = default_effect_params(EffectKind::Wave);
    wave.tracks[1].static_value = 99;                          // amplitude is 0..16
    // A choice is not a number on a scale: option 7 becomes option 0, whereas 99 and 250 go to the
    // nearest limit, 16 and 100.
    wave.tracks[0].keys = {{1, ChoiceParam{7}, easing_hold, linear_controls}};
    parts.layers[0].settings.effects.push_back(wave);
    parts.layers[0].settings.opacity.static_value = 250;
    auto d = finish_loaded_document(parts);
    ASSERT_TRUE(d);
    const LayerSettings& s = d->layers[0].settings;
    EXPECT_TRUE(settings_valid(s, 3));
    EXPECT_EQ(s.effects[0].tracks[1].static_value, ParamValue{16});
    EXPECT_EQ(s.effects[0].tracks[0].keys[0].value, ParamValue{ChoiceParam{0}});
    EXPECT_EQ(s.opacity.static_value, 100);
}

TEST(Reference, PictureAndPlacementAreChecked) {
    EXPECT_EQ(new_reference(2, 2, bytes(15), bytes(1)).error().kind, DocumentErrorKind::BadPicture);
    // No pixels need no bytes, so the lengths agree here and it is the zero width that is refused.
    EXPECT_EQ(new_reference(0, 2, bytes(0), bytes(1)).error().kind, DocumentErrorKind::BadPicture);
    auto picture = new_reference(2, 2, bytes(16), bytes(1));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(placement_valid(picture->x, picture->y, picture->shown_width, picture->opacity));

    Reference r = *picture;
    r.x = max_reference_offset;
    EXPECT_TRUE(with_reference(sound(), r));
    r.y = -max_reference_offset - 1;
    EXPECT_EQ(with_reference(sound(), r).error().kind, DocumentErrorKind::BadPlacement);
    EXPECT_TRUE(with_reference(sound(), std::nullopt));
}

TEST(Copies, ShareBuffersAndStayApart) {
    Document d = sound();
    Document copy = clone_document(d);
    EXPECT_TRUE(copy.cels[0].shares_cells_with(d.cels[0]));
    EXPECT_TRUE(copy.font.shares_with(d.font));
    // The write has to give d a buffer of its own first, else the cell would appear in copy as
    // well.
    set_grid_cell(d.cels[0], 1, 1, fixtures::glyph_cell(1, 3));
    EXPECT_EQ(grid_cell(copy.cels[0], 1, 1), Cell{});
    // The fixture's bitmaps hold 0 and 1, so a 9 found in the copy could come only from the write
    // below.
    auto pixels = glyph_bitmap_mut(d.font, 1);
    ASSERT_TRUE(pixels);
    (*pixels)[0] = 9;
    EXPECT_NE((*find_glyph(*copy.font, 1)->bitmap)[0], 9);
    d.layers[0].settings.scale.static_value = 50;
    EXPECT_EQ(copy.layers[0].settings.scale.static_value, 100);
}

TEST(Equalities, CompareContentNotIdentity) {
    EXPECT_FALSE(grid_eq(new_grid(2, 3), new_grid(3, 2)));
    EXPECT_TRUE(grid_eq(marked_grid(2, 2, 4), marked_grid(2, 2, 4)));
    EXPECT_FALSE(grid_eq(marked_grid(2, 2, 4), marked_grid(2, 2, 5)));

    LayerSettings a;
    a.scale.keys = {{0, 50, easing_hold, linear_controls}};
    LayerSettings b = a;
    b.scale.keys[0].controls = ease_in_controls;
    EXPECT_TRUE(layer_settings_eq(a, b));  // controls of a hold key do not count
    // Under a bezier easing the same two sets of controls do shape the curve, so now they must
    // tell the settings apart.
    a.scale.keys[0].easing = b.scale.keys[0].easing = easing_bezier;
    EXPECT_FALSE(layer_settings_eq(a, b));

    LayerSettings on;
    on.effects.push_back(default_effect_params(EffectKind::Hue));
    LayerSettings off = on;
    off.effects[0].enabled = false;
    EXPECT_FALSE(layer_settings_eq(on, off));
    off.effects[0].enabled = true;
    off.effects[0].tracks[0].keys = {{0, 5, easing_bezier, linear_controls}};
    EXPECT_FALSE(layer_settings_eq(on, off));

    Reference r = *new_reference(1, 1, bytes(4), bytes(2));
    Reference s = r;
    s.encoded = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7, 8});
    EXPECT_FALSE(reference_eq(r, s));
    s.encoded = bytes(2);  // a separate buffer of equal bytes
    EXPECT_TRUE(reference_eq(r, s));

    std::vector<Tag> t1{{"Walk", 0, 1}};
    std::vector<Tag> t2{{"walk", 0, 1}};
    EXPECT_FALSE(tags_eq(t1, t2, 1));

    std::vector<Layer> layers(2);
    // Default layers carry default settings, so the lists agree. One entry short counts as a
    // difference although the remaining entry matches.
    std::vector<LayerSettings> list(2);
    EXPECT_FALSE(settings_list_differs(layers, list));
    list.pop_back();
    EXPECT_TRUE(settings_list_differs(layers, list));
}

}  // namespace
}  // namespace quillmere::core
