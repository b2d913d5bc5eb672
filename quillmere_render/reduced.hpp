#pragma once
// A rectangle of a frame at 1/factor of its full size, for the canvas and
// onion-skin textures: each output pixel summarises a factor x factor block
// of full-size pixels by the first ink in it, else the first background.
#include <cstdint>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::render {

struct ReducedImage {
    std::uint32_t x = 0;  // origin, in reduced pixels
    std::uint32_t y = 0;
    Picture picture;
    friend bool operator==(const ReducedImage&, const ReducedImage&) = default;
};

// With a pool, composition and the reduction use its threads; the pixels
// are those of one thread.
RenderResult<ReducedImage> render_reduced(const core::Document& document, std::uint64_t frame,
                                          core::ComposeRect rect, bool square, std::uint32_t factor,
                                          const ComposeOptions& compose = {}, core::WorkerPool* pool = nullptr);

}  // namespace quillmere::render
