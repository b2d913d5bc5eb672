#include "quillmere_app/shell/jobs.hpp"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

TEST(PictureImport, APictureSourceIsDecodedOnce) {
    PictureSource source;
    source.source = PicturePixels{2, 1, std::vector<std::uint8_t>(8, 200)};
    auto first = decode_picture_source(source);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(source.stage, 1u);
    ASSERT_TRUE(std::holds_alternative<io::FittedPicture>(*first));
    EXPECT_EQ(std::get<io::FittedPicture>(*first).picture.width, 2u);
    auto second = decode_picture_source(source);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), io::PictureError::unreadable(text::ErrorMessageKind::ReadAlready));
    // Bad bytes give the reader's error; all frames of clipboard pixels are one frame.
    PictureSource bytes;
    bytes.source = PictureFileBytes{std::make_shared<const std::string>("not a picture")};
    EXPECT_FALSE(decode_picture_source(bytes).has_value());
    EXPECT_EQ(bytes.stage, 0u);
    PictureSource frames;
    frames.all_frames = true;
    frames.source = PicturePixels{1, 1, std::vector<std::uint8_t>(4, 9)};
    auto decoded = decode_picture_source(frames);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<std::vector<io::PictureFrame>>(*decoded).size(), 1u);
}

}  // namespace
}  // namespace quillmere::app
