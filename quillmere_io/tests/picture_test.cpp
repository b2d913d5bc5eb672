/*
 * Checks how RGBA pixels become stored pictures. fitted_size picks a size within a side limit and
 * a pixel limit, and resample_spans and resample are checked for the weights and colours of
 * shrinking. make_picture refuses pixels past the limits, while fit_picture scales them down and
 * also reports the decoded size. solid and noise supply pixels that compress well or hardly at
 * all, and the expected numbers can be worked out by hand.
 */
#include "quillmere_io/picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "quillmere_io/image_import.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

Bytes solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    Bytes out(std::uint64_t{width} * height * 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgba[i % 4];
    return out;
}

Bytes noise(std::uint32_t width, std::uint32_t height) {
    // The fixed seed gives the same bytes on every run, so the PNG size does not vary. One draw
    // fills eight bytes; the inner bound matters for totals such as 37 x 23 x 4 = 3404, where the
    // last draw fills only four.
    std::mt19937_64 random(7);
    Bytes out(std::uint64_t{width} * height * 4);
    for (std::size_t i = 0; i < out.size(); i += 8) {
        const std::uint64_t v = random();
        for (std::size_t k = 0; k < 8 && i + k < out.size(); ++k) out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return out;
}

// Gives the inner reason of an Unreadable error. With no reason set it returns NotAnImage, so the
// caller's comparison fails and nothing empty is dereferenced.
ErrorMessageKind reason_of(const PictureError& error) {
    EXPECT_EQ(error.kind, PictureError::Kind::Unreadable);
    return error.reason ? error.reason->kind : ErrorMessageKind::NotAnImage;
}

TEST(FittedSize, SideRuleThenPixelRule) {
    struct Case {
        std::uint32_t w, h;
        std::uint64_t max_side, max_pixels;
        PictureSize expected;
    };
    // The side rule takes 10,000 x 5,000 to 8,192 x 4,096, twice the pixel limit; dividing both
    // sides by the square root of 2 and rounding down gives 5,792 x 2,896. For 1 x 100 with 10
    // pixels that method would leave 1 x 31, so the length has to become 10.
    const Case cases[] = {
        {10'000, 5'000, 8'192, 16'777'216, {5'792, 2'896}},
        {8'193, 8'193, 8'192, 16'777'216, {4'096, 4'096}},
        {8'192, 2'048, 8'192, 16'777'216, {8'192, 2'048}},  // exactly at both limits
        {1, 20'000, 8'192, 16'777'216, {1, 8'192}},
        {3, 1, 2, 100, {2, 1}},          // 2/3 of a pixel rounds up
        {1, 100, 1'000, 10, {1, 10}},    // a one-pixel strip keeps the pixel limit as its length
        {100, 1, 1'000, 10, {10, 1}},
        {5, 5, 0, 0, {1, 1}},            // limits of 0 count as 1
        {7, 3, 100, 100, {7, 3}},        // never enlarged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitted_size(c.w, c.h, c.max_side, c.max_pixels), c.expected) << c.w << " x " << c.h;
    }
}

TEST(ResampleSpans, WeightsCoverTheSourceOnce) {
    // In units where a source pixel is 2 wide and a target pixel 3, target 0 takes all of source 0
    // (2) and half of source 1 (1); target 1 takes the rest. offsets[e] to offsets[e + 1] bounds
    // the weights of target e, and first[e] is its first source pixel.
    const ResampleSpans spans = resample_spans(3, 2);
    EXPECT_EQ(spans.first, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(spans.offsets, (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(spans.weights, (std::vector<std::uint32_t>{2, 1, 1, 2}));
    for (auto [s, d] : {std::pair{7u, 3u}, {1000u, 999u}, {5u, 5u}, {2u, 1u}}) {
        const ResampleSpans r = resample_spans(s, d);
        for (std::uint32_t e = 0; e < d; ++e) {
            std::uint64_t sum = 0;
            for (std::size_t i = r.offsets[e]; i < r.offsets[e + 1]; ++i) sum += r.weights[i];
            EXPECT_EQ(sum, s) << s << " to " << d << ", pixel " << e;
        }
    }
}

TEST(Resample, ColoursAreWeightedByAlpha) {
    // One opaque red pixel among three transparent black ones.
    const Bytes one_red{255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The transparent pixels add nothing to the colour, so red stays 255. Alpha is a plain mean:
    // 255 / 4 = 63.75, rounded to 64.
    EXPECT_EQ(*resample(2, 2, one_red, 1, 1), (Bytes{255, 0, 0, 64}));
    // Wholly transparent pixels keep their plain average colour.
    const Bytes clear{200, 0, 0, 0, 0, 0, 100, 0};
    EXPECT_EQ(*resample(2, 1, clear, 1, 1), (Bytes{100, 0, 50, 0}));
    // Three pixels to two: the middle one shared half and half.
    const Bytes row{30, 30, 30, 255, 90, 90, 90, 255, 150, 150, 150, 255};
    // (2 x 30 + 90) / 3 = 50 and (90 + 2 x 150) / 3 = 130.
    EXPECT_EQ(*resample(3, 1, row, 2, 1), (Bytes{50, 50, 50, 255, 130, 130, 130, 255}));
}

TEST(MakePicture, StoresAnRgbaPngOfExactlyThePixels) {
    const Bytes pixels = noise(37, 23);
    const auto stored = make_picture(37, 23, pixels);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 37u);
    EXPECT_EQ(stored->height, 23u);
    EXPECT_EQ(*stored->pixels, pixels);
    const Bytes& png = *stored->png;
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the header fields read
    // below lie inside the buffer.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 6);  // RGBA
    EXPECT_EQ(png[28], 0);  // not interlaced
    const auto back = read_png_pixels(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, pixels);
    // Copies share the buffers.
    const StoredPicture copy = *stored;
    EXPECT_EQ(copy.pixels.get(), stored->pixels.get());
    EXPECT_EQ(copy.png.get(), stored->png.get());
}

TEST(MakePicture, RefusesWrongBytesAndSizes) {
    const auto short_bytes = make_picture(2, 2, Bytes(15));
    ASSERT_FALSE(short_bytes);
    EXPECT_EQ(reason_of(short_bytes.error()), ErrorMessageKind::PictureBytes);
    EXPECT_EQ(*short_bytes.error().reason, ErrorMessage::picture_bytes(15, 2, 2));

    // The byte count is right here, so the refusal can come only from the side of 8,193.
    const auto wide = make_picture(8'193, 1, Bytes(8'193 * 4));
    ASSERT_FALSE(wide);
    EXPECT_EQ(*wide.error().reason, ErrorMessage::picture_too_big(8'193, 1, 8'192, 16'777'216));
}

TEST(MakePicture, NoiseTooLargeForThePngLimitIsRefusedOrHalved) {
    // 3000 x 3000 random pixels make a PNG of about 34 MiB: the probe refuses
    // it at both settings, and fitting halves it to 1500 x 1500.
    const Bytes pixels = noise(3'000, 3'000);
    const auto stored = make_picture(3'000, 3'000, pixels);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind, PictureError::Kind::ReferenceTooLarge);

    const auto fitted = fit_picture(3'000, 3'000, pixels);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->picture.width, 1'500u);
    EXPECT_EQ(fitted->picture.height, 1'500u);
    EXPECT_TRUE(fitted->scaled);
    EXPECT_EQ(fitted->decoded_width, 3'000u);
    EXPECT_LE(fitted->picture.png->size(), max_stored_png_bytes);
}

TEST(FitPicture, KeepsAPictureAtTheLimitsAsItIs) {
    const Bytes pixels = solid(8'192, 2'048, {10, 20, 30, 255});
    const auto fitted = fit_picture(8'192, 2'048, pixels);
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(fitted->scaled);
    EXPECT_EQ(fitted->picture.width, 8'192u);
    EXPECT_EQ(fitted->picture.height, 2'048u);
    EXPECT_EQ(*fitted->picture.pixels, pixels);
}

TEST(FitPicture, ShrinksALongStripAndKeepsItsDecodedSize) {
    Bytes pixels = solid(1, 20'000, {0, 0, 0, 255});
    for (std::size_t y = 10'000; y < 20'000; ++y) pixels[y * 4] = 200;  // lower half red
    const auto fitted = fit_picture(1, 20'000, pixels);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(fitted->scaled);
    EXPECT_EQ(fitted->picture.width, 1u);
    EXPECT_EQ(fitted->picture.height, 8'192u);
    EXPECT_EQ(fitted->decoded_width, 1u);
    EXPECT_EQ(fitted->decoded_height, 20'000u);
    // A stored row covers about 2.44 decoded rows, so the first and last rows lie wholly in one
    // half and keep its red value unmixed.
    EXPECT_EQ((*fitted->picture.pixels)[0], 0);
    EXPECT_EQ((*fitted->picture.pixels)[8'191 * 4], 200);
}

TEST(FitPicture, RefusesPixelsThatAreNotTheSize) {
    // 10 x 10 needs 400 bytes. With a side of 0 the count of 0 does match, yet the size is refused
    // with the same message.
    for (auto [w, h, bytes] : {std::tuple{10u, 10u, 399u}, {0u, 10u, 0u}, {10u, 0u, 0u}}) {
        const auto fitted = fit_picture(w, h, Bytes(bytes));
        ASSERT_FALSE(fitted);
        EXPECT_EQ(*fitted.error().reason, ErrorMessage::read_pixel_bytes(bytes, w, h));
    }
}

TEST(PictureError, BecomesItsMessage) {
    EXPECT_EQ(to_error_message(PictureError::Kind::NotAnImage).kind, ErrorMessageKind::NotAnImage);
    EXPECT_EQ(to_error_message(PictureError::Kind::TooManyPixels), ErrorMessage::too_many_pixels(67));
    EXPECT_EQ(to_error_message(PictureError::Kind::ReferenceTooLarge), ErrorMessage::reference_too_large(32));
    EXPECT_EQ(to_error_message(PictureError::Kind::TooManyFrames), ErrorMessage::too_many_frames(1'000));
    EXPECT_EQ(to_error_message(PictureError::Kind::AnimationTooLarge).kind, ErrorMessageKind::AnimationTooLarge);
    // The inner reason is wrapped, and its text follows the colon in the sentence checked below.
    const PictureError too_big = PictureError::unreadable(ErrorMessage::read_too_big(64));
    EXPECT_EQ(to_error_message(too_big), ErrorMessage::unreadable(ErrorMessage::read_too_big(64)));
    EXPECT_EQ(picture_error_text(too_big), "The image could not be read: it is larger than 64 MiB");
}

}  // namespace
}  // namespace quillmere::io
