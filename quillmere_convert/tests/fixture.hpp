#pragma once
// Small fonts, pictures and engines for the conversion tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "quillmere_convert/engine/engine.hpp"

namespace quillmere::convert::testing_support {

struct TestGlyph {
    std::optional<char32_t> character;
    std::vector<std::uint8_t> bitmap;
};

inline core::FontHandle make_font(std::uint32_t w, std::uint32_t h, const std::vector<TestGlyph>& glyphs) {
    auto font = core::new_font(w, h);
    EXPECT_TRUE(font.has_value());
    core::GlyphId id = 1;
    for (const TestGlyph& g : glyphs) EXPECT_TRUE(core::insert_font_glyph(*font, id++, g.character, g.bitmap).has_value());
    return *font;
}

// A font of two glyphs: a blank one and a top-half block.
inline core::FontHandle simple_font(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::uint8_t> top = blank;
    for (std::size_t i = 0; i < top.size() / 2; ++i) top[i] = 1;
    return make_font(w, h, {{U' ', blank}, {U'▀', top}});
}

using PixelFn = std::function<std::array<std::uint8_t, 4>(std::uint32_t x, std::uint32_t y)>;

inline SourceFrame make_frame(std::uint32_t w, std::uint32_t h, const PixelFn& pixel) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto p = pixel(x, y);
            std::memcpy(&bytes[(static_cast<std::size_t>(y) * w + x) * 4], p.data(), 4);
        }
    }
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), w, h};
}

inline SourceFrame solid_frame(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    return make_frame(w, h, [rgba](std::uint32_t, std::uint32_t) { return rgba; });
}

// A deterministic mix of gradients and noise, with some transparency.
inline SourceFrame busy_frame(std::uint32_t w, std::uint32_t h, std::uint32_t salt) {
    return make_frame(w, h, [=](std::uint32_t x, std::uint32_t y) {
        std::uint32_t n = (x * 73856093u) ^ (y * 19349663u) ^ (salt * 83492791u);
        n ^= n >> 13;
        n *= 0x5bd1e995u;
        n ^= n >> 15;
        const auto r = static_cast<std::uint8_t>((x * 255 / (w > 1 ? w - 1 : 1) + (n & 31)) & 0xFF);
        const auto g = static_cast<std::uint8_t>((y * 255 / (h > 1 ? h - 1 : 1)) ^ ((n >> 5) & 15));
        const auto b = static_cast<std::uint8_t>((x + y + salt * 40) * 3);
        const auto a = static_cast<std::uint8_t>((x / 5 + y / 3) % 7 == 0 ? 0 : ((n >> 9) % 3 == 0 ? 128 : 255));
        return std::array<std::uint8_t, 4>{r, g, b, a};
    });
}

inline EngineSource make_source(core::FontHandle font, std::vector<SourceFrame> frames, std::uint32_t columns,
                                std::uint32_t rows, Placement placement, bool square = false) {
    EngineSource s;
    s.frames = std::move(frames);
    s.palette = {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {30, 90, 200}};
    s.font = std::move(font);
    s.placement = placement;
    s.columns = columns;
    s.rows = rows;
    s.square = square;
    return s;
}

inline Engine make_engine(EngineSource source) {
    auto engine = new_engine(std::move(source));
    EXPECT_TRUE(engine.has_value());
    return std::move(*engine);
}

// Gives the engine the key of these settings, as a plan would have it.
inline void set_settings(Engine& engine, const ConvertSettings& settings) {
    engine.settings = engine_settings(settings, true, ConvertTarget::all_frames());
    engine.key = stage_key(*engine.settings);
}

inline constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Runs a task to its end in steps of `budget` units each; gives the units spent.
inline std::uint64_t run_to_end(Engine& engine, EngineTask task, std::uint64_t budget) {
    std::uint64_t spent = 0;
    for (int guard = 0; guard < 100'000'000; ++guard) {
        WorkBudget b{budget, 0};
        const bool done = run_task(engine, task, b);
        EXPECT_GT(b.spent, 0u) << "a step always does something";
        spent += b.spent;
        if (done) return spent;
    }
    ADD_FAILURE() << "the task never finished";
    return spent;
}

