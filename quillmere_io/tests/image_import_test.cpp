/*
 * Checks how picture bytes become 8-bit RGBA: first the format sniff, then the PNG, JPEG and GIF
 * readers called directly, then the whole reads that return one picture or a list of frames.
 * Inputs are built in memory from recipes or read from the test data folder, and many are patched
 * or cut at known byte offsets to provoke one particular fault. Results carry either a value or an
 * error, so an ASSERT on the outcome has to come before the lines that open it. The tests share
 * only constants and helper functions, so their order does not matter.
 */
#include "quillmere_io/image_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/tests/picture_builder.hpp"

namespace quillmere::io {
namespace {

using namespace quillmere::io::testing;
using text::ErrorMessageKind;

// Uses EXPECT because ASSERT cannot return from a function with a result. An error without a
// reason yields NotAnImage, so a caller expecting one of the Read kinds fails its comparison
// instead of opening an empty optional.
ErrorMessageKind reason_of(const PictureError& error) {
    EXPECT_EQ(error.kind, PictureError::Kind::Unreadable);
    return error.reason ? error.reason->kind : ErrorMessageKind::NotAnImage;
}

// Rows lie one after another without padding, four bytes a pixel: in a picture 32 wide, (2, 2)
// starts at (2 * 32 + 2) * 4 = 264. The indexing is unchecked, so x and y must lie inside the
// picture.
std::array<std::uint8_t, 4> pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * p.width + x) * 4;
    return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2], p.pixels[at + 3]};
}

// Same layout as for a Picture, but a frame holds its bytes through a pointer, which is
// dereferenced here and must not be null.
std::array<std::uint8_t, 4> pixel(const PictureFrame& f, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * f.width + x) * 4;
    const Bytes& p = *f.pixels;
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

using Rgba = std::array<std::uint8_t, 4>;

// A file that cannot be opened gives empty Bytes and no error here, so the failure shows up later,
// in the caller's checks. Binary mode keeps the bytes unchanged on platforms that translate line
// ends.
Bytes read_data(const std::string& name) {
    std::ifstream in(std::string(QUILLMERE_TEST_DATA) + "/fuzz/picture/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Format ---------------------------------------------------------------------

TEST(SniffPictureFormat, ByTheFirstBytes) {
    struct Case {
        Bytes bytes;
        // nullopt means that the sniff must refuse the bytes with NotAnImage, not that the case
        // goes unchecked.
        std::optional<PictureFormat> format;
    };
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G'}, PictureFormat::Png},
        {{0xFF, 0xD8, 0xFF}, PictureFormat::Jpeg},  // three bytes are enough for a JPEG
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
        {{'G', 'I', 'F', '8', '7', 'a'}, PictureFormat::Gif},
        {{'G', 'I', 'F', '8', '9', 'a', 0}, PictureFormat::Gif},
        {{'G', 'I', 'F', '8', '9'}, std::nullopt},
        {{'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
        {{0x89, 'P', 'N'}, std::nullopt},
        {{0xFF, 0xD8}, std::nullopt},
        {{}, std::nullopt},
        {{'h', 'e', 'l', 'l', 'o'}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto format = sniff_picture_format(c.bytes);
        if (c.format) {
            EXPECT_EQ(format, *c.format) << c.bytes.size() << " bytes";
        } else {
            ASSERT_FALSE(format);
            EXPECT_EQ(format.error().kind, PictureError::Kind::NotAnImage);
        }
    }
}

TEST(SniffPictureFormat, ALargeFileIsTooBigOnlyWhenRecognised) {
    // Above the size limit but without a known signature. The answer must be NotAnImage, which
    // shows that the signature is looked at before the size; the other order would tell the user
    // that a large text file is too big a picture.
    Bytes big(70'000'000, 'a');
    const auto text = sniff_picture_format(big);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, PictureError::Kind::NotAnImage);
    // Only the four signature bytes change and the rest stays 'a', so the file counts as a PNG by
    // its start alone and the size becomes the reason for the refusal.
    big[0] = 0x89, big[1] = 'P', big[2] = 'N', big[3] = 'G';
    const auto png = read_picture(big);
    ASSERT_FALSE(png);
    // Compares the whole message, including the 64 it carries, and not just its kind.
    EXPECT_EQ(*png.error().reason, ErrorMessage::read_too_big(64));
    // At the limit itself the file goes on to the reader.
    big.resize(max_picture_file_bytes);
    // The limit is inclusive: a file of exactly max_picture_file_bytes is still accepted by the
    // sniff.
    EXPECT_EQ(sniff_picture_format(big), PictureFormat::Png);
}

// --- PNG ------------------------------------------------------------------------

TEST(ReadPngPixels, EveryColourKindBecomesRgba) {
    struct Case {
        const char* what;
        PngRecipe recipe;
        Bytes expected;
    };
    // Recipe fields in order: width, height, colour type, bit depth, interlacing, packed samples,
    // palette, palette alpha. The 2-bit byte 00 01 10 11 holds samples 0 to 3, each scaled by 255
    // / 3 = 85 to give 0, 85, 170 and 255. The 16-bit sample 0x8000 comes down to 128. The
    // palette's alpha list has one entry for two colours, and the colour without an entry is
    // opaque.
    const Case cases[] = {
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 200}, {}, {}}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {9, 40}, {}, {}}, {9, 9, 9, 40}},
        {"rgb", {1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}}, {1, 2, 3, 255}},
        {"rgba", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 4}, {}, {}}, {1, 2, 3, 4}},
        {"16-bit rgb", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, {}, {}},
         {255, 128, 0, 255}},
        {"2-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0b00'01'10'11}, {}, {}},
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"palette with transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {0}},
         {10, 20, 30, 0, 40, 50, 60, 255}},
    };
    for (const Case& c : cases) {
        const auto picture = read_png_pixels(make_png(c.recipe));
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a picture that was read.
        ASSERT_TRUE(picture) << c.what << ": " << picture_error_text(picture.error());
        EXPECT_EQ(picture->width, c.recipe.width) << c.what;
        // The height needs no check of its own: an equal width and an equal byte count leave only
        // one possible height.
        EXPECT_EQ(picture->pixels, c.expected) << c.what;
    }
}

