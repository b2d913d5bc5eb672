#pragma once
// The coverage rasteriser: lines and curves add signed area to an
// accumulation buffer whose running sum, in row order, is each pixel's
// coverage (nonzero winding, 1.0 for a pixel fully inside).
#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::io {

struct RasterPoint {
    float x = 0;
    float y = 0;
};

class CoverageRaster {
public:
    CoverageRaster(std::uint32_t width, std::uint32_t height);

    void draw_line(RasterPoint from, RasterPoint to);
    void draw_quad(RasterPoint from, RasterPoint control, RasterPoint to);
    void draw_cubic(RasterPoint from, RasterPoint control1, RasterPoint control2, RasterPoint to);

    // width x height values in rows; sum them in order for the coverage.
    std::span<const float> accumulation() const;
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<float> acc_;  // two more than width x height: a row's right edge spills over
};

}  // namespace quillmere::io
