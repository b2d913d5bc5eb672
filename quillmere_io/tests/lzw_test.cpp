#include "quillmere_io/gif/lzw.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere::io {
namespace {

struct Captured {
    std::vector<std::uint8_t> bytes;
};

int capture(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Captured*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + length);
    return length;
}

// giflib's own LZW data for the indices, in rows of `width`: from the code
// size byte its image descriptor writes to the block that ends the data.
std::vector<std::uint8_t> giflib_lzw(const std::vector<std::uint8_t>& indices, int width, int bits) {
    Captured out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, capture, &error);
    std::vector<GifColorType> colours(std::size_t{1} << bits, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    const int height = static_cast<int>(indices.size()) / width;
    EGifPutScreenDesc(gif, width, height, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, width, height, false, map);
    const std::size_t start = out.bytes.size() - 1;
    std::vector<GifPixelType> line(indices.begin(), indices.end());
    for (int y = 0; y < height; ++y) EGifPutLine(gif, line.data() + y * width, width);
    std::vector<std::uint8_t> data(out.bytes.begin() + static_cast<std::ptrdiff_t>(start), out.bytes.end());
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return data;
}

std::vector<std::uint8_t> ours(const std::vector<std::uint8_t>& indices, int bits, std::size_t piece) {
    LzwEncoder lzw(static_cast<std::uint8_t>(bits));
    for (std::size_t at = 0; at < indices.size(); at += piece) {
        const std::size_t n = std::min(piece, indices.size() - at);
        lzw.put(std::span(indices).subspan(at, n));
    }
    return lzw.finish();
}

// The same bytes as giflib's writer, whatever the pieces the indices come
// in: noise that fills the code table many times over (each clear, each
// width step), long runs, pictures of a few colours, and the smallest.
TEST(Lzw, TheSameBytesAsGiflib) {
    struct Case {
        std::string name;
        int bits;
        int width;
        int height;
        int colours;   // indices drawn from [0, colours)
        int run;       // each drawn index repeated this often
    };
    const std::vector<Case> cases{
        {"noise in 256 colours", 8, 640, 200, 256, 1},
        {"noise in 4 colours", 2, 333, 301, 4, 1},
        {"noise in 16 colours", 4, 1000, 97, 16, 1},
        {"runs in 32 colours", 5, 1280, 400, 32, 37},
        {"runs in 2 colours", 2, 999, 50, 2, 500},
        {"one colour", 3, 4096, 64, 1, 1},
        {"a single pixel", 2, 1, 1, 4, 1},
        {"one column", 7, 1, 5000, 128, 3},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.width) * c.height);
        std::uniform_int_distribution<int> pick(0, c.colours - 1);
        std::uint8_t value = 0;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (i % static_cast<std::size_t>(c.run) == 0) value = static_cast<std::uint8_t>(pick(random));
            indices[i] = value;
        }
        const auto expected = giflib_lzw(indices, c.width, c.bits);
        EXPECT_EQ(ours(indices, c.bits, indices.size()), expected) << c.name;
        EXPECT_EQ(ours(indices, c.bits, 7), expected) << c.name << ", in pieces";
    }
}

// Encoders hand their code tables on to the next ones: whatever an earlier
// encoder left (dropped half-way, finished, of another code size, or still
// open beside it), the next one starts from an empty table.
TEST(Lzw, EachEncoderStartsFromAnEmptyTable) {
    std::mt19937 random(11);
    const auto noise = [&](std::size_t n, int colours) {
        std::vector<std::uint8_t> v(n);
        std::uniform_int_distribution<int> pick(0, colours - 1);
        for (auto& x : v) x = static_cast<std::uint8_t>(pick(random));
        return v;
    };
    const auto picture = noise(3000, 16);
    const auto expected = giflib_lzw(picture, 100, 4);
    {
        LzwEncoder dropped(8);
        dropped.put(noise(50'000, 256));  // past several clears, then mid-table
    }
    EXPECT_EQ(ours(picture, 4, picture.size()), expected) << "after one dropped half-way";
    {
        LzwEncoder wide(8);
        wide.put(noise(2000, 256));
        wide.finish();
    }
    EXPECT_EQ(ours(picture, 4, picture.size()), expected) << "after one of another code size";
    LzwEncoder open(4);
    open.put(picture);
    EXPECT_EQ(ours(picture, 4, 64), expected) << "beside one still open";
    EXPECT_EQ(open.finish(), expected) << "the one left open";
}

TEST(Lzw, CodeSizeOfAPalette) {
    const std::vector<std::pair<std::size_t, int>> sizes{{0, 2}, {1, 2}, {2, 2}, {4, 2}, {5, 3},
                                                         {16, 4}, {17, 5}, {129, 8}, {256, 8}};
    for (const auto& [entries, bits] : sizes) EXPECT_EQ(lzw_code_size(entries), bits) << entries;
}

}  // namespace
}  // namespace quillmere::io
