#pragma once
// The fill tool: the brush written into the cells that match the start cell
// in the channels the brush writes, touching it or anywhere in the cel (and
// then, on request, in every frame), mirrored across the mirror axes.
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_core/mirror.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Cel coordinates of the current layer. A press, and every newly touched
// cell of a drag, of the fill tool.
void fill_at(Session& session, std::int32_t x, std::int32_t y);

// The magic wand's regions: for each mirror copy of the start that lies in
// the cel, the cells matching the cell there under the write channels,
// touching it or, with fill_everywhere, anywhere in the cel.
struct MirrorRegion {
    MirrorVariant variant = 0;
    Region region;
};

std::vector<MirrorRegion> mirror_fill_regions(const Session& session, CellPos start, const Grid& cel);

}  // namespace quillmere::core
