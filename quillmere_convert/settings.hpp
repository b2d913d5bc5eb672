#pragma once
// The conversion settings the workshop edits, the request the engine
// receives, and the normalised key whose equality tells which cached stage
// results stay valid.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "quillmere_core/font.hpp"

namespace quillmere::convert {

using core::GlyphId;
using GlyphSet = std::set<GlyphId>;

enum class ConvertMethod : std::uint8_t { Shape = 0, Density = 1, Edges = 2, Blocks = 3 };
enum class ColourSource : std::uint8_t { Drawing = 0, Image = 1 };

// The scalar fields, always copied as one group.
struct ConvertScalars {
    std::uint32_t seed = 0;
    std::int8_t brightness = 0;      // -100..100
    std::int8_t contrast = 0;        // -100..100
    std::uint8_t gamma = 10;         // 2..50; 10 is neutral
    std::uint8_t sharpen = 0;        // 0..100
    std::uint8_t texture = 50;       // 0..100
    std::uint8_t dither = 0;         // 0..100
    std::uint8_t variants = 0;       // 0..100
    std::uint8_t edge_threshold = 30;  // 0..100
    ConvertMethod method = ConvertMethod::Shape;
    ColourSource colour_source = ColourSource::Image;
    std::uint8_t colour_count = 16;  // 2..64, meaningful with Image only
    friend bool operator==(const ConvertScalars&, const ConvertScalars&) = default;
};

struct ConvertSettings : ConvertScalars {
    GlyphSet banned;
    GlyphSet favourite;
    std::optional<std::vector<GlyphId>> ramp;  // what Density may use
};

// Only Shuffle reads these.
struct ConvertLocks {
    bool method = false;
    bool image = false;
    bool colours = false;
    bool dither = false;
};

struct ConvertTarget {
    enum class Kind : std::uint8_t { OneFrame = 0, AllFrames = 1 };
    Kind kind = Kind::OneFrame;
    std::uint64_t frame = 0;  // OneFrame only

    static ConvertTarget one_frame(std::uint64_t frame) { return {Kind::OneFrame, frame}; }
    static ConvertTarget all_frames() { return {Kind::AllFrames, 0}; }
    bool operator==(const ConvertTarget& other) const {
        return kind == other.kind && (kind == Kind::AllFrames || frame == other.frame);
    }
};

struct EngineSettings {
    ConvertTarget target;
    std::optional<std::vector<GlyphId>> ramp;
    ConvertScalars scalars;  // copied unchanged, not clamped
    GlyphSet banned;
    GlyphSet favourite;
    bool fine = false;  // the thorough candidate search
};

// Brightness, contrast, gamma, sharpen, as the key holds them (clamped).
struct AdjustBytes {
    std::int8_t brightness = 0;
    std::int8_t contrast = 0;
    std::uint8_t gamma = 10;
    std::uint8_t sharpen = 0;
    friend bool operator==(const AdjustBytes&, const AdjustBytes&) = default;
};

struct ImageColourKey {
    std::uint8_t count = 16;  // 2..64
    AdjustBytes adjust;
    friend bool operator==(const ImageColourKey&, const ImageColourKey&) = default;
};

struct StageKey {
    std::optional<std::uint64_t> candidate_limit;  // Shape only
    std::optional<std::vector<GlyphId>> ramp;      // Density only, sorted, no repeats
    GlyphSet banned;
    GlyphSet favourite;  // Shape and Blocks only
    std::uint8_t method = 0;
    AdjustBytes adjust;
    std::optional<ImageColourKey> image_colours;  // Image only
    std::uint8_t texture = 0;
    std::uint8_t dither = 0;
    std::uint8_t edge_threshold = 0;
    ConvertTarget target;
};

// What decides which glyphs may be candidates.
struct GlyphChoice {
    std::optional<std::vector<GlyphId>> ramp;
    GlyphSet banned;
    GlyphSet favourite;
    std::uint8_t method = 0;
    friend bool operator==(const GlyphChoice&, const GlyphChoice&) = default;
};

EngineSettings engine_settings(const ConvertSettings& settings, bool fine, ConvertTarget target);
StageKey stage_key(const EngineSettings& settings);
// Every field but the target.
bool settings_equal(const StageKey& a, const StageKey& b);
GlyphChoice glyph_choice(const StageKey& key);
AdjustBytes clamp_adjust(std::int8_t brightness, std::int8_t contrast, std::uint8_t gamma,
                         std::uint8_t sharpen);

// Shuffle: new scalar fields drawn from the seed, locked groups kept.
ConvertScalars random_settings(const ConvertScalars& current, std::uint32_t seed,
                               const ConvertLocks& locks, bool blocks_allowed);

}  // namespace quillmere::convert
