/*
 * Pins the rules for project names and paths: which names are accepted, how the extension is
 * removed or recognised, and what text is shown for a path.
 */
#include "quillmere_app/shell/file_names.hpp"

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
    // No value means the name is accepted. The project extension comes off first, so ".quillmere"
    // counts as empty. Reserved names are compared without their extension and trailing blanks, so
    // "con .txt" is still "con"; a superscript digit counts after COM, but "com10" has one digit
    // too many.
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

TEST(Names, FileNameTextIsTheLastComponent) {
    EXPECT_EQ(file_name_text("/a/b/c.quillmere"), "c.quillmere");
    // The root has no last component, so the path itself is shown.
    EXPECT_EQ(file_name_text("/"), "/");
    // A byte that is not UTF-8 becomes the replacement character.
    EXPECT_EQ(file_name_text("/a/\xFF.txt"), "\uFFFD.txt");
}

}  // namespace
}  // namespace quillmere::app
