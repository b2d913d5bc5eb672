#pragma once
// Colours of the painter: 8-bit sRGB channels with premultiplied alpha.
#include <cstdint>

#include "quillmere_core/colour.hpp"

namespace quillmere::app::ui {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static constexpr Rgba opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
    static constexpr Rgba opaque(core::Rgb c) { return {c.red, c.green, c.blue, 255}; }
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Every channel times the factor, rounded: fades in the sRGB bytes themselves.
Rgba gamma_multiply(Rgba colour, float factor);

// The colour channels times the factor in linear light, alpha times the factor,
// each turned back into the nearest byte.
Rgba linear_multiply(Rgba colour, float factor);

// The straight-alpha packed form ImGui draws with (red in the low byte).
std::uint32_t to_imgui_colour(Rgba colour);

}  // namespace quillmere::app::ui
