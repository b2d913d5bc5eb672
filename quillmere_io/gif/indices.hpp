#pragma once
// What both GIF readers (picture import and the export's read-back) share:
// the interlaced row order and a colour index as RGBA.
#include <gif_lib.h>

#include <array>
#include <cstdint>

namespace quillmere::io {

// An interlaced image's rows come in four passes: from these rows, in these steps.
inline constexpr std::array<std::uint32_t, 4> gif_interlace_start{0, 4, 2, 1};
inline constexpr std::array<std::uint32_t, 4> gif_interlace_step{8, 8, 4, 2};

// One colour index as RGBA into out[0..3]: the transparent index clear, an
// index past the table opaque black.
inline void gif_index_rgba(const ColorMapObject& map, int transparent, int index, std::uint8_t* out) {
    if (index == transparent) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    if (index < map.ColorCount) {
        const GifColorType& c = map.Colors[index];
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
    } else {
        out[0] = out[1] = out[2] = 0;
    }
    out[3] = 255;
}

}  // namespace quillmere::io