TEST(ReadPngPixels, InterlacedPicturesComeOutInRowOrder) {
    Bytes rgba;
    // Gives each of the 63 pixels its own red value, so a row or column put in the wrong place by
    // the interlace passes cannot go unnoticed. The largest green value is 62 * 2 = 124, which
    // still fits a byte.
    for (std::uint8_t i = 0; i < 9 * 7; ++i) {
        for (std::uint8_t v : {i, static_cast<std::uint8_t>(i * 2), std::uint8_t{3}, std::uint8_t{255}}) rgba.push_back(v);
    }
    PngRecipe recipe{9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, rgba, {}, {}};
    const auto picture = read_png_pixels(make_png(recipe));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels, rgba);
}

TEST(ReadPngPixels, TooManyPixelsIsRefusedBeforeDecoding) {
    // Only a header: decoding would fail, so the refusal comes before it.
    const auto over = read_png_pixels(png_without_data(8'193, 8'193));
    ASSERT_FALSE(over);
    // 8193 * 8193 is 67,125,249 pixels, just over 8192 * 8192 = 67,108,864.
    EXPECT_EQ(over.error().kind, PictureError::Kind::TooManyPixels);
    // The counterpart with an allowed size: the same kind of file now gets as far as the decoder
    // and fails there for want of data. Without it, the first half would not show that the pixel
    // count caused the refusal.
    const auto small = read_png_pixels(png_without_data(3, 3));
    ASSERT_FALSE(small);
    EXPECT_EQ(reason_of(small.error()), ErrorMessageKind::ReadCodec);
}

TEST(ReadPngPixels, DamagedAndCutFilesGiveTheReadersText) {
    const Bytes good = make_rgba_png(4, 4, Bytes(64, 90));
    Bytes bad_crc = good;
    // The signature takes 8 bytes, then IHDR has 4 of length, 4 of type and 13 of data: 8 + 4 + 4
    // + 13 = 29 is the first checksum byte.
    bad_crc[29] ^= 0xFF;  // inside the IHDR checksum
    Bytes cut = good;
    cut.resize(good.size() - 20);  // into the image data
    Bytes bad_signature = good;
    // Offset 5 lies past the four bytes that the format sniff needs, so such a file still sniffs
    // as PNG and the fault is left for the reader to find.
    bad_signature[5] = 'x';
    for (const Bytes* file : {&bad_crc, &cut, &bad_signature}) {
        const auto picture = read_png_pixels(*file);
        ASSERT_FALSE(picture);
        // Has to be an ASSERT: the next line dereferences get_if, which gives null when the reason
        // is of another kind.
        ASSERT_EQ(reason_of(picture.error()), ErrorMessageKind::ReadCodec);
        EXPECT_FALSE(picture.error().reason->get_if<text::error_fields::ReadCodec>()->message.empty());
    }
}

// --- JPEG -----------------------------------------------------------------------

// Four flat quadrants, so that compression keeps the colours close.
Bytes quadrants(std::uint32_t w, std::uint32_t h) {
    Bytes rgb;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool lower = y >= h / 2;
            // Red and green on top, blue and white below. Four different corners make each turn or
            // mirroring of the picture recognisable. The fourth array value is a filler, since
            // only the first three are copied out.
            const Rgba c = !lower ? (right ? Rgba{0, 255, 0, 0} : Rgba{255, 0, 0, 0})
                                  : (right ? Rgba{255, 255, 255, 0} : Rgba{0, 0, 255, 0});
            rgb.insert(rgb.end(), c.begin(), c.begin() + 3);
        }
    }
    return rgb;
}

void expect_near(Rgba actual, Rgba expected, const char* where) {
    // JPEG is lossy, so each channel may be off by up to 12. That is small beside the distances
    // between the quadrant colours, and two of them cannot be confused.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 12) << where << " channel " << k;
}

TEST(ReadJpegPixels, DecodesColourGreyAndProgressive) {
    const auto colour = read_jpeg_pixels(make_jpeg(32, 16, quadrants(32, 16), 3));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->width, 32u);
    EXPECT_EQ(colour->height, 16u);
    // The probed pixels sit well inside their quadrants. Near the borders at x = 16 and y = 8 the
    // compression and the shared colour samples would mix neighbouring colours.
    expect_near(pixel(*colour, 2, 2), {255, 0, 0, 255}, "top left");
    expect_near(pixel(*colour, 29, 13), {255, 255, 255, 255}, "bottom right");

    const Bytes grey(24 * 8, 77);
    for (bool progressive : {false, true}) {
        const auto picture = read_jpeg_pixels(make_jpeg(24, 8, grey, 1, std::nullopt, progressive));
        ASSERT_TRUE(picture);
        const Rgba p = pixel(*picture, 5, 5);
        // Grey has a single sample a pixel, copied to red, green and blue, so these three must be
        // exactly equal even though the value itself may drift a little.
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_NEAR(p[0], 77, 2);
        EXPECT_EQ(p[3], 255);
    }
}

