#pragma once
// Pixels as the renderer makes them and the picture readers and writers
// take them: one type, so that a render goes to an export by move.
#include <cstdint>
#include <vector>

namespace quillmere::core {

// Width x height pixels, rows from the top, each pixel red, green, blue and
// straight (not premultiplied) alpha.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width x height x 4
    friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace quillmere::core
