#pragma once
// Colour arithmetic shared by the colour effects, the filters and picture
// conversion: sRGB bytes to linear light and back, OKLab and OKLCh both ways.
// Cube root, power, sine, cosine and arctangent are our own series so that
// every platform gives the same bits; only round and floor come from the
// platform. Every function is pure and callable from any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere::core {

// The palette's colour type.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct LinearRgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

struct Oklab {
    float L = 0;
    float a = 0;
    float b = 0;
};

// Lightness, chroma and hue in degrees, 0 (inclusive) to 360 (exclusive).
struct Oklch {
    float L = 0;
    float C = 0;
    float h = 0;
};

// The linear value of each byte, then the 255 midpoints between neighbours
// that srgb_byte_from_linear searches. Built once, read-only afterwards.
struct SrgbTable {
    std::array<float, 256> linear{};
    std::array<float, 255> thresholds{};
};

const SrgbTable& srgb_to_linear_table();

// The byte whose linear value is nearest; a value on a midpoint goes to the
// upper byte, NaN gives 0.
std::uint8_t srgb_byte_from_linear(float x);

Oklab oklab_from_rgb(Rgb colour);
// The forward transform after the byte-to-linear step; oklab_from_rgb uses it.
Oklab oklab_from_linear(LinearRgb colour);
// oklab_from_linear of each colour, to the bit, eight at a time with the
// processor's widest vectors; out has the colours' length.
void oklab_from_linear_many(std::span<const LinearRgb> colours, std::span<Oklab> out);
// Not clamped: values may fall outside 0..1.
LinearRgb linear_from_oklab(Oklab colour);

Oklch oklch_from_rgb(Rgb colour);
// Colours outside the sRGB gamut lose chroma at constant lightness and hue.
Rgb oklch_to_rgb(Oklch colour);

float cube_root(float x);
double power(double x, double y);

// Exactly six hexadecimal digits, "rrggbb"; no sign, no "#".
std::optional<Rgb> parse_hex_color(std::string_view text);

}  // namespace quillmere::core
