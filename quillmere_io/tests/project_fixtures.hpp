/*
 * Builds drawings in memory: parts_of fills core::LoadedParts with small_font and marked_grid,
 * share_cel can then make two frames show one cel, document_of turns the parts into a document,
 * and with_picture adds a small_reference. share_cel has to run before document_of, since it edits
 * the parts. expect_same_document compares two documents part by part. Trouble in building the
 * font, the drawing or the PNG is recorded as a test failure.
 */
#pragma once
// Small drawings for the file tests and a comparison that names the first
// field in which two drawings differ.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_io/project/referenceblock.hpp"

namespace quillmere::io::fixtures {

// A 3 x 2 font: glyph 0 'A', glyph 1 'B', glyph 7 with no character and
// glyph 9 with a character past the BMP.
inline core::FontHandle small_font() {
    core::FontHandle font = *core::new_font(3, 2);
    const struct {
        core::GlyphId id;
        std::optional<char32_t> c;
        core::Bitmap bits;
    } glyphs[] = {
        {0, U'A', {1, 0, 1, 0, 1, 0}},
        {1, U'B', {1, 1, 1, 0, 0, 0}},
        {7, std::nullopt, {0, 0, 0, 0, 0, 1}},
        {9, U'\U0001F600', {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& g : glyphs) {
        if (!core::insert_font_glyph(font, g.id, g.c, g.bits)) ADD_FAILURE() << "glyph " << g.id;
    }
    return font;
}

inline core::Cell glyph_cell(core::GlyphId id, core::ColorId color, std::optional<core::ColorId> back = {}) {
    return core::Cell(core::CellGlyph{id, color}, back);
}
inline core::Cell back_cell(core::ColorId color) { return core::Cell(std::nullopt, color); }

// A grid with a few cells set, in a pattern picked by seed.
inline core::Grid marked_grid(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    // Seed 8 gives glyph 0 in colour 3 at the first cell and background 1 at the last. Later
    // writes win where places coincide: at 1 x 1 the background replaces the first glyph, and at 2
    // x 1 glyph 7 replaces the background.
    core::Grid g = core::new_grid(w, h);
    core::set_grid_cell(g, 0, 0, glyph_cell(seed % 2, seed % 5));
    core::set_grid_cell(g, static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(h - 1),
                        back_cell(seed % 7));
    if (w > 1) core::set_grid_cell(g, 1, 0, glyph_cell(7, 2, 3));
    return g;
}

// Parts of a drawing with the given layers and frames, one cel of its own
// for every slot.
inline core::LoadedParts parts_of(std::uint32_t w, std::uint32_t h, std::size_t layers, std::size_t frames) {
    core::LoadedParts parts;
    parts.palette = core::default_palette();
    parts.font = small_font();
    parts.width = w;
    parts.height = h;
    for (std::size_t i = 0; i < layers; ++i) {
        core::Layer layer;
        layer.name = "Layer " + std::to_string(i + 1);
        parts.layers.push_back(layer);
    }
    parts.frames.assign(frames, 100);
    std::vector<std::uint32_t> slots;
    // Slot k belongs to layer k % layers of frame k / layers, the order share_cel relies on, and
    // gets its own cel k. With k as the seed, neighbouring cels differ, so a swap of two shows up
    // in a comparison.
    for (std::size_t k = 0; k < layers * frames; ++k) {
        slots.push_back(static_cast<std::uint32_t>(parts.cels.size()));
        parts.cels.push_back(marked_grid(w, h, static_cast<std::uint32_t>(k)));
    }
    parts.slots = slots;
    return parts;
}

// Makes slot (layer, to) show the cel of slot (layer, from), dropping the
// cel it showed and numbering the cels again in order of first use.
inline void share_cel(core::LoadedParts& parts, std::size_t layer, std::size_t from, std::size_t to) {
    std::vector<std::uint32_t>& slots = *parts.slots;
    const std::size_t layers = parts.layers.size();
    // With 2 layers and 2 frames the slots are 0 1 2 3. Sharing layer 0 of frame 0 with frame 1
    // makes them 0 1 0 3; cel 2 is then unused and dropped below, cel 3 becomes 2, and the result
    // is 0 1 0 2 with three cels.
    slots[to * layers + layer] = slots[from * layers + layer];
    std::vector<std::optional<std::uint32_t>> renumbered(parts.cels.size());
    std::vector<core::Grid> cels;
    for (std::uint32_t& slot : slots) {
        if (!renumbered[slot]) {
            renumbered[slot] = static_cast<std::uint32_t>(cels.size());
            cels.push_back(parts.cels[slot]);
        }
        slot = *renumbered[slot];
    }
    parts.cels = std::move(cels);
}

inline core::Document document_of(core::LoadedParts parts) {
    auto document = core::finish_loaded_document(std::move(parts));
    if (!document) {
        ADD_FAILURE() << "the fixture drawing is refused: kind " << static_cast<int>(document.error().kind);
        // The failure is already recorded; a 1 x 1 drawing lets the caller go on without reading a
        // missing value.
        return *core::new_document(1, 1, small_font());
    }
    return std::move(*document);
}

// A w x h picture with its PNG encoding.
inline core::Reference small_reference(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
    // The byte cast wraps past 255, as in 7 * 37 + 11 = 270, stored as 14. 37 is odd, so 256 bytes
    // in a row all differ.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Has to come before rgba is moved into the shared buffer below.
    auto png = encode_rgba_png(rgba.data(), w, h);
    if (!png) ADD_FAILURE() << "could not encode the picture";
    auto reference = core::new_reference(w, h, std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba)),
                                         std::make_shared<const std::vector<std::uint8_t>>(png.value_or(
                                             std::vector<std::uint8_t>{})));
    return *reference;
}

inline core::Document with_picture(core::Document d, core::Reference r) {
    return *core::with_reference(std::move(d), std::move(r));
}

// The ASSERT lines leave only this function, not the calling test. They guard what follows: equal
// sizes before b.layers is indexed or one length is passed to grids_eq and tags_eq, and fonts and
// references present on both sides before they are dereferenced.
inline void expect_same_document(const core::Document& a, const core::Document& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.cell_shape, b.cell_shape);
    EXPECT_EQ(a.mirror_x, b.mirror_x);
    EXPECT_EQ(a.mirror_y, b.mirror_y);
    EXPECT_TRUE(a.palette == b.palette) << "palettes differ";
    ASSERT_TRUE(a.font && b.font);
    EXPECT_TRUE(core::font_eq(*a.font, *b.font)) << "fonts differ";
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const core::Layer& x = a.layers[i];
        const core::Layer& y = b.layers[i];
        EXPECT_EQ(x.name, y.name) << "layer " << i;
        EXPECT_EQ(x.visible, y.visible) << "layer " << i;
        EXPECT_EQ(x.locked, y.locked) << "layer " << i;
        EXPECT_EQ(x.kind, y.kind) << "layer " << i;
        EXPECT_EQ(x.depth, y.depth) << "layer " << i;
        EXPECT_TRUE(core::layer_settings_eq(x.settings, y.settings)) << "settings of layer " << i;
    }
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.cel_slots, b.cel_slots);
    ASSERT_EQ(a.cels.size(), b.cels.size());
    EXPECT_TRUE(core::grids_eq(a.cels, b.cels, a.cels.size())) << "cels differ";
    ASSERT_EQ(a.tags.size(), b.tags.size());
    EXPECT_TRUE(core::tags_eq(a.tags, b.tags, a.tags.size())) << "tags differ";
    ASSERT_EQ(a.reference.has_value(), b.reference.has_value());
    if (a.reference) {
        EXPECT_TRUE(core::reference_eq(*a.reference, *b.reference)) << "references differ";
    }
}

}  // namespace quillmere::io::fixtures