// Print files: four inks, as CMYK or as YCCK, inverted where Adobe's marker
// says so. ImageMagick's file (made with `convert -size 8x8 xc:'rgb(200,40,60)'
// -size 8x8 xc:'rgb(30,160,90)' +append -colorspace CMYK -quality 100`) is
// YCCK with the marker; the others are written here from the inks of the
// same two colours.
TEST(ReadJpegPixels, FourInkFilesBecomeTheirColours) {
    const Rgba left{200, 40, 60, 255};
    const Rgba right{30, 160, 90, 255};
    // C, M, Y, K with 255 for full ink.
    const std::array<std::uint8_t, 4> left_inks{0, 204, 178, 55};
    // The inks follow from (255 - ink) * (255 - K) / 255. On the left, K = 55 leaves 200: magenta
    // 204 gives 51 * 200 / 255 = 40 and yellow 178 gives 77 * 200 / 255 = 60. On the right, K = 95
    // leaves 160: cyan 207 gives 48 * 160 / 255 = 30 and yellow 112 gives 143 * 160 / 255 = 90.
    const std::array<std::uint8_t, 4> right_inks{207, 0, 112, 95};
    // Two flat halves of 8 x 8 pixels. Inverted samples go with the marker and plain ones without
    // it, so a reader that inverts in both cases, or in neither, gets one of the files wrong.
    const auto inks = [&](bool inverted) {
        Bytes samples;
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                for (std::uint8_t v : x < 8 ? left_inks : right_inks) samples.push_back(inverted ? 255 - v : v);
            }
        }
        return samples;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"ImageMagick's", read_data("imagemagick_cmyk.jpg")},
        {"CMYK with Adobe's marker", make_cmyk_jpeg(16, 8, inks(true), JCS_CMYK, true)},
        {"YCCK with Adobe's marker", make_cmyk_jpeg(16, 8, inks(true), JCS_YCCK, true)},
        {"plain CMYK", make_cmyk_jpeg(16, 8, inks(false), JCS_CMYK, false)},
    };
    for (const Case& c : cases) {
        const auto picture = read_jpeg_pixels(c.file);
        ASSERT_TRUE(picture) << c.what << ": " << picture_error_text(picture.error());
        EXPECT_EQ(picture->width, 16u) << c.what;
        EXPECT_EQ(picture->height, 8u) << c.what;
        // Both probes lie away from the border at x = 8, where the two colours meet.
        expect_near(pixel(*picture, 3, 4), left, c.what);
        expect_near(pixel(*picture, 12, 4), right, c.what);
    }
}

TEST(ReadJpegPixels, TurnsUprightByItsExifOrientation) {
    // 40 x 30 with orientation 6 reads as 30 x 40, its top-left pixel from
    // the source's bottom-left corner.
    const Bytes exif = exif_block({{0x0112, 3, 1, 6}});
    // The EXIF entry reads: tag 0x0112 (orientation), type 3 (a 16-bit value), one value, and that
    // value is 6.
    const auto turned = read_jpeg_pixels(make_jpeg(40, 30, quadrants(40, 30), 3, exif));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 30u);
    EXPECT_EQ(turned->height, 40u);
    // Blue is the source's bottom-left quadrant. A turn the other way would bring green here, the
    // source's top right.
    expect_near(pixel(*turned, 1, 1), {0, 0, 255, 255}, "top left");
    expect_near(pixel(*turned, 28, 1), {255, 0, 0, 255}, "top right");
    expect_near(pixel(*turned, 28, 38), {0, 255, 0, 255}, "bottom right");
}

TEST(ReadJpegPixels, CutDamagedAndImagelessFiles) {
    const Bytes good = make_jpeg(32, 16, quadrants(32, 16), 3);
    Bytes into_data(good.begin(), good.end() - 40);
    Bytes into_headers(good.begin(), good.begin() + 30);
    Bytes damaged = good;
    // The frame header's component count becomes 0.
    for (std::size_t i = 0; i + 9 < damaged.size(); ++i) {
        // 0xFF 0xC0 starts a baseline frame header. After the marker come 2 bytes of length, 1 of
        // precision, 2 of height and 2 of width, which puts the component count at i + 9. The loop
        // bound keeps that index inside the file.
        if (damaged[i] == 0xFF && damaged[i + 1] == 0xC0) {
            damaged[i + 9] = 0;
            // Stop at the first match, so that no other byte pair of the same value is altered.
            break;
        }
    }
    const Bytes tables_only{0xFF, 0xD8, 0xFF, 0xD9};
    // Just enough to be recognised as a JPEG, so the error has to be the reader's ReadCutShort and
    // not the sniff's NotAnImage.
    const Bytes three{0xFF, 0xD8, 0xFF};
    struct Case {
        const char* what;
        const Bytes* file;
        ErrorMessageKind reason;
    };
    for (const Case& c : {Case{"cut in the data", &into_data, ErrorMessageKind::ReadCutShort},
                          Case{"cut in the headers", &into_headers, ErrorMessageKind::ReadCutShort},
                          Case{"three bytes", &three, ErrorMessageKind::ReadCutShort},
                          Case{"bad frame header", &damaged, ErrorMessageKind::ReadJpegDamaged},
                          Case{"no frame header", &tables_only, ErrorMessageKind::ReadHeader}}) {
        const auto picture = read_picture(*c.file);
        ASSERT_FALSE(picture) << c.what;
        EXPECT_EQ(reason_of(picture.error()), c.reason) << c.what;
    }
}

