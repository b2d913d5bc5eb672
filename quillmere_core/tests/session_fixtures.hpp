#pragma once
// Sessions over small drawings for the session tests, and the Ops they edit
// with.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "document_fixtures.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/history.hpp"

namespace quillmere::core::fixtures {

// A 2 x 2 font whose glyphs carry the given characters, ids from 1.
inline FontHandle font_with(std::initializer_list<char32_t> characters) {
    FontHandle font = *new_font(2, 2);
    GlyphId id = 1;
    for (char32_t c : characters) {
        if (!insert_font_glyph(font, id++, c, Bitmap{1, 0, 0, 1})) ADD_FAILURE();
    }
    return font;
}

// One layer, one frame, the default palette, the test font.
inline Session small_session(std::uint32_t width = 4, std::uint32_t height = 3) {
    return new_session(*new_document(width, height, test_font()));
}

struct At {
    std::int32_t x;
    std::int32_t y;
    Cell cell;
};

inline Op cells_op(std::uint64_t layer, std::uint64_t frame, std::initializer_list<At> cells) {
    SetCells op{layer, frame, {}};
    for (const At& at : cells) op.entries.push_back(CellEntry{at.cell, at.x, at.y});
    return op;
}

inline Op colour_op(ColorId index, std::uint8_t red) { return SetColor{index, red, 0, 0}; }
inline Op duration_op(std::uint64_t frame, std::uint32_t ms) { return Structure{SetDuration{frame, ms}}; }

// A new empty plain layer at the index, one cel per frame.
inline Op layer_op(const Document& d, std::uint64_t index) {
    Layer layer;
    layer.name = "new";
    std::vector<CelRun> runs;
    for (std::size_t f = 0; f < d.frames.size(); ++f) runs.push_back({new_grid(d.width, d.height), 1});
    return Structure{InsertLayer{index, std::move(layer), std::move(runs)}};
}

inline void apply_ok(Session& s, Op op) { ASSERT_TRUE(apply_edit(s, std::move(op))); }

inline std::optional<Cell> cell_at(const Session& s, std::uint64_t layer, std::uint64_t frame, std::int32_t x,
                                   std::int32_t y) {
    const Grid* cel = cel_at(s.document, layer, frame);
    return cel ? grid_cell(*cel, x, y) : std::nullopt;
}

inline std::uint64_t summed_sizes(const Session& s) {
    std::uint64_t n = 0;
    for (const EditRecord& r : s.undo) n += r.size;
    for (const EditRecord& r : s.redo) n += r.size;
    return n;
}

}  // namespace quillmere::core::fixtures
