/*
 * Checks how text is cut to two rows and where the ellipsis goes, inside a headless frame because
 * ImGui::CalcTextSize needs a current font to measure with.
 */
#include "quillmere_app/fonts/measures.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

float width_of(const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; }

TEST(NoticeRows, ACutSecondRowStaysOnItsLine) {
    testing::HeadlessUi ui;
    ui.frame([] {
        const NoticeRows rows = notice_rows("first\nsecond\nthird", 1000);
        EXPECT_EQ(rows.first, "first");
        EXPECT_EQ(rows.second, "second…") << "the third line shows as the ellipsis, never as a row of its own";
        EXPECT_TRUE(rows.cut);

        const NoticeRows whole = notice_rows("first\nsecond", 1000);
        EXPECT_EQ(whole.second, "second");
        EXPECT_FALSE(whole.cut);

        // The limit is measured with the font in use, so the first words just fill row one at any
        // font size and the long remainder cannot fit in row two.
        const float narrow = width_of("words that wrap");
        const NoticeRows wrapped = notice_rows("words that wrap and then some words that go on and on", narrow);
        EXPECT_TRUE(wrapped.cut);
        EXPECT_TRUE(wrapped.second.ends_with("…"));
        EXPECT_FALSE(wrapped.second.ends_with(" …")) << "no space before the ellipsis";
        EXPECT_LE(width_of(wrapped.second), narrow);
    });
}

}  // namespace
}  // namespace quillmere::app
