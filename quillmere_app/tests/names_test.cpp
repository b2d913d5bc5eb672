/*
 * Checks file name rules and zoom steps through tables of inputs and expected results. A name
 * passes when check_name gives no value, and otherwise the value says which message to show. The
 * zoom cases pair a starting factor with the results of one step in and one step out.
 */
#include "quillmere_app/names.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere::app {
namespace {

using text::ShellTextKind;

TEST(Names, CheckNameCases) {
    struct Case {
        std::string name;
        std::optional<ShellTextKind> expected;
    };
    // The extension is taken off before the name is judged: ".quillmere" leaves nothing and asks
    // for a name, while "notes.quillmere?" does not end in it and fails on the question mark.
    // Device names count in either case and before another extension.
    const std::vector<Case> cases = {
        {"   ", ShellTextKind::EnterName},
        {".quillmere", ShellTextKind::EnterName},
        {" x.QUILLMERE", std::nullopt},
        {"a:b", ShellTextKind::NameForbiddenCharacters},
        {"con", ShellTextKind::NameReserved},
        {"CON.txt", ShellTextKind::NameReserved},
        {"con .txt", ShellTextKind::NameReserved},
        {"lpt1", ShellTextKind::NameReserved},
        {"COM\u00B9", ShellTextKind::NameReserved},
        {"con1", std::nullopt},
        {"com10", std::nullopt},
        {"lpt", std::nullopt},
        {"comx", std::nullopt},
        {"notes.quillmere", std::nullopt},
        {"notes.quillmere?", ShellTextKind::NameForbiddenCharacters},
    };
    for (const Case& c : cases) EXPECT_EQ(check_name(c.name), c.expected) << c.name;
}

TEST(Names, StripProjectExtensionRepeatsAndTrims) {
    EXPECT_EQ(strip_project_extension("Sketch.quillmere.QUILLMERE "), "Sketch");
    EXPECT_EQ(strip_project_extension(".quillmere"), "");
}

TEST(Names, ProjectPathsInAnyCaseWithTrailingDotsAndBlanks) {
    EXPECT_TRUE(is_project_path("/tmp/a.QuillMere"));
    EXPECT_TRUE(is_project_path("/tmp/a.quillmere. "));
    EXPECT_FALSE(is_project_path("/tmp/a.png"));
}

TEST(Zoom, StepsSnapFirst) {
    struct Case {
        float from, in, out;
    };
    // The start is first moved to a level, then stepped: 2.5 counts as 3, giving 4 and 2. Out of
    // range, 100 counts as 32; NaN behaves like the lowest level.
    for (const Case& c : std::vector<Case>{{2.5f, 4, 2}, {0.3f, 0.5f, 0.25f}, {0.8f, 2, 0.5f}, {100, 32, 31},
                                           {0.1f, 0.5f, 0.25f}, {1, 2, 0.5f}, {NAN, 0.5f, 0.25f}}) {
        EXPECT_EQ(zoom_in_step(c.from), c.in) << c.from;
        EXPECT_EQ(zoom_out_step(c.from), c.out) << c.from;
    }
}

TEST(Zoom, LabelsAndLevels) {
    EXPECT_EQ(zoom_label(0.25f), "\u00BC\u00D7");
    EXPECT_EQ(zoom_label(0.5f), "\u00BD\u00D7");
    EXPECT_EQ(zoom_label(0.75f), "0.75\u00D7");
    EXPECT_EQ(zoom_label(1.5f), "1.5\u00D7");
    const auto levels = zoom_levels();
    // Two fractions and the whole factors 1 to 32 make 34, so index 2 is 1 and index 33 is 32.
    ASSERT_EQ(levels.size(), 34u);
    EXPECT_EQ(levels[0], "\u00BC\u00D7");
    EXPECT_EQ(levels[2], "1\u00D7");
    EXPECT_EQ(levels[33], "32\u00D7");
}

}  // namespace
}  // namespace quillmere::app
