#pragma once
// A whole frame fitted into a bounding box, each pixel the mean of the area
// it covers, for the preview of the export dialog. Never enlarged.
#include <cstdint>

#include "quillmere_render/render.hpp"

namespace quillmere::render {

struct ThumbnailSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ThumbnailSize&, const ThumbnailSize&) = default;
};

// The full size when it fits the box, else the largest size within it that
// keeps the proportions, each side at least 1.
ThumbnailSize thumbnail_size(std::uint64_t full_width, std::uint64_t full_height, std::uint32_t max_width,
                             std::uint32_t max_height);

RenderResult<Picture> render_thumbnail(const core::Document& document, std::uint64_t frame,
                                       std::uint32_t max_width, std::uint32_t max_height);

}  // namespace quillmere::render
