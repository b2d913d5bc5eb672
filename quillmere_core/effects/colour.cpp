/*
 * Turns one effect with its values into a ColourOp and applies that op to cells and grids. The
 * values are checked first. A colour effect then becomes a mapping from palette index to palette
 * index, and applying the op sends glyph and background indices through map_colour_index.
 * Transforms compute a result on the first request for an index and keep it in their memo. Cached
 * transforms over one palette share its RGB and OKLab data. The cache's mutex guards its list of
 * entries, while memo cells are filled outside that lock through atomics.
 */
#include "quillmere_core/effects/colour.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint8_t writes_color = 0;
constexpr std::uint8_t writes_background = 1;
constexpr std::uint8_t writes_both = 2;

std::int32_t int_value(const ParamValue& value) {
    const auto* i = std::get_if<std::int32_t>(&value);
    return i ? *i : 0;
}

// Every value of its descriptor's kind and, for integers and choices, in range.
bool values_well_formed(EffectKind kind, const EffectValues& values) {
    // This test comes first so that a kind past the last colour or glyph effect is turned away
    // before its descriptors are looked up.
    if (static_cast<std::size_t>(kind) > static_cast<std::size_t>(EffectKind::ReplaceGlyph)) {
        return false;
    }
    const std::span<const ParamDescriptor> params = effect_params(kind);
    // Callers index the values by fixed position, v[0] to v[3], so a list of the wrong length has
    // to be refused here.
    if (values.kind != kind || values.values.size() != params.size()) return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamDescriptor& d = params[i];
        const ParamValue& v = values.values[i];
        // ReplaceColor and ReplaceGlyph later read their values with std::get, which throws when
        // the variant holds another alternative.
        if (!param_matches(d, v)) return false;
        if (const auto* n = std::get_if<std::int32_t>(&v); n && (*n < d.min || *n > d.max)) {
            return false;
        }
        if (const auto* c = std::get_if<ChoiceParam>(&v); c && c->option >= d.options.size()) {
            return false;
        }
    }
    return true;
}

// Option 0 writes the glyph colour, 1 the background and 2 both; another option number clears both
// flags. A value that is no choice leaves the flags as they were, which is false in a fresh op.
void set_writes(ColourOp& op, const ParamValue& writes) {
    const auto* choice = std::get_if<ChoiceParam>(&writes);
    if (!choice) return;
    op.writes_glyph_color = choice->option == writes_color || choice->option == writes_both;
    op.writes_background = choice->option == writes_background || choice->option == writes_both;
}

std::shared_ptr<const PaletteData> make_palette_data(const Palette& palette) {
    auto data = std::make_shared<PaletteData>();
    data->rgb = palette;
    data->oklab = palette_oklab(palette);
    return data;
}

std::shared_ptr<const ColourTransform> make_transform(const TransformParams& params,
                                                      const PaletteFingerprint& fingerprint,
                                                      std::shared_ptr<const PaletteData> data) {
    auto transform = std::make_shared<ColourTransform>();
    transform->params = params;
    transform->fingerprint = fingerprint;
    // The memo takes its length from data before the next line moves the pointer away; in the
    // other order this would dereference null.
    transform->memo = ColourMemo(data->rgb.size());
    transform->palette = std::move(data);
    return transform;
}

// Works in OKLCh. Saturation scales chroma, so -100 gives grey and 100 doubles it. Lightness above
// 0 moves L that share of the way to 1, and below 0 the same share of the way to 0: from L 0.6, a
// lightness of 50 gives 0.6 + 0.5 * 0.4 = 0.8, and -50 gives 0.3.
Rgb hue_saturation_lightness(const TransformParams& p, Rgb rgb) {
    const Oklch lch = oklch_from_rgb(rgb);
    const float hue = static_cast<float>(p.values[0]);
    const float saturation = static_cast<float>(p.values[1]) / 100.0f;
    const float lightness = static_cast<float>(p.values[2]) / 100.0f;
    const float L = p.values[2] > 0 ? lch.L + lightness * (1.0f - lch.L) : lch.L + lightness * lch.L;
    const float C = lch.C * (1.0f + saturation);
    const float h = lch.h + hue;
    return oklch_to_rgb(Oklch{L, C, h});
}

