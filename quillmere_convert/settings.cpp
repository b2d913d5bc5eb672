/*
 * Reduces the user's settings to the clamped values and the stage key that the engine compares,
 * and draws new settings for Shuffle. engine_settings copies the settings unclamped; stage_key
 * then clamps them and blanks what the chosen method does not use, so that two keys differ only
 * where a stage result may. The random part gives each field a draw number of its own, so a locked
 * group does not shift the values of the others.
 */
#include "quillmere_convert/settings.hpp"

#include <algorithm>
#include <array>

#include "quillmere_core/numbers.hpp"

namespace quillmere::convert {
namespace {

// Holds the full product of a 64-bit draw and a count, which choice needs before it takes the high
// half.
__extension__ typedef unsigned __int128 u128;

bool has_texture(std::uint8_t method) {
    return method == static_cast<std::uint8_t>(ConvertMethod::Shape) ||
           method == static_cast<std::uint8_t>(ConvertMethod::Blocks);
}

// Draw k of a SplitMix64 generator whose state starts at the seed.
std::uint64_t draw(std::uint32_t seed, std::uint64_t k) {
    // Computes the state for k directly, so draws can be taken in any order or left out.
    return core::splitmix64_mix(static_cast<std::uint64_t>(seed) + k * core::splitmix64_step);
}

// A choice among n values from draw k: the high half of z x n.
std::uint64_t choice(std::uint32_t seed, std::uint64_t k, std::uint64_t n) {
    // The result stays below n: a draw of 2^63 with n = 4 gives 2.
    return static_cast<std::uint64_t>((static_cast<u128>(draw(seed, k)) * n) >> 64);
}

}  // namespace

// Bytes outside the range count as its nearest end: brightness -128 becomes -100 and gamma 0
// becomes 2.
AdjustBytes clamp_adjust(std::int8_t brightness, std::int8_t contrast, std::uint8_t gamma,
                         std::uint8_t sharpen) {
    return {
        std::clamp<std::int8_t>(brightness, -100, 100),
        std::clamp<std::int8_t>(contrast, -100, 100),
        std::clamp<std::uint8_t>(gamma, 2, 50),
        std::min<std::uint8_t>(sharpen, 100),
    };
}

EngineSettings engine_settings(const ConvertSettings& settings, bool fine, ConvertTarget target) {
    return {target, settings.ramp, static_cast<const ConvertScalars&>(settings), settings.banned,
            settings.favourite, fine};
}

// Seed and variants are left out, so changing them leaves the key equal.
StageKey stage_key(const EngineSettings& settings) {
    const ConvertScalars& s = settings.scalars;
    const auto method = static_cast<std::uint8_t>(s.method);
    StageKey key;
    if (s.method == ConvertMethod::Shape) key.candidate_limit = settings.fine ? 32 : 8;
    if (s.method == ConvertMethod::Density && settings.ramp) {
        std::vector<GlyphId> ramp = *settings.ramp;
        if (ramp.size() >= 2) {
            // Order and repeats do not matter to the key: {5, 3, 5} becomes {3, 5}. An empty ramp
            // stays distinct from no ramp.
            std::sort(ramp.begin(), ramp.end());
            ramp.erase(std::unique(ramp.begin(), ramp.end()), ramp.end());
        }
        key.ramp = std::move(ramp);
    }
    key.banned = settings.banned;
    if (has_texture(method)) key.favourite = settings.favourite;
    key.method = method;
    key.adjust = clamp_adjust(s.brightness, s.contrast, s.gamma, s.sharpen);
    // Reads key.adjust, so it must follow the clamping above. With Drawing, the colour count has
    // no effect on the key.
    if (s.colour_source == ColourSource::Image) {
        key.image_colours = ImageColourKey{std::clamp<std::uint8_t>(s.colour_count, 2, 64), key.adjust};
    }
    key.texture = has_texture(method) ? std::min<std::uint8_t>(s.texture, 100) : 0;
    key.dither = s.method == ConvertMethod::Edges ? 0 : std::min<std::uint8_t>(s.dither, 100);
    key.edge_threshold = s.method == ConvertMethod::Edges ? std::min<std::uint8_t>(s.edge_threshold, 100) : 0;
    key.target = settings.target;
    return key;
}

// Fields are listed by hand; a new one in StageKey must be added here, or a change to it goes
// unnoticed.
bool settings_equal(const StageKey& a, const StageKey& b) {
    return a.candidate_limit == b.candidate_limit && a.ramp == b.ramp && a.banned == b.banned &&
           a.favourite == b.favourite && a.method == b.method && a.adjust == b.adjust &&
           a.image_colours == b.image_colours && a.texture == b.texture && a.dither == b.dither &&
           a.edge_threshold == b.edge_threshold;
}

GlyphChoice glyph_choice(const StageKey& key) {
    return {key.ramp, key.banned, key.favourite, key.method};
}

ConvertScalars random_settings(const ConvertScalars& current, std::uint32_t seed,
                               const ConvertLocks& locks, bool blocks_allowed) {
    ConvertScalars next = current;
    next.seed = seed;
    auto offset = [&](int base, std::uint64_t k, std::uint64_t n) {
        // Covers base to base + n - 1: offset(-30, 3, 61) gives -30..30.
        return base + static_cast<int>(choice(seed, k, n));
    };
    if (!locks.method) {
        // Blocks has the highest value, so choosing among three leaves it out.
        next.method = static_cast<ConvertMethod>(choice(seed, 1, blocks_allowed ? 4 : 3));
        next.edge_threshold = static_cast<std::uint8_t>(offset(10, 2, 51));
    }
    if (!locks.image) {
        next.brightness = static_cast<std::int8_t>(offset(-30, 3, 61));
        next.contrast = static_cast<std::int8_t>(offset(-20, 4, 81));
        next.gamma = static_cast<std::uint8_t>(offset(7, 5, 9));
        next.sharpen = static_cast<std::uint8_t>(offset(0, 6, 61));
        next.texture = static_cast<std::uint8_t>(offset(20, 7, 71));
    }
    if (!locks.colours) {
        // The top two bits are zero in one case of four, so Image comes up three times in four.
        next.colour_source = (draw(seed, 8) >> 62) != 0 ? ColourSource::Image : ColourSource::Drawing;
        constexpr std::array<std::uint8_t, 7> counts{4, 6, 8, 12, 16, 24, 32};
        next.colour_count = counts[choice(seed, 9, counts.size())];
    }
    if (!locks.dither) {
        next.dither = static_cast<std::uint8_t>(offset(0, 10, 101));
        next.variants = static_cast<std::uint8_t>(offset(0, 11, 51));
    }
    return next;
}

}  // namespace quillmere::convert
