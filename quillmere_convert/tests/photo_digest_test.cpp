// Photographs converted at small sizes give the very cells they gave when
// these digests were taken, with every method and search, on one thread and
// on a pool: work on the engine's speed must not change a single cell.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

constexpr std::uint32_t kPhotoWidth = 96;
constexpr std::uint32_t kPhotoHeight = 54;

// A binary PPM of kPhotoWidth x kPhotoHeight as RGBA, opaque.
SourceFrame read_photo(const std::string& name) {
    std::ifstream file(std::string(QUILLMERE_TEST_DATA) + "/photos/" + name + ".ppm", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string header = "P6\n96 54\n255\n";
    const std::size_t pixels = std::size_t{kPhotoWidth} * kPhotoHeight;
    EXPECT_EQ(bytes.size(), header.size() + 3 * pixels) << name;
    if (bytes.size() != header.size() + 3 * pixels || std::string(bytes.begin(), bytes.begin() + 13) != header) {
        ADD_FAILURE() << name << " is not a " << kPhotoWidth << " x " << kPhotoHeight << " PPM";
        return solid_frame(kPhotoWidth, kPhotoHeight, {0, 0, 0, 255});
    }
    return make_frame(kPhotoWidth, kPhotoHeight, [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t at = header.size() + 3 * (std::size_t{y} * kPhotoWidth + x);
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1]),
                                           static_cast<std::uint8_t>(bytes[at + 2]), 255};
    });
}

// Printable ASCII with noisy bitmaps, then the fifteen quarter blocks: more
// glyphs than the fine search keeps, so the preselection decides too.
core::FontHandle photo_font() {
    std::vector<TestGlyph> glyphs;
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        std::minstd_rand bits(static_cast<std::uint32_t>(c));
        std::vector<std::uint8_t> bitmap(64, 0);
        for (std::uint8_t& b : bitmap) b = bits() % 4 == 0 ? 1 : 0;
        glyphs.push_back({c, std::move(bitmap)});
    }
    const char32_t blocks[15] = {U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗',
                                 U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};
    for (unsigned quarters = 1; quarters <= 15; ++quarters) {
        std::vector<std::uint8_t> bitmap(64, 0);
        for (std::size_t i = 0; i < 64; ++i) bitmap[i] = (quarters >> ((i / 8 >= 4 ? 2 : 0) + (i % 8 >= 4 ? 1 : 0))) & 1;
        glyphs.push_back({blocks[quarters - 1], std::move(bitmap)});
    }
    return make_font(8, 8, glyphs);
}

struct Digest {
    std::uint64_t value = 0xcbf29ce484222325u;
    void add(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xFFu;
            value *= 0x100000001b3u;
        }
    }
};

// The ranking, its colours and the selection of one preview.
void add_conversion(Digest& d, const Engine& e, const ConvertSettings& s) {
    const RankedFrame& ranked = *e.frames[0].ranking;
    for (const auto& cell : ranked.ranking->cells) {
        d.add(cell ? static_cast<std::uint32_t>(cell->entries.size()) : 0xFFFFFFFFu);
        if (!cell) continue;
        d.add(cell->fallback);
        for (const RankedCandidate& c : cell->entries) {
            for (std::uint32_t w : {c.kind, c.glyph, std::bit_cast<std::uint32_t>(c.score), std::uint32_t{c.fg},
                                    std::uint32_t{c.bg}}) {
                d.add(w);
            }
        }
    }
    for (const core::Rgb& c : ranked.palette->colours) d.add(c.red << 16 | c.green << 8 | c.blue);
    const FrameShades shades = select_frame(*ranked.ranking, SelectOptions{s.banned, s.favourite, {}, s.seed, s.variants});
    for (const Shade& sh : shades.shades) {
        for (std::uint32_t w : {static_cast<std::uint32_t>(sh.kind), sh.glyph, std::uint32_t{sh.ink}, std::uint32_t{sh.background}}) {
            d.add(w);
        }
    }
}

// Every method with the quick and the fine search, and the Shape method
// with adjustments, dither and variants; the photo one pixel per sample in
// 12 x 7 cells (its last row partly covered) and shrunk, partly off the
// canvas, into 7 x 4.
std::uint64_t photo_digest(const std::string& name, std::shared_ptr<core::WorkerPool> pool) {
    const SourceFrame photo = read_photo(name);
    const core::FontHandle font = photo_font();
    Digest d;
    struct Size {
        std::uint32_t columns;
        std::uint32_t rows;
        Placement placement;
    };
    for (const Size& g : {Size{12, 7, {0, 0, kPhotoWidth, kPhotoHeight}}, Size{7, 4, {-5, -3, 64, 36}}}) {
        EngineSource source = make_source(font, {photo}, g.columns, g.rows, g.placement);
        source.palette = core::default_palette();
        Engine e = make_engine(std::move(source));
        e.pool = pool;
        std::vector<ConvertSettings> all;
        for (ConvertMethod m : {ConvertMethod::Shape, ConvertMethod::Density, ConvertMethod::Edges, ConvertMethod::Blocks}) {
            ConvertSettings s;
            s.method = m;
            all.push_back(s);
        }
        ConvertSettings busy;
        busy.brightness = 10;
        busy.contrast = 20;
        busy.gamma = 12;
        busy.sharpen = 40;
        busy.dither = 50;
        busy.variants = 30;
        busy.seed = 7;
        busy.colour_count = 9;
        all.push_back(busy);
        for (const ConvertSettings& s : all) {
            for (bool fine : {false, true}) {
                change_settings(e, engine_settings(s, fine, ConvertTarget::one_frame(0)));
                step_until_finished(e);
                add_conversion(d, e, s);
            }
        }
    }
    return d.value;
}

TEST(PhotoDigestTest, PhotosGiveTheirRecordedCellsOnOneThreadAndOnAPool) {
    struct Expected {
        const char* photo;
        std::uint64_t digest;
    };
    const Expected table[] = {
        {"Elephants", 0x148ed46b20eadd5bu},
        {"Aqua", 0x08b9bbb6e7ff7b83u},
        {"Blinds", 0x3a8bc0bba9dc1bcbu},
        {"Dune", 0xe532f5a9e4831717u},
        {"FreshFlower", 0xeb41277e37407f82u},
        {"Garden", 0xef48962bcb58fab7u},
        {"GreenMeadow", 0x55feec0fecb668a7u},
        {"RainDrops", 0xcee63667e51d610cu},
        {"Wood", 0x030ac677b9bbdc97u},
        {"YellowFlower", 0xecef30b06165dc1cu},
    };
    const auto pool = std::make_shared<core::WorkerPool>(5);
    for (const Expected& x : table) {
        const std::uint64_t one = photo_digest(x.photo, nullptr);
        EXPECT_EQ(one, x.digest) << x.photo << " on one thread";
        EXPECT_EQ(photo_digest(x.photo, pool), x.digest) << x.photo << " on five threads";
    }
}

}  // namespace
}  // namespace quillmere::convert