// A large JPEG is decoded over a pool: a sequential one in bands, each by a
// decoder that passes over the rows before it; a progressive one in sets of
// scans, whose coefficients come together in bands written and decoded
// apart. The pixels, and the errors of a damaged file, are those of one
// decoder, for every sampling of the colours (a band starts on a whole group
// of rows and needs its neighbours' rows), for four inks, and for scripts
// that leave coefficients unsent or short of their last bit (which the whole
// decoder smooths).
TEST(ReadJpegPixels, BandsOverAPoolGiveTheWholeDecodersPixels) {
    constexpr std::uint32_t width = 1100;
    constexpr std::uint32_t height = 1001;  // the last group of rows is cut short
    // Keeps the test honest if the threshold is ever raised: with fewer than banded_jpeg_pixels
    // pixels, the comparison below might no longer reach the banded path. The picture has 1100 *
    // 1001 = 1,101,100 pixels.
    static_assert(std::uint64_t{width} * height >= banded_jpeg_pixels);
    const auto texture = [](int components) {
        Bytes samples(std::size_t{width} * height * static_cast<unsigned>(components));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Sample index to pixel: with three components, i = 3301 gives pixel 1100, so x = 0
            // and y = 1. The busy pattern changes from row to row and from sample to sample, so
            // that rows decoded in the wrong place or from wrong neighbours change the result.
            const std::size_t x = i / static_cast<unsigned>(components) % width;
            const std::size_t y = i / static_cast<unsigned>(components) / width;
            samples[i] = static_cast<std::uint8_t>((x * 7 ^ y * 13) + (x * y >> 6) + i % 3 * 85);
        }
        return samples;
    };
    // Sets the sampling factors of the first component only. The names in the table below describe
    // its ratio to the colour components: 2 x 2 is 4:2:0, 2 x 1 is 4:2:2, 1 x 2 is 4:4:0 and 4 x 1
    // is 4:1:1.
    const auto sampled = [&](int h, int v) {
        return compress_jpeg(width, height, texture(3), 3, JCS_RGB, [=](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = h;
            info.comp_info[0].v_samp_factor = v;
        });
    };
    const Bytes colour = sampled(2, 2);
    const auto progressive = [&](int h, int v, const std::vector<jpeg_scan_info>& script = {}) {
        return compress_jpeg(width, height, texture(3), 3, JCS_RGB, [=](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = h;
            info.comp_info[0].v_samp_factor = v;
            jpeg_simple_progression(&info);
            if (!script.empty()) {
                // Comes after jpeg_simple_progression, which sets scan_info itself and would
                // replace the script. libjpeg reads through this pointer while compressing; it
                // points into the callback's own copy of the vector, which lives long enough for
                // that.
                info.scan_info = script.data();
                info.num_scans = static_cast<int>(script.size());
            }
        });
    };
    const Bytes colour_progressive = progressive(2, 2);
    // Declared outside the callback that fills it, because libjpeg goes on reading the scans after
    // the callback has returned.
    std::array<jpeg_scan_info, 3> scans{};
    // Every first bit but the last of the AC; and the colours' upper AC never.
    const std::vector<jpeg_scan_info> short_of_a_bit{
        {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {1}, 1, 63, 0, 1}, {1, {2}, 1, 63, 0, 1}};
    // Each scan lists its component count, the component indices, the first and last coefficient,
    // then the previous and the current low bit position. Here the colours stop at coefficient 9,
    // so 10 to 63 are never sent. In the script above, a final 1 holds back the lowest bit, and no
    // later scan brings it.
    const std::vector<jpeg_scan_info> unsent{
        {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 9, 0, 0}, {1, {2}, 1, 9, 0, 0}};
    struct Case {
        const char* what;
        Bytes file;
    };
    // Not const, because the loop below damages some of these files in place.
    Case cases[] = {
        {"4:2:0", colour},
        {"4:2:2", sampled(2, 1)},
        {"4:4:0", sampled(1, 2)},
        {"4:4:4", sampled(1, 1)},
        {"4:1:1", sampled(4, 1)},
        {"restart markers", compress_jpeg(width, height, texture(3), 3, JCS_RGB,
                                          [](jpeg_compress_struct& info) { info.restart_in_rows = 3; })},
        {"grey", make_jpeg(width, height, texture(1), 1)},
        {"four inks", compress_jpeg(width, height, texture(4), 4, JCS_CMYK,
                                    [](jpeg_compress_struct& info) { info.write_Adobe_marker = TRUE; })},
        {"progressive 4:2:0", colour_progressive},
        {"progressive 4:2:2", progressive(2, 1)},
        {"progressive 4:4:0", progressive(1, 2)},
        {"progressive 4:4:4", progressive(1, 1)},
        {"progressive grey", make_jpeg(width, height, texture(1), 1, std::nullopt, true)},
        {"progressive, restart markers", compress_jpeg(width, height, texture(3), 3, JCS_RGB,
                                                       [](jpeg_compress_struct& info) {
                                                           jpeg_simple_progression(&info);
                                                           info.restart_in_rows = 2;
                                                       })},
        {"progressive, last bits never sent", progressive(2, 2, short_of_a_bit)},
        {"progressive, coefficients never sent", progressive(2, 2, unsent)},
        {"progressive, cut in the data",
         Bytes(colour_progressive.begin(), colour_progressive.begin() + static_cast<std::ptrdiff_t>(colour_progressive.size() * 3 / 5))},
        {"progressive, damaged in the data", colour_progressive},
        {"a scan a component, whole", compress_jpeg(width, height, texture(3), 3, JCS_RGB,
                                                    [&](jpeg_compress_struct& info) {
                                                        // One scan for each component with all coefficients
                                                        // 0 to 63 at full precision. That is still a
                                                        // sequential file, but its components are not
                                                        // interleaved, so the rows of one colour lie far
                                                        // from those of the next.
                                                        for (int c = 0; c < 3; ++c) scans[c] = {1, {c}, 0, 63, 0, 0};
                                                        info.scan_info = scans.data();
                                                        info.num_scans = 3;
                                                    })},
        {"cut in the data", Bytes(colour.begin(), colour.begin() + static_cast<std::ptrdiff_t>(colour.size() * 3 / 5))},
        {"damaged in the data", colour},
    };
    for (Case& c : cases) {
        // Matches the sequential and the progressive case by the end of their names, so renaming
        // either would quietly leave its file undamaged.
        if (!std::string_view(c.what).ends_with("damaged in the data")) continue;
        // XOR with a value other than zero changes each of the 64 bytes for certain, and the
        // middle of so large a file is scan data, not headers.
        for (std::size_t at = c.file.size() / 2; at < c.file.size() / 2 + 64; ++at) c.file[at] ^= 0x5A;
    }

    core::WorkerPool pool(4);
    for (const Case& c : cases) {
        const auto whole = read_jpeg_pixels(c.file);
        const auto banded = read_jpeg_pixels(c.file, &pool);
        // A cut or damaged file may be read or refused. The test does not say which, only that
        // both ways agree; the branches below then compare either the pixels or the reasons.
        ASSERT_EQ(whole.has_value(), banded.has_value()) << c.what;
        if (whole) {
            EXPECT_EQ(banded->width, width) << c.what;
            EXPECT_EQ(banded->height, height) << c.what;
            EXPECT_TRUE(whole->pixels == banded->pixels) << c.what;
        } else {
            EXPECT_EQ(reason_of(banded.error()), reason_of(whole.error())) << c.what;
        }
    }
}