std::uint8_t levels_channel(std::int32_t black, std::int32_t white, std::int32_t gamma,
                            std::uint8_t c) {
    // Without a range to stretch, the division below would be by zero or by a negative number, so
    // the channel becomes a threshold: with black and white both 128, 127 gives 0 and 128 gives
    // 255.
    if (white <= black) return c >= black ? 255 : 0;
    float t = static_cast<float>(c - black) / static_cast<float>(white - black);
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    // Gamma is in hundredths and its inverse is the exponent, so values above 100 lighten the
    // middle. With black 50, white 200 and gamma 200, channel 125 gives t = 0.5, then 0.5 to the
    // power 0.5 = 0.707, and so 180.
    const double e = static_cast<double>(100.0f / static_cast<float>(gamma));
    const float p = static_cast<float>(power(static_cast<double>(t), e));
    const float v = std::floor(p * 255.0f + 0.5f);
    // The negated comparison is true for NaN as well. Both bounds must be settled before the cast,
    // because converting a float that does not fit the integer type is undefined.
    if (!(v >= 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

Rgb levels(const TransformParams& p, Rgb rgb) {
    const auto [black, white, gamma] = p.values;
    return Rgb{levels_channel(black, white, gamma, rgb.red),
               levels_channel(black, white, gamma, rgb.green),
               levels_channel(black, white, gamma, rgb.blue)};
}

// The square root is left out because distances are just compared with one another, and squaring
// keeps their order.
float squared_distance(const Oklab& x, const Oklab& y) {
    const float dL = x.L - y.L;
    const float da = x.a - y.a;
    const float db = x.b - y.b;
    return dL * dL + da * da + db * db;
}

ColorId map_through(const ColourTransform& t, ColorId index) {
    const PaletteData& data = *t.palette;
    // An index the palette does not have is passed through unchanged; this is also the bounds
    // check for the memo, whose load and store make none.
    if (index >= data.rgb.size() || index >= t.memo.size()) return index;
    if (const std::optional<ColorId> known = t.memo.load(index)) return *known;
    // The result depends on nothing but the parameters and the palette data, both fixed once the
    // transform is built, so a stored result does not go stale.
    const ColorId result = transform_color(t.params, data.oklab, index, data.rgb[index]);
    t.memo.store(index, result);
    return result;
}

std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    // One SipHash round. Each statement reads words that earlier ones have just changed, so their
    // order is part of the hash.
    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    // Mixes in one 64-bit word: it enters v3 before the rounds and v0 after them.
    void absorb(std::uint64_t m, int rounds) {
        v3 ^= m;
        for (int i = 0; i < rounds; ++i) round();
        v0 ^= m;
    }
};

}  // namespace

ColourMemo::ColourMemo(std::size_t length) : length_(length) {
    try {
        cells_ = std::make_unique<std::atomic<std::uint32_t>[]>(length);
    } catch (const std::bad_alloc&) {
        text::fail();
    }
    // The array starts out as zeros, and 0 is a valid palette index, so each cell needs the marker
    // before load can tell it from a result. Relaxed order is enough, as no other thread can see
    // the memo yet.
    for (std::size_t i = 0; i < length; ++i) cells_[i].store(not_computed, std::memory_order_relaxed);
}

std::optional<ColorId> ColourMemo::load(std::size_t index) const {
    // Relaxed order suffices because the cell is the whole message: no other data is published
    // through it. A thread that misses another's store just computes the result again.
    const std::uint32_t v = cells_[index].load(std::memory_order_relaxed);
    if (v == not_computed) return std::nullopt;
    return v;
}

void ColourMemo::store(std::size_t index, ColorId value) const {
    // Every result is a palette index, far below the marker.
    if (value == not_computed) text::fail();
    cells_[index].store(value, std::memory_order_relaxed);
}

std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalization_rounds) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        std::uint64_t m = 0;
        // Builds the word from its highest byte down, which reads the eight bytes as little-endian
        // on any machine.
        for (int i = 7; i >= 0; --i) m = (m << 8) | bytes[at + static_cast<std::size_t>(i)];
        s.absorb(m, compression_rounds);
    }
    // The last word carries the length modulo 256 in its top byte and up to seven leftover bytes
    // below. For 11 bytes, bytes 8 to 10 go to shifts 0, 8 and 16 and the top byte is 11. Empty
    // input still absorbs one word.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i) {
        last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
    }
    s.absorb(last, compression_rounds);
    s.v2 ^= 0xFF;
    for (int i = 0; i < finalization_rounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::vector<Oklab> palette_oklab(const Palette& palette) {
    std::vector<Oklab> out;
    out.reserve(palette.size());
    for (const Rgb& rgb : palette) out.push_back(oklab_from_rgb(rgb));
    return out;
}

PaletteFingerprint palette_fingerprint(const Palette& palette) {
    const std::uint64_t length = palette.size();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 + 3 * palette.size());
    // Shifting the bytes out of the number keeps the hash independent of the machine's byte order.
    // A palette of 2 colours hashes 8 + 6 = 14 bytes.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    for (const Rgb& rgb : palette) {
        bytes.push_back(rgb.red);
        bytes.push_back(rgb.green);
        bytes.push_back(rgb.blue);
    }
    return PaletteFingerprint{length, siphash(bytes, 0, 0, 1, 3)};
}

