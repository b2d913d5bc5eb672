#pragma once
// The records of the final selection: the shade chosen for each cell, the
// user's replacement rules, and a frame's selection under way and finished.
#include <cstdint>
#include <vector>

#include "quillmere_convert/settings.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;

struct Shade {
    std::uint32_t kind = 2;  // 0 background only, 1 glyph on background, 2 nothing
    GlyphId glyph = 0;
    std::uint16_t ink = 0;
    std::uint16_t background = 0;
};

// Turns every cell of one shade into another; neither is of kind 2.
struct Replacement {
    Shade from;
    Shade to;
};

struct SelectionPass {
    std::vector<std::uint8_t> valid;  // one per replacement
    std::vector<Shade> shades;        // row-major, chosen so far
    std::vector<std::uint32_t> counts;
};

struct FrameShades {
    std::vector<Shade> shades;
    std::vector<std::uint32_t> counts;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

// The select task of one frame during the apply. Not built yet: it stops
// the program.
bool run_select_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