// The scans that fill the same coefficients stay in one set (a refinement
// needs the bits before it), and the sets are shared out by their bytes;
// files that cannot be shared out so have none.
TEST(JpegScanSets, ChainsOfScansStayTogether) {
    constexpr std::uint32_t width = 256;
    constexpr std::uint32_t height = 128;
    Bytes samples(std::size_t{width} * height * 3);
    // Noise, so that the scans have real data to carry and differ in weight.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const auto set_of = [](const std::vector<std::vector<std::size_t>>& sets, std::size_t scan) {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            if (std::ranges::find(sets[s], scan) != sets[s].end()) return s;
        }
        // A scan found in no set gets an index one past the last set. Two missing scans would
        // therefore compare as equal, which is why the scans are also counted below.
        return sets.size();
    };
    // The encoder's progression: 0 DC, 1 Y 1-5, 2 Cr, 3 Cb, 4 Y 6-63, 5 Y
    // refined, 6 DC refined, 7 Cr refined, 8 Cb refined, 9 Y refined.
    const Bytes colour = make_jpeg(width, height, samples, 3, std::nullopt, true);
    for (const std::size_t most : {2u, 4u}) {
        const auto sets = jpeg_scan_sets(colour, most);
        ASSERT_GE(sets.size(), 2u) << most;
        EXPECT_LE(sets.size(), most);
        std::size_t scans = 0;
        for (const auto& set : sets) scans += set.size();
        // All ten scans of the encoder's progression must be handed out; one left over would mean
        // lost coefficients.
        EXPECT_EQ(scans, 10u) << most;
        // The pairs tie the ten scans into four chains: 1, 4, 5 and 9 for the luma AC, 0 and 6 for
        // the DC, 2 and 7, and 3 and 8. With at most two sets, several chains have to share one,
        // but no chain may be split.
        for (const std::array<std::size_t, 2> chain :
             {std::array<std::size_t, 2>{1, 9}, {4, 9}, {5, 9}, {0, 6}, {2, 7}, {3, 8}}) {
            EXPECT_EQ(set_of(sets, chain[0]), set_of(sets, chain[1])) << chain[0] << " and " << chain[1];
        }
        EXPECT_NE(set_of(sets, 9), set_of(sets, 0)) << "the heaviest chain shares its set";
    }
    // With a single set there is nothing to share out, and the answer is an empty list, not one
    // set holding everything.
    EXPECT_TRUE(jpeg_scan_sets(colour, 1).empty());
    // Grey: the DC and the AC chains.
    EXPECT_EQ(jpeg_scan_sets(make_jpeg(width, height, Bytes(samples.begin(), samples.begin() + width * height), 1,
                                       std::nullopt, true),
                             4)
                  .size(),
              2u);
    EXPECT_TRUE(jpeg_scan_sets(make_jpeg(width, height, samples, 3), 4).empty()) << "sequential";
    // The last two bytes of a JPEG are its end marker, 0xFF 0xD9.
    EXPECT_TRUE(jpeg_scan_sets(Bytes(colour.begin(), colour.end() - 2), 4).empty()) << "no end marker";
}

TEST(JpegBandStarts, ShorterBandsFurtherDownOnWholeGroups) {
    struct Case {
        std::uint32_t height;
        std::uint32_t group;
        unsigned bands;
        std::vector<std::uint32_t> starts;
    };
    // Each band is about twice as tall as the next. 1080 rows in four bands split 8:4:2:1 and
    // start at 0, 576, 864 and 1008. 1001 rows in three split 4:2:1, at 572 and 858, which round
    // down to 544 and 832 as multiples of 32. For 20 rows in four, the starts 10, 16 and 18 round
    // to 0, 16 and 16; repeats are dropped, so fewer bands come back than were asked for.
    for (const Case& c : {Case{1080, 16, 4, {0, 576, 864, 1008}}, Case{1080, 8, 2, {0, 720}},
                          Case{1001, 32, 3, {0, 544, 832}}, Case{20, 16, 4, {0, 16}}, Case{1080, 16, 1, {0}}}) {
        EXPECT_EQ(jpeg_band_starts(c.height, c.group, c.bands), c.starts) << c.height << " rows in " << c.bands;
    }
}