// The frame the gathering reads next, when it reads one.
inline std::optional<std::uint64_t> cursor_frame(const Engine& e) {
    if (const auto* c = std::get_if<GatherCursor::Counting>(&e.gathering.state)) return c->frame;
    if (const auto* p = std::get_if<GatherCursor::Picking>(&e.gathering.state)) return p->frame;
    return std::nullopt;
}

// Runs the colour stage to its end as a plan would: the frame the gathering
// waits for is sampled first. Gives the units the colour task spent.
inline std::uint64_t choose_colours(Engine& e, std::uint64_t budget) {
    std::uint64_t spent = 0;
    for (;;) {
        const auto f = cursor_frame(e);
        if (f && !std::holds_alternative<SampleGrid>(e.frames[*f].sampling)) {
            run_to_end(e, {TaskKind::Sample, *f}, budget);
            continue;
        }
        spent += run_to_end(e, {TaskKind::Colours, 0}, budget);
        if (!f || e.image_colours) return spent;
    }
}

// An 8 x 8 font of simple shapes, one glyph per shape, in this order.
inline core::FontHandle shapes_font() {
    auto shape = [](auto ink) {
        std::vector<std::uint8_t> b(64, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) b[static_cast<std::size_t>(y * 8 + x)] = ink(x, y) ? 1 : 0;
        }
        return b;
    };
    return make_font(8, 8, {
        {U' ', shape([](int, int) { return false; })},
        {U'█', shape([](int, int) { return true; })},
        {U'▀', shape([](int, int y) { return y < 4; })},
        {U'▌', shape([](int x, int) { return x < 4; })},
        {U'/', shape([](int x, int y) { return x + y >= 6 && x + y <= 8; })},
        {U'\\', shape([](int x, int y) { return x - y >= -1 && x - y <= 1; })},
        {U'-', shape([](int, int y) { return y == 3 || y == 4; })},
        {U'.', shape([](int x, int y) { return y >= 6 && x >= 3 && x <= 4; })},
    });
}

// Atlas indices of shapes_font.
enum ShapeGlyph : std::uint64_t { kBlank, kFull, kTopHalf, kLeftHalf, kSlash, kBackslash, kDash, kDot };

// A picture with one pixel per sample of a grid of columns x rows cells of 8 x 8.
inline EngineSource exact_source(core::FontHandle font, std::uint32_t columns, std::uint32_t rows, const PixelFn& pixel,
                                 std::vector<core::Rgb> palette) {
    EngineSource s = make_source(std::move(font), {make_frame(columns * 8, rows * 8, pixel)}, columns, rows,
                                 {0, 0, columns * 8, rows * 8});
    s.palette = std::move(palette);
    return s;
}

inline std::vector<core::Rgb> black_and_white() { return {{0, 0, 0}, {255, 255, 255}}; }

// Steps the engine with `budget` units a step until it is finished.
inline std::uint64_t step_until_finished(Engine& engine, std::uint64_t budget = step_budget) {
    for (std::uint64_t steps = 1; steps < 100'000'000; ++steps) {
        if (step_engine(engine, budget).finished) return steps;
    }
    ADD_FAILURE() << "the engine never finished";
    return 0;
}

// Previews frame f with the settings and gives its ranking.
inline const FrameRanking& preview(Engine& engine, const ConvertSettings& settings, std::uint64_t f = 0,
                                   bool fine = true) {
    change_settings(engine, engine_settings(settings, fine, ConvertTarget::one_frame(f)));
    step_until_finished(engine);
    EXPECT_TRUE(engine.frames[f].ranking.has_value());
    return *engine.frames[f].ranking->ranking;
}

inline ConvertSettings drawing_settings(ConvertMethod method) {
    ConvertSettings s;
    s.method = method;
    s.colour_source = ColourSource::Drawing;
    return s;
}

inline const SampleGrid& samples_of(const Engine& e, std::size_t f) { return std::get<SampleGrid>(e.frames[f].sampling); }
inline const AdjustedGrid& adjusted_of(const Engine& e, std::size_t f) {
    return std::get<AdjustedGrid>(e.frames[f].adjusted);
}
inline const EdgeMap& edges_of(const Engine& e, std::size_t f) { return std::get<EdgeMap>(e.frames[f].edges); }

}  // namespace quillmere::convert::testing_support
