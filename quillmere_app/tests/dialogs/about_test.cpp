// What's new and About: the release table, the credits and the Close button.
#include "quillmere_app/dialogs/about.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <set>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shell/failure.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

TEST(ReleaseTable, NewestFirstWithTheProgramsVersion) {
    const auto& releases = release_table();
    // A hard stop, because the lookups below index up to entry 20 and would read past the end of a
    // shorter table.
    ASSERT_EQ(releases.size(), 25u);
    EXPECT_EQ(releases.front().version, program_version);
    EXPECT_EQ(releases.back().version, "0.1.0");
    // The table runs from newest to oldest, so with 25 entries 0.1.0 sits at index 24 and 0.1.4
    // four places before it, at 20. A release added at the front shifts this index and the
    // expected size together.
    const ReleaseEntry& fourth = releases[20];
    EXPECT_EQ(fourth.version, "0.1.4");
    ASSERT_EQ(fourth.items.size(), 11u);
    EXPECT_EQ(fourth.items[8].tag, ReleaseTag::None) << "the ninth change of 0.1.4 has no tag";
    EXPECT_EQ(fourth.items[9].tag, ReleaseTag::Fixed);
    EXPECT_EQ(releases[1].items.back().tag, ReleaseTag::Fixed);
    // Every change reads in both languages, and no two share a text.
    std::set<std::string_view> english;
    for (const ReleaseEntry& release : releases) {
        EXPECT_FALSE(release.items.empty()) << release.version;
        for (const ReleaseItem& item : release.items) {
            const auto en = text::release_text(item.text, text::Language::English);
            const auto fr = text::release_text(item.text, text::Language::French);
            EXPECT_FALSE(en.view().empty());
            EXPECT_NE(en.view(), fr.view()) << en.view();
            // insert reports false in second when the text is already in the set, so a repeated
            // English text fails here and is printed. The set keeps views, so the characters
            // behind en.view() have to outlive the local en.
            EXPECT_TRUE(english.insert(en.view()).second) << en.view();
        }
    }
    EXPECT_EQ(text::release_text(releases[0].items[1].text, text::Language::French).view(),
              "Le résultat vous plaît ? Appliquer le fige pour de bon dans vos images.");
}

TEST(Credits, SixFontTextsTheBigTextFontsThenThePaletteInEnglishOnly) {
    const auto lines = credit_lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "Fixed 5×8 comes from the misc-fixed fonts of X11, in the public domain.");
    // Each big-text source names its licence.
    EXPECT_TRUE(lines[6].starts_with("From FIGlet 2.2.5, under the BSD 3-Clause license.")) << lines[6];
    EXPECT_TRUE(lines[7].starts_with("From TOIlet, under the WTFPL")) << lines[7];
    EXPECT_NE(lines.back().find("Resurrect 64"), std::string::npos);
    // lines was taken under English, so the comparison shows that switching the language leaves
    // the credits alone. The setting outlives the test and is put back at the end.
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(credit_lines(), lines);
    text::set_ui_language(text::Language::English);
}

// The dialog host over a headless toolkit, Close pressed in the second frame.
std::optional<DialogCommand> press_close(Dialog dialog, std::vector<std::string>* links = nullptr) {
    testing::HeadlessUi ui;
    std::optional<Dialog> slot = std::move(dialog);
    std::optional<DialogCommand> command;
    ui::Tick first;
    ui.frame([&] { show_dialog_host(command, first, slot); });
    EXPECT_FALSE(command);
    ImGuiContext& g = *GImGui;
    EXPECT_FALSE(g.OpenPopupStack.empty());
    // Without an open popup there is no window whose ID could seed the button's identity below.
    if (g.OpenPopupStack.empty()) return std::nullopt;
    const std::string label = dialog_button_label(DialogButton::Close);
    const int pushed = static_cast<int>(DialogButton::Close);
    // Rebuilds the button's identity the way the toolkit does: the window's ID seeds the hash of
    // the pushed number, and that hash seeds the label's. Another order gives an ID that matches
    // no widget.
    const ImGuiID seed = ImHashData(&pushed, sizeof(int), g.OpenPopupStack.back().Window->ID);
    // Activation is queued and takes effect in the next frame, so the command can come from the
    // second one.
    ImGui::ActivateItem(ImHashStr(label.data(), label.size(), seed));
    ui::Tick second;
    ui.frame([&] { show_dialog_host(command, second, slot); });
    if (links) *links = second.output.open_links;
    return command;
}

TEST(AboutDialogs, CloseGivesClose) {
    for (const bool about : {false, true}) {
        Dialog dialog = about ? Dialog(dialog::About{}) : Dialog(dialog::WhatsNew{});
        // Read before the dialog is moved away, for use in the failure messages.
        const auto kind = dialog_kind(dialog);
        std::vector<std::string> links;
        auto command = press_close(std::move(dialog), &links);
        ASSERT_TRUE(command) << int(kind);
        EXPECT_EQ(command_kind(command), 0) << int(kind);
        EXPECT_TRUE(links.empty()) << "the link opens only when clicked";
    }
}

TEST(AboutDialogs, AFrameWithoutAClickGivesNothing) {
    testing::HeadlessUi ui;
    for (const bool about : {false, true}) {
        // Both dialogs run in one toolkit, so About follows What's new with no empty slot between
        // them.
        std::optional<Dialog> slot = about ? Dialog(dialog::About{}) : Dialog(dialog::WhatsNew{});
        std::optional<DialogCommand> command;
        for (int i = 0; i < 3; ++i) {
            ui::Tick frame;
            ui.frame([&] { show_dialog_host(command, frame, slot); });
            EXPECT_FALSE(command);
        }
    }
}

}  // namespace
}  // namespace quillmere::app
