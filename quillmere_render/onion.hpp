#pragma once
// The onion skin: the neighbouring frames tinted blue before and orange
// after, fading with distance, drawn only where they differ from the current
// frame. The canvas's frame textures build their "onion-skin" texture with it.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_render/render.hpp"
#include "quillmere_render/reduced.hpp"

namespace quillmere::render {

// The most frames shown on either side.
inline constexpr std::uint8_t max_onion_frames = 5;

inline constexpr std::array<std::uint8_t, 3> onion_tint_before{88, 166, 255};
inline constexpr std::array<std::uint8_t, 3> onion_tint_after{255, 180, 84};
// By distance 1 to 5.
inline constexpr std::array<std::uint8_t, 5> onion_alphas{128, 90, 56, 31, 15};

// The reduced-render settings, handed to every render unchanged.
struct OnionRender {
    core::ComposeRect rect;
    bool square = false;
    std::uint32_t divisor = 1;
    render::ComposeOptions compose;
    core::WorkerPool* pool = nullptr;  // for the renders and the passes over their pixels
};

// The onion skin of the rectangle around the frame, the size and place of
// the current frame's reduced render; none when any render fails.
std::optional<render::ReducedImage> build_onion_skin(const core::Document& document, std::uint64_t frame,
                                                     const OnionRender& settings, std::uint8_t before,
                                                     std::uint8_t after);

// The same, or the error of the render that failed.
RenderResult<ReducedImage> onion_skin(const core::Document& document, std::uint64_t frame,
                                      const OnionRender& settings, std::uint8_t before, std::uint8_t after);

}  // namespace quillmere::render