// The frame header's sides are the format's 16-bit values: the pixel limit
// comes first, and a side that the decoder cannot take is its own message.
TEST(ReadJpegPixels, TooManyPixelsIsRefusedBeforeDecoding) {
    const auto with_sides = [](std::uint32_t width, std::uint32_t height) {
        Bytes file = make_jpeg(16, 16, Bytes(16 * 16 * 3, 128), 3);
        for (std::size_t i = 0; i + 8 < file.size(); ++i) {
            if (file[i] == 0xFF && file[i + 1] == 0xC0) {
                // The frame header stores the height before the width, each with its high byte
                // first. Patching a 16 x 16 file gives huge sides without having to compress a
                // huge picture.
                file[i + 5] = static_cast<std::uint8_t>(height >> 8), file[i + 6] = static_cast<std::uint8_t>(height);
                file[i + 7] = static_cast<std::uint8_t>(width >> 8), file[i + 8] = static_cast<std::uint8_t>(width);
                break;
            }
        }
        return file;
    };
    // 65535 * 1025 is 67,173,375 pixels, over the limit, although one side is also too long for
    // the decoder. TooManyPixels must win, so the count is checked first.
    for (const auto& [width, height] : {std::pair{8193u, 8193u}, std::pair{65535u, 1025u}, std::pair{1025u, 65535u}}) {
        const auto picture = read_jpeg_pixels(with_sides(width, height));
        ASSERT_FALSE(picture) << width << " x " << height;
        EXPECT_EQ(picture.error().kind, PictureError::Kind::TooManyPixels) << width << " x " << height;
    }
    // One step down, 65535 * 1024 = 67,107,840 pixels pass the count, and the side is then refused
    // by the decoder, whose longest side is 65500. The case 65501 is the first value past it.
    for (const auto& [width, height] : {std::pair{65535u, 1024u}, std::pair{65501u, 16u}, std::pair{16u, 65535u}}) {
        const auto picture = read_jpeg_pixels(with_sides(width, height));
        ASSERT_FALSE(picture) << width << " x " << height;
        EXPECT_EQ(reason_of(picture.error()), ErrorMessageKind::ReadCodec) << width << " x " << height;
        EXPECT_NE(picture_error_text(picture.error()).find("65500"), std::string::npos)
            << picture_error_text(picture.error());
    }
}

TEST(ExifOrientation, OnlyAWellFormedFirstEntryCounts) {
    struct Case {
        const char* what;
        Bytes block;
        std::optional<std::uint8_t> expected;
    };
    Bytes cut = exif_block({{0x0112, 3, 1, 6}});
    // Takes away the end of the only entry, and its value with it.
    cut.resize(cut.size() - 8);
    Bytes far_directory = exif_block({{0x0112, 3, 1, 6}});
    // Bytes 4 to 7 of the block give the directory's offset, high byte first in this big-endian
    // block, so changing byte 7 points it at 200, beyond the end.
    far_directory[7] = 200;
    // Orientation counts only as one 16-bit value from 1 to 8. Where the tag appears twice the
    // first entry decides, so 2 is returned and not 5. The rest gives nullopt, never an error.
    const Case cases[] = {
        {"big-endian", exif_block({{0x0112, 3, 1, 6}}), 6},
        {"little-endian", exif_block({{0x0112, 3, 1, 8}}, false), 8},
        {"after another entry", exif_block({{0x010F, 2, 4, 0}, {0x0112, 3, 1, 3}}), 3},
        {"first entry decides", exif_block({{0x0112, 3, 1, 2}, {0x0112, 3, 1, 5}}), 2},
        {"long type", exif_block({{0x0112, 4, 1, 6}}), std::nullopt},
        {"two values", exif_block({{0x0112, 3, 2, 6}}), std::nullopt},
        {"value 9", exif_block({{0x0112, 3, 1, 9}}), std::nullopt},
        {"value 0", exif_block({{0x0112, 3, 1, 0}}), std::nullopt},
        {"no entry", exif_block({{0x010F, 2, 4, 0}}), std::nullopt},
        {"cut entry", cut, std::nullopt},
        {"directory past the end", far_directory, std::nullopt},
        {"not TIFF", Bytes{'X', 'X', 0, 42, 0, 0, 0, 8, 0, 0}, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(exif_orientation(c.block), c.expected) << c.what;
}

TEST(ApplyOrientation, WhereTheCornersGo) {
    // A 3 x 2 picture whose pixels are numbered 0..5 in their red byte.
    Picture source{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i) source.pixels.insert(source.pixels.end(), {i, 0, 0, 255});
    struct Case {
        std::uint8_t orientation;
        std::uint32_t width, height;
        std::vector<std::uint8_t> order;  // red bytes, row by row
    };
    // Orientation 6 as an example: the source rows 0 1 2 and 3 4 5 become 3 0, 4 1 and 5 2, a
    // quarter turn clockwise. Orientations 5 to 8 swap the sides, 1 to 4 keep them.
    const Case cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
    };
    for (const Case& c : cases) {
        const auto turned = apply_orientation(source, c.orientation);
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->width, c.width) << int{c.orientation};
        EXPECT_EQ(turned->height, c.height) << int{c.orientation};
        std::vector<std::uint8_t> order;
        for (std::size_t i = 0; i < turned->pixels.size(); i += 4) order.push_back(turned->pixels[i]);
        EXPECT_EQ(order, c.order) << int{c.orientation};
    }
}

// --- GIF ------------------------------------------------------------------------

// Colours: 0 transparent (when asked), 1 red, 2 blue, 3 green.
GifRecipe four_colours(int width, int height) {
    GifRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    // These four entries take 3 * 4 = 12 bytes in the file. ScreenAndFileFaults counts on that to
    // find the end of the colour table.
    recipe.colours = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    return recipe;
}

// One rectangle in a single colour index. Delay, disposal, transparency and interlacing keep the
// recipe's defaults until a test sets them.
GifRecipeFrame fill(int left, int top, int width, int height, std::uint8_t index) {
    GifRecipeFrame f;
    f.left = left, f.top = top, f.width = width, f.height = height;
    f.indices.assign(static_cast<std::size_t>(width * height), index);
    return f;
}

constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba green{0, 255, 0, 255};
// Transparent black, which is what canvas pixels hold where no frame has drawn.
constexpr Rgba clear{0, 0, 0, 0};

