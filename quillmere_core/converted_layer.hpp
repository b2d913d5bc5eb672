#pragma once
// A conversion result made for one drawing: the layer the conversion adds,
// with the colours and frames it needs appended. The conversion engine
// builds it; the document model checks it against the drawing and writes it.
#include <cstdint>
#include <string>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

struct ConvertedLayer {
    std::string name;
    std::vector<Rgb> new_colours;  // appended to the palette in this order
    std::vector<Grid> cels;        // one per frame of the drawing after the edit
    std::vector<std::uint32_t> new_durations;  // milliseconds, frames appended at the end
    std::uint64_t palette_base = 0;  // palette length the result was made for
    std::uint64_t frame_base = 0;    // frame count the result was made for
};

}  // namespace quillmere::core
