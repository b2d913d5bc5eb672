#pragma once
// Drawings with a tree of layers and characters in their fonts, for the
// tests of motion mapping and composition.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core::fixtures {

// A font of w x h cells whose glyphs carry the characters in order, ids
// from 1.
inline FontHandle char_font(std::uint32_t w, std::uint32_t h, std::initializer_list<char32_t> characters) {
    FontHandle font = *new_font(w, h);
    GlyphId id = 1;
    for (char32_t c : characters) {
        if (!insert_font_glyph(font, id++, c, Bitmap(std::size_t{w} * h, 1))) ADD_FAILURE();
    }
    return font;
}

struct Entry {
    std::uint8_t depth = 0;
    bool group = false;
};

// The entries bottom first, each with a cel of its own in every frame.
inline Document layered_document(std::uint32_t w, std::uint32_t h, FontHandle font,
                                 std::vector<Entry> entries, std::uint64_t frames = 1) {
    Document d = *new_document(w, h, std::move(font));
    d.layers.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Layer layer;
        layer.name = "L" + std::to_string(i);
        layer.depth = entries[i].depth;
        layer.kind = entries[i].group ? LayerKind::OpenGroup : LayerKind::Plain;
        d.layers.push_back(std::move(layer));
    }
    d.frames.assign(frames, 100);
    d.slot_stride = entries.size();
    d.cel_slots.clear();
    d.cels.clear();
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::size_t l = 0; l < entries.size(); ++l) {
            d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
            d.cels.push_back(new_grid(w, h));
        }
    }
    return d;
}

inline void put(Document& d, std::uint64_t layer, std::uint64_t frame, std::int32_t x, std::int32_t y,
                Cell cell) {
    Grid* cel = cel_at_mut(d, layer, frame);
    if (!cel || !set_grid_cell(*cel, x, y, cell)) ADD_FAILURE() << "no cell at " << x << ", " << y;
}

inline Cell glyph_of(GlyphId id, ColorId color = 1) { return Cell(CellGlyph{id, color}, std::nullopt); }
inline Cell background_of(ColorId color) { return Cell(std::nullopt, color); }

}  // namespace quillmere::core::fixtures