TEST(ReadPictureFrames, ComposesEveryFrameWithItsDisposal) {
    GifRecipe recipe = four_colours(8, 8);
    recipe.frames.push_back(fill(0, 0, 8, 8, 1));
    GifRecipeFrame second = fill(4, 4, 2, 2, 2);
    // Disposal takes effect after a frame has been shown: the blue square is still in the second
    // result and is gone only from the third.
    second.disposal = DISPOSE_BACKGROUND;
    second.delay = 1;
    recipe.frames.push_back(second);
    GifRecipeFrame third = fill(0, 0, 1, 1, 3);
    third.delay = 2;
    third.disposal = DISPOSE_PREVIOUS;
    recipe.frames.push_back(third);
    GifRecipeFrame fourth = fill(7, 7, 1, 1, 0);  // all transparent: changes nothing
    fourth.transparent = 0;
    fourth.delay = 35;
    recipe.frames.push_back(fourth);

    const auto frames = read_picture_frames(make_gif(recipe));
    ASSERT_TRUE(frames) << picture_error_text(frames.error());
    // Guards the indexing below, which goes up to frame 3.
    ASSERT_EQ(frames->size(), 4u);
    for (const PictureFrame& f : *frames) {
        EXPECT_EQ(f.width, 8u);
        EXPECT_EQ(f.height, 8u);
    }
    // Delays are stored in hundredths of a second. 0 and 1 both become 100 ms, while 2 is taken as
    // it stands, giving 20 ms, and 35 gives 350 ms.
    EXPECT_EQ((*frames)[0].delay_ms, 100u);  // no delay
    EXPECT_EQ((*frames)[1].delay_ms, 100u);  // 1 centisecond
    EXPECT_EQ((*frames)[2].delay_ms, 20u);
    EXPECT_EQ((*frames)[3].delay_ms, 350u);

    EXPECT_EQ(pixel((*frames)[1], 4, 4), blue);
    EXPECT_EQ(pixel((*frames)[1], 3, 3), red);
    // The second frame's rectangle was cleared to transparent black.
    EXPECT_EQ(pixel((*frames)[2], 4, 4), clear);
    EXPECT_EQ(pixel((*frames)[2], 5, 5), clear);
    EXPECT_EQ(pixel((*frames)[2], 6, 6), red);
    EXPECT_EQ(pixel((*frames)[2], 0, 0), green);
    // The third one's canvas was put back as it was before it.
    EXPECT_EQ(pixel((*frames)[3], 0, 0), red);
    EXPECT_EQ(pixel((*frames)[3], 4, 4), clear);
    EXPECT_EQ(pixel((*frames)[3], 7, 7), red);
    // Frames are copies, not one buffer.
    EXPECT_NE((*frames)[0].pixels.get(), (*frames)[1].pixels.get());
}

TEST(ReadPictureFrames, FramesAreCutAtTheScreenEdge) {
    GifRecipe recipe = four_colours(4, 4);
    // Only (2, 3) and (3, 3) of this 5 x 5 frame lie on the 4 x 4 screen. The rest must be dropped
    // without widening the canvas or wrapping round into other rows.
    recipe.frames.push_back(fill(2, 3, 5, 5, 2));
    const auto frames = read_picture_frames(make_gif(recipe));
    ASSERT_TRUE(frames);
    EXPECT_EQ(pixel((*frames)[0], 3, 3), blue);
    EXPECT_EQ(pixel((*frames)[0], 1, 3), clear);
    EXPECT_EQ(pixel((*frames)[0], 3, 2), clear);
}

TEST(ReadPictureFrames, InterlacedFramesComeOutInRowOrder) {
    GifRecipe recipe = four_colours(3, 11);
    GifRecipeFrame f = fill(0, 0, 3, 11, 0);
    // Colours repeat every three rows. An interlaced GIF stores rows 0 and 8 first, then 4, then
    // 2, 6 and 10, then the odd ones. A reader that kept the stored order would put row 8, which
    // is green, where the blue row 1 belongs.
    for (int y = 0; y < 11; ++y) std::fill_n(f.indices.begin() + y * 3, 3, static_cast<std::uint8_t>(1 + y % 3));
    f.interlaced = true;
    recipe.frames.push_back(f);
    const auto frames = read_picture_frames(make_gif(recipe));
    ASSERT_TRUE(frames);
    const Rgba by_row[] = {red, blue, green};
    for (std::uint32_t y = 0; y < 11; ++y) EXPECT_EQ(pixel((*frames)[0], 1, y), by_row[y % 3]) << y;
}

