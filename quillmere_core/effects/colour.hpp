#pragma once
// Colour and glyph effects compiled for one frame. A ColourOp maps palette
// indices to palette indices (a result is always a colour the palette already
// has, the nearest in OKLab) and may swap one glyph for another. Transforms
// remember each palette colour's result; the process-wide memo cache shares
// those results between layers, frames and threads.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

enum class TransformKind : std::uint8_t { HueSaturationLightness = 0, Levels = 1 };

// (hue in degrees, saturation %, lightness %) or (black, white, gamma in
// hundredths).
struct TransformParams {
    TransformKind kind = TransformKind::HueSaturationLightness;
    std::array<std::int32_t, 3> values{};
    friend bool operator==(const TransformParams&, const TransformParams&) = default;
};

struct PaletteFingerprint {
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const PaletteFingerprint&, const PaletteFingerprint&) = default;
};

// The palette as transforms read it; shared by every transform of one palette.
struct PaletteData {
    std::vector<Rgb> rgb;
    std::vector<Oklab> oklab;
};

// One 32-bit cell per palette colour, every bit set until computed. Cells
// are atomics so that threads sharing a transform may fill them at once; two
// threads computing the same cell store the same value.
class ColourMemo {
public:
    static constexpr std::uint32_t not_computed = 0xFFFF'FFFF;

    ColourMemo() = default;
    explicit ColourMemo(std::size_t length);

    std::size_t size() const { return length_; }
    std::optional<ColorId> load(std::size_t index) const;
    void store(std::size_t index, ColorId value) const;

private:
    std::unique_ptr<std::atomic<std::uint32_t>[]> cells_;
    std::size_t length_ = 0;
};

// A hue-saturation-lightness or levels transform over one palette, with its memo.
struct ColourTransform {
    TransformParams params;
    PaletteFingerprint fingerprint;
    std::shared_ptr<const PaletteData> palette;
    ColourMemo memo;
};

struct IdentityMapping {};
struct ReplaceMapping {
    ColorId from = 0;
    ColorId to = 0;
};
// A transform of its own (filters, baking): one user at a time.
struct OwnTransform {
    std::shared_ptr<const ColourTransform> transform;
};
// An entry of the process-wide cache (composition, the effect stack).
struct SharedTransform {
    std::shared_ptr<const ColourTransform> transform;
};
using ColourMapping = std::variant<IdentityMapping, ReplaceMapping, OwnTransform, SharedTransform>;

struct GlyphReplacement {
    GlyphId from = 0;
    GlyphId to = 0;
    friend bool operator==(const GlyphReplacement&, const GlyphReplacement&) = default;
};

struct ColourOp {
    ColourMapping mapping = IdentityMapping{};
    std::optional<GlyphReplacement> glyph;
    bool writes_glyph_color = false;
    bool writes_background = false;
};

// The process-wide list of shared transforms, oldest first, under one mutex.
class ColourMemoCache {
public:
    static constexpr std::size_t max_entries = 256;
    static constexpr std::uint64_t max_memo_cells = 4'194'304;

    // The entry for these parameters over this palette, made when missing;
    // then the oldest entries go until the limits hold (the newest stays).
    std::shared_ptr<const ColourTransform> shared(const TransformParams& params,
                                                  const Palette& palette,
                                                  const PaletteFingerprint& fingerprint);
    std::size_t entry_count() const;
    std::uint64_t memo_cells() const;
    // Whether this very entry is still listed.
    bool holds(const ColourTransform* entry) const;

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<const ColourTransform>> entries_;
    std::uint64_t cells_ = 0;
};

// The one cache composition shares.
ColourMemoCache& colour_memo_cache();

// Generic SipHash-c-d over the bytes with the 128-bit key (k0, k1).
std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalization_rounds);

std::vector<Oklab> palette_oklab(const Palette& palette);
// SipHash-1-3, zero key, over the length as 8 little-endian bytes and then
// the red, green and blue bytes of every colour.
PaletteFingerprint palette_fingerprint(const Palette& palette);

ColorId transform_color(const TransformParams& params, std::span<const Oklab> oklab, ColorId index,
                        Rgb rgb);

std::shared_ptr<const ColourTransform> new_colour_transform(const TransformParams& params,
                                                            const Palette& palette);
std::shared_ptr<const ColourTransform> shared_colour_memo(const TransformParams& params,
                                                          const Palette& palette,
                                                          const PaletteFingerprint& fingerprint);

ColorId map_colour_index(const ColourMapping& mapping, ColorId index);

// Identity, no glyph replacement and no writes unless the values are well
// formed for a colour or glyph kind.
ColourOp colour_op_for_effect(EffectKind kind, const EffectValues& values, const Palette& palette,
                              const Font& font);

// The same with hue and levels transforms made by the given function (the
// shared memo, for composition), which is called only for a transform that
// changes colours.
using TransformMaker = std::function<ColourMapping(const TransformParams&)>;
ColourOp colour_op_for_effect_with(EffectKind kind, const EffectValues& values,
                                   const Palette& palette, const Font& font,
                                   const TransformMaker& transform_maker);

// Whether applying the op can change any cell.
bool colour_op_changes(const ColourOp& op);
bool mapping_is_identity(const ColourMapping& mapping);

// The glyph replacement, then the glyph colour and the background as the
// writes flags say; an empty cell stays empty.
Cell apply_colour_op(const ColourOp& op, Cell cell);
// Every cell through the op; the grid itself when the op changes nothing.
Grid apply_colour_op_to_grid(const ColourOp& op, const Grid& grid);

}  // namespace quillmere::core
