#pragma once
// Small documents for the document-model tests, and a comparison that names
// the first field in which two documents differ.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/cel_table.hpp"

namespace quillmere::core::fixtures {

// A 2 x 2 font with glyphs 0, 1, 2 and 7.
inline FontHandle test_font() {
    FontHandle font = *new_font(2, 2);
    for (GlyphId id : {0u, 1u, 2u, 7u}) {
        Bitmap bitmap{static_cast<std::uint8_t>(id & 1), 1, 0, static_cast<std::uint8_t>(id >> 1 & 1)};
        if (!insert_font_glyph(font, id, std::nullopt, std::move(bitmap))) ADD_FAILURE();
    }
    return font;
}

// Glyphs 1 to `count` of a w x h font, each with its own pattern of ink,
// glyph k standing for the character `first` + k.
inline FontHandle patterned_font(std::uint32_t w, std::uint32_t h, GlyphId count, char32_t first) {
    FontHandle font = *new_font(w, h);
    for (GlyphId id = 1; id <= count; ++id) {
        Bitmap bits(std::size_t{w} * h);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i * (id + 2) + id) % 5 < 2 ? 1 : 0;
        EXPECT_TRUE(insert_font_glyph(font, id, static_cast<char32_t>(first + id), std::move(bits)));
    }
    return font;
}

inline Cell glyph_cell(GlyphId id, ColorId color) { return Cell(CellGlyph{id, color}, std::nullopt); }
inline Cell back_cell(ColorId color) { return Cell(std::nullopt, color); }

// A grid marked by a background colour in its first cell.
inline Grid marked_grid(std::uint32_t w, std::uint32_t h, ColorId mark) {
    Grid g = new_grid(w, h);
    set_grid_cell(g, 0, 0, back_cell(mark));
    return g;
}

// One plain layer per string, bottom first; each letter names a cel, the
// same letter the same cel (marked with its letter's colour), so a string
// like "AAB" is a block of two frames and one of one.
inline Document doc_from_blocks(std::vector<std::string> layers, std::uint32_t w = 3,
                                std::uint32_t h = 2) {
    Document d = *new_document(w, h, test_font());
    d.layers.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) d.layers[i].name = "L" + std::to_string(i);
    std::size_t frames = layers.empty() ? 0 : layers[0].size();
    d.frames.assign(frames, 100);
    d.slot_stride = layers.size();
    d.cel_slots.clear();
    d.cels.clear();
    std::map<char, std::uint32_t> ids;
    for (std::size_t f = 0; f < frames; ++f) {
        for (const std::string& layer : layers) {
            char c = layer.at(f);
            auto [it, fresh] = ids.emplace(c, static_cast<std::uint32_t>(d.cels.size()));
            if (fresh) d.cels.push_back(marked_grid(w, h, static_cast<ColorId>(c - 'A')));
            d.cel_slots.push_back(it->second);
        }
    }
    return d;
}

// The marks of a layer's cels frame by frame, as letters again.
inline std::string layer_marks(const Document& d, std::uint64_t layer) {
    std::string out;
    for (std::uint64_t f = 0; f < d.frames.size(); ++f) {
        const Grid* cel = cel_at(d, layer, f);
        auto cell = cel ? grid_cell(*cel, 0, 0) : std::nullopt;
        auto mark = cell ? cell->background() : std::nullopt;
        out += mark ? static_cast<char>('A' + *mark) : '?';
    }
    return out;
}

inline ::testing::AssertionResult same_document(const Document& a, const Document& b) {
    auto differ = [](const char* what) { return ::testing::AssertionFailure() << what << " differ"; };
    if (a.palette != b.palette) return differ("palettes");
    if (a.layers.size() != b.layers.size()) return differ("layer counts");
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const Layer& x = a.layers[i];
        const Layer& y = b.layers[i];
        if (x.name != y.name || x.visible != y.visible || x.locked != y.locked || x.kind != y.kind ||
            x.depth != y.depth) {
            return ::testing::AssertionFailure() << "layer " << i << " entries differ";
        }
        if (!layer_settings_eq(x.settings, y.settings)) {
            return ::testing::AssertionFailure() << "layer " << i << " settings differ";
        }
    }
    if (a.frames != b.frames) return differ("frame durations");
    if (a.slot_stride != b.slot_stride) return differ("slot strides");
    if (a.cel_slots != b.cel_slots) return differ("cel slots");
    if (a.cels.size() != b.cels.size() || !grids_eq(a.cels, b.cels, a.cels.size())) return differ("cels");
    if (a.tags.size() != b.tags.size() || !tags_eq(a.tags, b.tags, a.tags.size())) return differ("tags");
    if (a.mirror_x != b.mirror_x || a.mirror_y != b.mirror_y) return differ("mirror axes");
    if (a.reference.has_value() != b.reference.has_value() ||
        (a.reference && !reference_eq(*a.reference, *b.reference))) {
        return differ("references");
    }
    if (!a.font.shares_with(b.font) && !(a.font && b.font && font_eq(*a.font, *b.font))) {
        return differ("fonts");
    }
    if (a.width != b.width || a.height != b.height || a.cell_shape != b.cell_shape) return differ("canvases");
    return ::testing::AssertionSuccess();
}

}  // namespace quillmere::core::fixtures