// Applies the transform to rgb, then scans the whole palette for the entry nearest to the result
// in OKLab. The cost grows with the palette's length, which is why map_through remembers the
// answer.
ColorId transform_color(const TransformParams& params, std::span<const Oklab> oklab, ColorId index,
                        Rgb rgb) {
    const Rgb changed = params.kind == TransformKind::HueSaturationLightness
                            ? hue_saturation_lightness(params, rgb)
                            : levels(params, rgb);
    // A colour the transform leaves alone keeps its own index, even if an equal colour stands
    // earlier in the palette. The empty test protects the read of oklab[0] below.
    if (changed == rgb || oklab.empty()) return index;
    const Oklab target = oklab_from_rgb(changed);
    std::size_t best = 0;
    float best_distance = squared_distance(target, oklab[0]);
    for (std::size_t i = 1; i < oklab.size(); ++i) {
        const float d = squared_distance(target, oklab[i]);
        // The strict comparison lets the lowest index win among equally near colours.
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    // Keep the colour it started from unless another is strictly nearer.
    if (index < oklab.size() && !(best_distance < squared_distance(target, oklab[index]))) {
        return index;
    }
    return static_cast<ColorId>(best);
}

std::shared_ptr<const ColourTransform> new_colour_transform(const TransformParams& params,
                                                            const Palette& palette) {
    // The hash is left at 0 because this transform does not enter the cache, where fingerprints
    // are compared. Each call converts the palette to OKLab anew.
    return make_transform(params, PaletteFingerprint{palette.size(), 0}, make_palette_data(palette));
}

std::shared_ptr<const ColourTransform> ColourMemoCache::shared(
    const TransformParams& params, const Palette& palette, const PaletteFingerprint& fingerprint) {
    // The lock is held through the search, the building and the trimming, so two threads asking
    // for the same missing entry end up sharing one.
    const std::lock_guard lock(mutex_);
    // The fingerprint finds the palette; its colours are compared as well,
    // so that two palettes with one hash never share results.
    auto same_palette = [&](const ColourTransform& e) {
        return e.fingerprint == fingerprint && e.palette->rgb == palette;
    };
    for (const auto& entry : entries_) {
        // A hit leaves the entry where it is, so entries are dropped by when they were made and
        // not by when they were last used.
        if (entry->params == params && same_palette(*entry)) return entry;
    }
    std::shared_ptr<const PaletteData> data;
    // A palette already listed under other parameters lends its data, which saves a second OKLab
    // conversion and copy.
    for (const auto& entry : entries_) {
        if (same_palette(*entry)) {
            data = entry->palette;
            break;
        }
    }
    if (!data) data = make_palette_data(palette);
    auto entry = make_transform(params, fingerprint, std::move(data));
    entries_.push_back(entry);
    cells_ += entry->memo.size();
    // With palettes of 65,536 colours, 64 entries fill max_memo_cells exactly and the 65th pushes
    // out the oldest. The size test keeps the new entry even when it exceeds the cell limit alone.
    // Ops that hold a dropped transform keep it alive through their pointer.
    while (entries_.size() > max_entries || (entries_.size() > 1 && cells_ > max_memo_cells)) {
        cells_ -= entries_.front()->memo.size();
        entries_.pop_front();
    }
    return entry;
}

std::size_t ColourMemoCache::entry_count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t ColourMemoCache::memo_cells() const {
    const std::lock_guard lock(mutex_);
    return cells_;
}

bool ColourMemoCache::holds(const ColourTransform* entry) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.get() == entry; });
}

ColourMemoCache& colour_memo_cache() {
    // A local static is built on first use, and the language makes that safe when several threads
    // arrive at once.
    static ColourMemoCache cache;
    return cache;
}

std::shared_ptr<const ColourTransform> shared_colour_memo(const TransformParams& params,
                                                          const Palette& palette,
                                                          const PaletteFingerprint& fingerprint) {
    return colour_memo_cache().shared(params, palette, fingerprint);
}

