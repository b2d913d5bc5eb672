/*
 * Fades premultiplied colours, on the stored bytes or in linear light, and packs them for ImGui.
 * Alpha is scaled directly on its byte in both fades.
 */
#include "quillmere_app/ui/colour.hpp"

#include <algorithm>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/numbers.hpp"

namespace quillmere::app::ui {
namespace {

std::uint8_t scaled_byte(std::uint8_t channel, float factor) {
    return core::saturating_round<std::uint8_t>(static_cast<float>(channel) * factor);
}

std::uint8_t linear_scaled_byte(std::uint8_t channel, float factor) {
    return core::srgb_byte_from_linear(core::srgb_to_linear_table().linear[channel] * factor);
}

}  // namespace

Rgba gamma_multiply(Rgba c, float factor) {
    return {scaled_byte(c.r, factor), scaled_byte(c.g, factor), scaled_byte(c.b, factor), scaled_byte(c.a, factor)};
}

Rgba linear_multiply(Rgba c, float factor) {
    return {linear_scaled_byte(c.r, factor), linear_scaled_byte(c.g, factor), linear_scaled_byte(c.b, factor),
            scaled_byte(c.a, factor)};
}

std::uint32_t to_imgui_colour(Rgba c) {
    // Alpha divides below, so zero must leave first.
    if (c.a == 0) return 0;
    // Divides alpha back out, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // A channel larger than its alpha would pass 255, hence the cap.
    auto straight = [&](std::uint8_t v) -> std::uint32_t {
        const unsigned s = (static_cast<unsigned>(v) * 255u + c.a / 2u) / c.a;
        return std::min(s, 255u);
    };
    return straight(c.r) | straight(c.g) << 8 | straight(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

}  // namespace quillmere::app::ui
