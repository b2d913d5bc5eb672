#pragma once
// The benchmarks' busy documents, made here and nowhere else, and the
// measure that sets a piece of work against its floor in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"

namespace quillmere::bench {

// Glyphs 1 to count of a w x h font, each with its own pattern of ink.
inline core::FontHandle patterned_font(std::uint32_t w, std::uint32_t h, core::GlyphId count) {
    core::FontHandle font = *core::new_font(w, h);
    for (core::GlyphId id = 1; id <= count; ++id) {
        core::Bitmap bits(std::size_t{w} * h);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = ((i * 7 + id * 13) % 5) < 2 ? 1 : 0;
        (void)core::insert_font_glyph(font, id, static_cast<char32_t>(U'!' + id), std::move(bits));
    }
    return font;
}

inline core::EffectInstance effect(core::EffectKind kind, std::size_t row, std::int32_t value) {
    core::EffectInstance e = core::default_effect_params(kind);
    (void)core::set_effect_param(e, row, false, 0, value);
    return e;
}

// Cells of one layer: glyphs of many kinds and colours on about half of
// them, some over a background, a few backgrounds alone; salted per layer.
inline std::vector<core::Cell> busy_cells(std::uint32_t width, std::uint32_t height, core::GlyphId glyphs,
                                          std::uint32_t salt) {
    std::vector<core::Cell> cells(std::size_t{width} * height);
    std::uint32_t h = 12345 + salt * 7919;
    for (core::Cell& cell : cells) {
        h = h * 1664525u + 1013904223u;
        const std::uint32_t roll = h >> 24;
        const core::CellGlyph glyph{1 + (h >> 8) % glyphs, (h >> 4) % 64};
        if (roll < 96) cell = core::Cell(glyph, std::nullopt);
        else if (roll < 128) cell = core::Cell(glyph, (h >> 12) % 64);
        else if (roll < 136) cell = core::Cell(std::nullopt, (h >> 12) % 64);
    }
    return cells;
}

// width x height cells in `layers` busy layers of one frame each, plain.
inline core::Document busy_document(std::uint32_t width, std::uint32_t height, std::size_t layers,
                                    core::FontHandle font, std::size_t frames = 1) {
    const core::GlyphId glyphs = static_cast<core::GlyphId>(font->glyphs.size());
    core::Document d = *core::new_document(width, height, std::move(font));
    d.layers.assign(layers, core::Layer{});
    for (std::size_t l = 0; l < layers; ++l) d.layers[l].name = "Layer " + std::to_string(l + 1);
    d.frames.assign(frames, 100);
    d.slot_stride = layers;
    d.cel_slots.clear();
    d.cels.clear();
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t l = 0; l < layers; ++l) {
            d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
            d.cels.push_back(core::grid_from_cells(width, height,
                                                   busy_cells(width, height, glyphs,
                                                              static_cast<std::uint32_t>(f * layers + l))));
        }
    }
    return d;
}

// The largest canvas in eight layers as a user builds them: some shifted,
// turned and scaled, one translucent, one with a hue effect and one with a
// wave; 8 x 16 cells.
inline core::Document busy_layered_document(std::uint32_t side = 1024) {
    core::Document d = busy_document(side, side, 8, patterned_font(8, 16, 26));
    d.layers[0].settings.effects.push_back(effect(core::EffectKind::Hue, 0, 120));
    d.layers[1].settings.position.static_value = {37, -21};
    d.layers[2].settings.rotation.static_value = 90;
    d.layers[2].settings.anchor.static_value = {40, -12};
    d.layers[3].settings.scale.static_value = 150;
    d.layers[3].settings.opacity.static_value = 70;
    d.layers[4].settings.effects.push_back(effect(core::EffectKind::Wave, 1, 3));
    d.layers[5].settings.rotation.static_value = 180;
    d.layers[5].settings.scale.static_value = 80;
    d.layers[7].settings.rotation.static_value = 30;
    d.layers[7].settings.position.static_value = {-5, 9};
    return d;
}

// An animation whose every layer waves and moves along its own keys and
// stands in a plane of its own (each at another opacity); 8 x 8 cells.
inline core::Document moving_animation(std::uint32_t side, std::size_t layers, std::size_t frames) {
    core::Document d = busy_document(side, side, layers, patterned_font(8, 8, 64));
    d.frames.assign(frames, 40);
    d.cel_slots.clear();
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t l = 0; l < layers; ++l) d.cel_slots.push_back(static_cast<std::uint32_t>(l));
    }
    d.cels.resize(layers);
    const std::uint64_t last = frames - 1;
    for (std::size_t l = 0; l < layers; ++l) {
        core::LayerSettings& s = d.layers[l].settings;
        const auto k = static_cast<std::int32_t>(l);
        s.effects.push_back(effect(core::EffectKind::Wave, 1, 2 + k % 3));
        s.position.keys = {{0, {0, 0}}, {last, {10 + 3 * k, 5 - 2 * k}}};
        s.rotation.keys = {{0, 0}, {last, 15 * (k + 1)}};
        s.opacity.static_value = static_cast<std::int32_t>(100 - 10 * l);
    }
    return d;
}

// Frames (or layers) of sparse patterns of their own: a glyph every few
// cells, shifted from one to the next, in colour k + 1, with a background
// of `back` when one is given.
inline core::Grid sparse_pattern(std::uint32_t side, std::size_t k, core::GlyphId glyph,
                                 std::optional<core::ColorId> back = std::nullopt, std::uint32_t rows_apart = 3,
                                 std::uint32_t columns_apart = 4) {
    core::Grid grid = core::new_grid(side, side);
    const auto n = static_cast<std::uint32_t>(k);
    for (std::uint32_t y = n % rows_apart; y < side; y += rows_apart) {
        for (std::uint32_t x = n % columns_apart; x < side; x += columns_apart) {
            core::set_grid_cell(grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                core::Cell(core::CellGlyph{glyph, n + 1}, back));
        }
    }
    return grid;
}

// The work and its floor run one after the other in every iteration; the
// medians give the ratio, printed with its goal (work time over floor time
// at most `goal`; a row without a goal, 0, is shown beside the others
// for comparison only). The iteration time is the work's. `after`,
// untimed, drops what the work made (a user does not wait for that).
inline void measure_against_floor(benchmark::State& state, const std::function<void()>& floor,
                                  const std::function<void()>& work, double goal,
                                  const std::function<void()>& after = {}) {
    using clock = std::chrono::steady_clock;
    std::vector<double> floors;
    std::vector<double> works;
    for (auto _ : state) {
        const auto t0 = clock::now();
        floor();
        const auto t1 = clock::now();
        work();
        const auto t2 = clock::now();
        floors.push_back(std::chrono::duration<double>(t1 - t0).count());
        works.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(works.back());
        if (after) after();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double f = median(floors);
    const double w = median(works);
    state.counters["floor_ms"] = f * 1000;
    state.counters["ms"] = w * 1000;
    state.counters["ratio"] = f > 0 ? w / f : 0;
    if (goal <= 0) return;
    state.counters["goal"] = goal;
    state.counters["met"] = f > 0 && w / f <= goal ? 1 : 0;
}

}  // namespace quillmere::bench
