/*
 * Checks the texts of the application shell, such as window titles, file errors and startup
 * failures, against exact strings in both languages. Explicit lookups are compared row by row,
 * then a separate test looks only for the product name, and another lets the current language
 * choose the text. The death test covers a factory that accepts just some kinds as its argument.
 */
#include "quillmere_text/shell_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_guard.hpp"

namespace quillmere::text {
namespace {

struct Case {
    ShellText id;
    std::string en;
    std::string fr;
};

TEST(ShellText, WorkedExamplesInBothLanguages) {
    // Data passed in as a string is inserted as it stands, so "no memory" and "disk full" stay
    // English inside the French sentences. The kind of file is different: it is passed as a kind
    // and gets its own words in each language, "Font file" or "Fichier de police". The unit is
    // translated too, MiB against Mio, with the number unchanged.
    const std::vector<Case> cases{
        {ShellTextKind::ProductName, "Quillmere", "Quillmere"},
        {ShellText::window_title("sky.quillmere *"), "sky.quillmere * - Quillmere", "sky.quillmere * - Quillmere"},
        {ShellTextKind::NameForbiddenCharacters, "A name cannot contain any of these: \\ / : * ? \" < > |",
         "Un nom ne peut contenir aucun de ces caractères : \\ / : * ? \" < > |"},
        {ShellText::file_exceeds_limit(ShellTextKind::FontFile, 16), "Font file exceeds the 16 MiB limit.",
         "Fichier de police trop volumineux : la limite est de 16 Mio."},
        {ShellText::file_exceeds_limit(ShellTextKind::ProjectFile, 256), "Project file exceeds the 256 MiB limit.",
         "Fichier de projet trop volumineux : la limite est de 256 Mio."},
        {ShellText::read_start_failed("sky.png", "no memory"), "Could not start reading sky.png: no memory",
         "Impossible de commencer la lecture de sky.png : no memory"},
        {ShellText::automatic_backup_failed("disk full"), "Automatic backup failed: disk full",
         "La copie de secours automatique a échoué : disk full"},
        {ShellText::window_failed("no GL"), "Quillmere could not open its window.\n\nDetails: no GL",
         "Quillmere n'a pas pu ouvrir sa fenêtre.\n\nDétails : no GL"},
        {ShellText::window_failed_driver("x"),
         "Your computer could not open Quillmere's window: it needs a graphics driver with OpenGL 2.0 or later.\n"
         "• Update your graphics card driver.\n• If you are using Remote Desktop, start Quillmere on the computer "
         "itself.\n\nDetails: x",
         "Votre ordinateur n'a pas pu ouvrir la fenêtre de Quillmere : il faut un pilote graphique avec OpenGL 2.0 "
         "ou plus récent.\n• Mettez à jour le pilote de votre carte graphique.\n• Si vous passez par le Bureau à "
         "distance, lancez Quillmere sur l'ordinateur lui-même.\n\nDétails : x"},
        {ShellTextKind::UnknownError, "unknown error", "erreur inconnue"},
        {ShellText::failure_at("index out of range", "grid.cpp:12"), "index out of range at grid.cpp:12",
         "index out of range à grid.cpp:12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(shell_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(ShellText, TheProductNameStandsInBothLanguages) {
    // The details given here are single letters, so a product name found in the result must come
    // from the text itself and not from the data.
    const std::vector<ShellText> ids{
        ShellTextKind::ProductName,    ShellText::window_title("a"),          ShellTextKind::QuillmereProject,
        ShellTextKind::QuillmereFont,  ShellTextKind::UnsavedChanges,         ShellTextKind::CannotStartTitle,
        ShellTextKind::StoppedTitle,   ShellText::window_failed_display("d"), ShellText::window_failed_driver("d"),
        ShellText::window_failed("d"), ShellText::start_failed("d"),          ShellText::internal_failure("d")};
    for (const ShellText& id : ids) {
        EXPECT_NE(shell_text(id, Language::English).view().find("Quillmere"), std::string_view::npos);
        EXPECT_NE(shell_text(id, Language::French).view().find("Quillmere"), std::string_view::npos);
    }
}

TEST(ShellText, DisplayFormFollowsTheCurrentLanguage) {
    // The formatting function has no language parameter, so the French result can only come from
    // the language set by the guard.
    testing::LanguageGuard guard(Language::French);
    std::string out;
    fmt_shell_text(out, ShellText::file_exceeds_limit(ShellTextKind::ImageFile, 64));
    EXPECT_EQ(out, "Fichier image trop volumineux : la limite est de 64 Mio.");
}

TEST(ShellTextDeathTest, OnlyAKindOfFileCanExceedALimit) {
    // EXPECT_EXIT runs the call in a child process and needs both exit code 1 and a match for
    // "internal failure" on its error output. Font is a valid kind but does not name a kind of
    // file, unlike FontFile in the examples above, so the factory must stop before it returns an
    // identifier.
    EXPECT_EXIT(ShellText::file_exceeds_limit(ShellTextKind::Font, 16), ::testing::ExitedWithCode(1),
                "internal failure");
}

}  // namespace
}  // namespace quillmere::text