// Identity mappings and transforms with a null pointer return the index unchanged.
ColorId map_colour_index(const ColourMapping& mapping, ColorId index) {
    if (const auto* replace = std::get_if<ReplaceMapping>(&mapping)) {
        return index == replace->from ? replace->to : index;
    }
    if (const auto* own = std::get_if<OwnTransform>(&mapping)) {
        return own->transform ? map_through(*own->transform, index) : index;
    }
    if (const auto* shared = std::get_if<SharedTransform>(&mapping)) {
        return shared->transform ? map_through(*shared->transform, index) : index;
    }
    return index;
}

ColourOp colour_op_for_effect(EffectKind kind, const EffectValues& values, const Palette& palette,
                              const Font& font) {
    return colour_op_for_effect_with(kind, values, palette, font, [&](const TransformParams& p) {
        return ColourMapping{OwnTransform{new_colour_transform(p, palette)}};
    });
}

ColourOp colour_op_for_effect_with(EffectKind kind, const EffectValues& values,
                                   const Palette& palette, const Font& font,
                                   const TransformMaker& transform_maker) {
    ColourOp op;
    // The op returned here is the default one, which changes nothing, so callers need no separate
    // error path.
    if (!values_well_formed(kind, values)) return op;
    const std::vector<ParamValue>& v = values.values;
    switch (kind) {
        case EffectKind::Hue: {
            const TransformParams p{TransformKind::HueSaturationLightness,
                                    {int_value(v[0]), int_value(v[1]), int_value(v[2])}};
            // Neutral settings keep the identity mapping, so no transform is made and no cache
            // entry is spent on them.
            if (p.values != std::array<std::int32_t, 3>{0, 0, 0}) {
                op.mapping = transform_maker(p);
            }
            set_writes(op, v[3]);
            break;
        }
        case EffectKind::Levels: {
            const TransformParams p{TransformKind::Levels,
                                    {int_value(v[0]), int_value(v[1]), int_value(v[2])}};
            // Black 0, white 255 and gamma 100 give back each channel value, the neutral setting
            // for levels.
            if (p.values != std::array<std::int32_t, 3>{0, 255, 100}) {
                op.mapping = transform_maker(p);
            }
            set_writes(op, v[3]);
            break;
        }
        case EffectKind::ReplaceColor: {
            const ColorId from = std::get<ColorParam>(v[0]).color;
            const ColorId to = std::get<ColorParam>(v[1]).color;
            // The target must exist in the palette, since it is written into cells. The source
            // needs no such check, as it is just compared with the indices cells hold.
            if (from != to && to < palette.size()) op.mapping = ReplaceMapping{from, to};
            set_writes(op, v[2]);
            break;
        }
        case EffectKind::ReplaceGlyph: {
            const std::optional<GlyphId> from = std::get<GlyphParam>(v[0]).glyph;
            const std::optional<GlyphId> to = std::get<GlyphParam>(v[1]).glyph;
            // Both glyphs must be set and the font must have the target. The writes flags stay
            // false, so a glyph op does not touch colours.
            if (from && to && has_glyph(font, *to)) op.glyph = GlyphReplacement{*from, *to};
            break;
        }
        default:
            break;
    }
    return op;
}

// Goes by the mapping's type alone: a transform that happens to send every index to itself does
// not count as identity.
bool mapping_is_identity(const ColourMapping& mapping) {
    return std::holds_alternative<IdentityMapping>(mapping);
}

bool colour_op_changes(const ColourOp& op) {
    return op.glyph ||
           (!mapping_is_identity(op.mapping) && (op.writes_glyph_color || op.writes_background));
}

Cell apply_colour_op(const ColourOp& op, Cell cell) {
    if (std::optional<CellGlyph> glyph = cell.glyph()) {
        if (op.glyph && glyph->id == op.glyph->from) glyph->id = op.glyph->to;
        if (op.writes_glyph_color) glyph->color = map_colour_index(op.mapping, glyph->color);
        // glyph is a copy of the cell's, so the changes take effect when it is set back.
        cell.set_glyph(glyph);
    }
    if (op.writes_background) {
        if (const std::optional<ColorId> background = cell.background()) {
            cell.set_background(map_colour_index(op.mapping, *background));
        }
    }
    return cell;
}

Grid apply_colour_op_to_grid(const ColourOp& op, const Grid& grid) {
    if (!colour_op_changes(op)) return grid;
    const std::span<const Cell> in = grid.cells();
    std::vector<Cell> out(in.begin(), in.end());
    for (Cell& cell : out) {
        // Unfilled cells are left as copied, and the new grid keeps the old one's size and cell
        // order.
        if (cell.is_filled()) cell = apply_colour_op(op, cell);
    }
    return grid_from_cells(grid.width(), grid.height(), std::move(out));
}

}  // namespace quillmere::core