TEST(ReadPictureFrames, AThousandFramesAtMost) {
    GifRecipe recipe = four_colours(1, 1);
    // Screens of one pixel keep the byte total tiny (1,000 * 4 bytes), so that only the frame
    // count can cause the refusal below.
    recipe.frames.assign(1'000, fill(0, 0, 1, 1, 1));
    const auto thousand = read_picture_frames(make_gif(recipe));
    ASSERT_TRUE(thousand);
    EXPECT_EQ(thousand->size(), 1'000u);
    recipe.frames.push_back(fill(0, 0, 1, 1, 2));
    const auto more = read_picture_frames(make_gif(recipe));
    ASSERT_FALSE(more);
    EXPECT_EQ(more.error().kind, PictureError::Kind::TooManyFrames);
}

TEST(ReadPictureFrames, AllFramesTogetherWithinTheirByteBudget) {
    // Each frame of a 2048 x 2048 screen takes 16 MiB: 16 of them fit exactly.
    GifRecipe recipe = four_colours(2'048, 2'048);
    // The images are a single pixel, yet each frame counts with its full canvas of 2048 * 2048 * 4
    // bytes. Sixteen come to 256 MiB, and the seventeenth goes over.
    recipe.frames.assign(16, fill(0, 0, 1, 1, 1));
    const auto sixteen = read_picture_frames(make_gif(recipe));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->size(), 16u);
    recipe.frames.push_back(fill(0, 0, 1, 1, 1));
    const auto more = read_picture_frames(make_gif(recipe));
    ASSERT_FALSE(more);
    EXPECT_EQ(more.error().kind, PictureError::Kind::AnimationTooLarge);
}

TEST(ReadPictureFrames, ScreenAndFileFaults) {
    GifRecipe recipe = four_colours(4, 4);
    recipe.frames = {fill(0, 0, 4, 4, 1), fill(0, 0, 4, 4, 2)};
    const Bytes good = make_gif(recipe);

    Bytes cut(good.begin(), good.end() - 6);  // into the last frame's data
    Bytes no_width = good;
    // Bytes 6 and 7 are the screen's width and bytes 8 and 9 its height, right after the six-byte
    // signature.
    no_width[6] = 0, no_width[7] = 0;
    Bytes huge_screen = good;
    huge_screen[6] = huge_screen[7] = huge_screen[8] = huge_screen[9] = 0xFF;
    // Header, screen and colour table, then the trailer at once.
    Bytes no_image(good.begin(), good.begin() + 13 + 3 * 4);
    no_image.push_back(0x3B);

    // The first frame is complete, but a fault in the last one fails the whole read: no shortened
    // animation comes back.
    const auto cut_frames = read_picture_frames(cut);
    ASSERT_FALSE(cut_frames);
    EXPECT_EQ(reason_of(cut_frames.error()), ErrorMessageKind::ReadCodec);

    const auto empty_screen = read_picture_frames(no_width);
    ASSERT_FALSE(empty_screen);
    EXPECT_EQ(reason_of(empty_screen.error()), ErrorMessageKind::ReadNoScreen);

    const auto too_large = read_picture(huge_screen);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind, PictureError::Kind::TooManyPixels);

    const auto nothing = read_picture(no_image);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(*nothing.error().reason, ErrorMessage::read_codec("file does not contain any image data"));
}

TEST(ReadPicture, FirstGifFrameKeepsItsTransparentPixels) {
    GifRecipe recipe = four_colours(4, 4);
    GifRecipeFrame first = fill(1, 1, 2, 2, 2);
    // Index 0 is the frame's top-left pixel, which lands at (1, 1) on the canvas.
    first.indices[0] = 0;
    first.transparent = 0;
    // The second frame would paint the whole screen red, so any red in the result would mean that
    // read_picture had gone past the first frame.
    recipe.frames = {first, fill(0, 0, 4, 4, 1)};
    const auto fitted = read_picture(make_gif(recipe));
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(fitted->scaled);
    // An ASSERT, because the lambda below computes its offsets with a fixed width of 4.
    ASSERT_EQ(fitted->picture.width, 4u);
    const Bytes& p = *fitted->picture.pixels;
    auto at = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * 4 + x) * 4;
        return Rgba{p[i], p[i + 1], p[i + 2], p[i + 3]};
    };
    EXPECT_EQ(at(0, 0), clear);
    EXPECT_EQ(at(1, 1), clear);  // the frame's transparent pixel
    EXPECT_EQ(at(2, 1), blue);
    EXPECT_EQ(at(2, 2), blue);
    EXPECT_EQ(at(3, 3), clear);
}

// --- Whole reads ------------------------------------------------------------------

TEST(ReadPictureFrames, PngAndJpegGiveOneFrameAtTheirDecodedSize) {
    const auto png = read_picture_frames(make_rgba_png(1, 9'000, Bytes(9'000 * 4, 50)));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->size(), 1u);
    EXPECT_EQ((*png)[0].width, 1u);
    EXPECT_EQ((*png)[0].height, 9'000u);
    // A still picture has no delay of its own and gets the same 100 ms as a GIF frame without one.
    EXPECT_EQ((*png)[0].delay_ms, 100u);
    const auto jpeg = read_picture_frames(make_jpeg(16, 8, quadrants(16, 8), 3));
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->size(), 1u);
    EXPECT_EQ((*jpeg)[0].width, 16u);
}

TEST(ReadPicture, TheSampleFilesRead) {
    for (const char* name : {"rgba.png", "palette.png", "deep_interlaced.png", "baseline.jpg",
                             "progressive_grey.jpg", "exif6.jpg", "anim.gif", "interlaced.gif"}) {
        const Bytes file = read_data(name);
        // Tells a missing sample file apart from one that the reader refuses.
        ASSERT_FALSE(file.empty()) << name;
        const auto fitted = read_picture(file);
        EXPECT_TRUE(fitted) << name << ": " << picture_error_text(fitted.error());
        const auto frames = read_picture_frames(file);
        EXPECT_TRUE(frames) << name;
    }
    const auto anim = read_picture_frames(read_data("anim.gif"));
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->size(), 3u);
    const auto turned = read_picture_frames(read_data("exif6.jpg"));
    ASSERT_TRUE(turned);
    EXPECT_EQ((*turned)[0].width, 4u);  // a 6 x 4 picture stood upright
    EXPECT_EQ((*turned)[0].height, 6u);
}

TEST(PictureFromRgba, OneFrameOfTheClipboardPixels) {
    const Bytes pixels(10 * 10 * 4, 33);
    const auto frames = picture_from_rgba(10, 10, pixels);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 1u);
    EXPECT_EQ(*(*frames)[0].pixels, pixels);
    EXPECT_EQ((*frames)[0].delay_ms, 100u);
    // 10 x 10 pixels need 400 bytes, so 399 is one too few. The other two cases have a byte count
    // that agrees with their sides, 0 bytes for no pixels, and are refused all the same because a
    // side is zero.
    for (auto [w, h, bytes] : {std::tuple{10u, 10u, 399u}, {0u, 4u, 0u}, {4u, 0u, 0u}}) {
        const auto bad = picture_from_rgba(w, h, Bytes(bytes));
        ASSERT_FALSE(bad);
        EXPECT_EQ(*bad.error().reason, ErrorMessage::read_pixel_bytes(bytes, w, h));
    }
}

}  // namespace
}  // namespace quillmere::io
