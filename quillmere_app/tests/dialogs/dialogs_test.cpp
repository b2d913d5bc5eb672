/*
 * Drives the dialog host frame by frame over a headless toolkit and checks which command each
 * dialog gives back. Most tests put a dialog in a slot, show it for one frame so that the toolkit
 * has a popup window to address, then send a key, a click or a widget activation and read that
 * frame's command. The host gets the slot by reference, so a dialog can change its own state there
 * between frames. The later tests pass commands on to run_dialog_command, which also brings up
 * waiting dialogs, and end with recovery on real files in a temporary folder. Language and
 * shortcuts are state shared by the tests, so those that switch to French or rebind a key set them
 * back.
 */
#include "quillmere_app/dialogs/dialogs.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/dialogs/menus.hpp"
#include "quillmere_app/dialogs/working.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/recovery.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

namespace fs = std::filesystem;

// Fills key and physical alike, so the tests hold whichever of the two a dialog compares.
ui::InputEvent key(ui::Key k, ui::Modifiers modifiers = {}) {
    ui::KeyEvent event;
    event.key = k;
    event.physical = k;
    event.modifiers = modifiers;
    return event;
}

// The dialog host over a headless toolkit: frames with key events, pointer
// clicks and the toolkit's activation of a widget by its identity.
class Host {
public:
    // Runs one frame with these events and returns its command, empty if there was none. Each call
    // starts from a new Tick, so events do not carry over. The finished Tick stays in last, where
    // tests read the repaint request and the consumed events until the next call replaces it.
    std::optional<DialogCommand> frame(std::optional<Dialog>& slot, std::vector<ui::InputEvent> events = {}) {
        ui::Tick f;
        f.input.events = std::move(events);
        std::optional<DialogCommand> command;
        ui.frame([&] { show_dialog_host(command, f, slot); });
        last = std::move(f);
        return command;
    }
    // The next frame activates the widget of that label inside the modal
    // (pushed: the identity pushed around it, as the button row does).
    void activate(std::string_view label, std::optional<int> pushed = std::nullopt) {
        ImGuiContext& g = *GImGui;
        // The popup must have been opened by an earlier frame, so a test calls frame at least once
        // before activate or press.
        ASSERT_FALSE(g.OpenPopupStack.empty());
        ImGuiWindow* window = g.OpenPopupStack.back().Window;
        ASSERT_TRUE(window);
        ImGuiID seed = window->ID;
        // The pushed number is hashed between the window and the label. Widgets drawn without a
        // pushed identity, such as the language options, leave it out and hash straight from the
        // window.
        if (pushed) seed = ImHashData(&*pushed, sizeof(int), seed);
        // This only queues the activation. The widget reacts in the next frame, and that frame
        // returns the command.
        ImGui::ActivateItem(ImHashStr(label.data(), label.size(), seed));
    }
    // The label follows the current language and is part of the identity, so the language must not
    // change between this call and the next frame.
    void press(DialogButton button) { activate(dialog_button_label(button), static_cast<int>(button)); }
    // A primary click at the point: pressed in one frame, released in the next.
    std::optional<DialogCommand> click(std::optional<Dialog>& slot, float x, float y) {
        ui.pointer(x, y);
        ui.primary(true);
        auto first = frame(slot);
        ui.primary(false);
        // If the press alone gave a command or emptied the slot, there is no dialog left to show
        // and the release frame is skipped.
        if (first || !slot) return first;
        return frame(slot);
    }
    testing::HeadlessUi ui;
    ui::Tick last;
};

// The dialog is shown once (an auto-sized window is measured in its first
// frame), then its button is pressed.
std::optional<DialogCommand> press_in(Dialog dialog, DialogButton button) {
    // A new host for each call, so no open popup or queued activation carries over from one case
    // to the next.
    Host host;
    std::optional<Dialog> slot = std::move(dialog);
    EXPECT_FALSE(host.frame(slot));
    host.press(button);
    return host.frame(slot);
}

// The follow-up that most tests attach. Later checks compare it as a whole, so a command has to
// hand it on unchanged.
const FollowUp quit{FollowUpKind::Quit, {}};

TEST(DialogButtons, EachKindsButtonsGiveItsCommand) {
    struct Case {
        const char* what;
        Dialog dialog;
        DialogButton button;
        // The number command_kind should give for the command; 0 is the plain close.
        std::uint8_t kind;
    };
    std::vector<Case> cases;
    cases.push_back({"create", dialog::NewDocument{120, 40}, DialogButton::Create, 6});
    cases.push_back({"new: cancel", dialog::NewDocument{}, DialogButton::Cancel, 0});
    cases.push_back({"save changes", dialog::UnsavedChanges{"a", quit}, DialogButton::SaveChanges, 10});
    cases.push_back({"discard changes", dialog::UnsavedChanges{"a", quit}, DialogButton::DiscardChanges, 12});
    cases.push_back({"unsaved: cancel", dialog::UnsavedChanges{"a", quit}, DialogButton::Cancel, 0});
    cases.push_back({"error: ok", dialog::Error{"broken"}, DialogButton::Ok, 0});
    cases.push_back({"message: ok", dialog::Message{"note"}, DialogButton::Ok, 0});
    cases.push_back({"paste: cancel", dialog::PasteImage{}, DialogButton::Cancel, 0});
    cases.push_back({"recover", dialog::RecoverWork{{"a.quillmere", "b.quillmere"}}, DialogButton::Recover, 13});
    // The same button means different things by dialog. In the offer it leads to the question
    // (14); in the question it confirms the discarding (15).
    cases.push_back({"ask discard", dialog::RecoverWork{{"a.quillmere"}}, DialogButton::DiscardBackups, 14});
    cases.push_back({"later", dialog::RecoverWork{{"a.quillmere"}}, DialogButton::Later, 0});
    cases.push_back({"confirm discard", dialog::DiscardBackups{{"a.quillmere"}}, DialogButton::DiscardBackups, 15});
    cases.push_back({"back", dialog::DiscardBackups{{"a.quillmere"}}, DialogButton::Back, 16});
    cases.push_back({"overwrite", dialog::FileChanged{"a.quillmere", quit}, DialogButton::Replace, 17});
    cases.push_back({"save as", dialog::FileChanged{"a.quillmere", quit}, DialogButton::SaveAs, 18});
    cases.push_back({"changed: cancel", dialog::FileChanged{"a.quillmere", quit}, DialogButton::Cancel, 0});
    // Replace also depends on its dialog: 17 when the file changed on disk, 19 when the chosen
    // name already exists.
    cases.push_back({"replace", dialog::ReplaceFile{"/x/y/a.png", make_request(FileKind::SavePng)},
                     DialogButton::Replace, 19});
    cases.push_back({"replace: cancel", dialog::ReplaceFile{"/x/a.png", make_request(FileKind::SavePng)},
                     DialogButton::Cancel, 0});
    // Not const, because each dialog is moved out of its case; a case can be run once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto command = press_in(std::move(c.dialog), c.button);
        EXPECT_EQ(command_kind(command), c.kind);
    }
}

TEST(DialogButtons, CommandsCarryThePayload) {
    auto create = press_in(dialog::NewDocument{1024, 1024}, DialogButton::Create);
    // The kind is checked first because std::get throws when the variant holds another command.
    ASSERT_EQ(command_kind(create), 6);
    EXPECT_EQ(std::get<command::CreateDocument>(*create).columns, 1024u);
    EXPECT_EQ(std::get<command::CreateDocument>(*create).rows, 1024u);

    const FollowUp open{FollowUpKind::OpenPath, "/d/next.quillmere"};
    auto save = press_in(dialog::UnsavedChanges{"a", open}, DialogButton::SaveChanges);
    // The follow-up carries a path here, so this shows that the target survives as well as the
    // kind.
    EXPECT_EQ(std::get<command::SaveThenContinue>(*save).follow_up, open);

    // Recover opens the newest backup: the last of the list.
    auto recover = press_in(dialog::RecoverWork{{"/r/1.quillmere", "/r/2.quillmere"}}, DialogButton::Recover);
    EXPECT_EQ(std::get<command::RecoverBackup>(*recover).path, fs::path("/r/2.quillmere"));

    const std::vector<fs::path> list{"/r/1.quillmere", "/r/2.quillmere"};
    auto back = press_in(dialog::DiscardBackups{list}, DialogButton::Back);
    // The whole list travels back with the command, so the offer can be shown again without a new
    // search of the folder.
    EXPECT_EQ(std::get<command::BackToRecovery>(*back).backups, list);

    FileRequest request = make_request(FileKind::SaveText);
    request.bytes = std::make_shared<const std::string>("text\n");
    auto replace = press_in(dialog::ReplaceFile{"/x/a.txt", request}, DialogButton::Replace);
    const auto& confirm = std::get<command::ConfirmReplace>(*replace);
    EXPECT_EQ(confirm.path, fs::path("/x/a.txt"));
    // Comparing shared pointers compares addresses, so the command must refer to the same buffer
    // and not to an equal copy.
    EXPECT_EQ(confirm.request.bytes, request.bytes);
}

TEST(DialogButtons, RecoverWithNoBackupGivesNothing) {
    // With an empty list there is no last entry to open, so the press must yield no command rather
    // than one with an empty path.
    EXPECT_FALSE(press_in(dialog::RecoverWork{}, DialogButton::Recover));
}

// Also in the frame that first shows the dialog: the state report names it
// from that frame on, and a key sent at once must not be lost.
TEST(DialogButtons, EnterPicksTheFirstButtonThatAnswersIt) {
    struct Case {
        const char* what;
        // A function rather than a dialog, because each case is run twice and each run uses up its
        // dialog.
        std::function<Dialog()> make;
        std::uint8_t kind;  // 255: Enter does nothing
    };
    // The last three cases write over or remove files. Enter must not pick such a button, so they
    // expect no_command, the value command_kind gives for an empty result.
    const std::vector<Case> cases{
        {"create", [] { return Dialog(dialog::NewDocument{}); }, 6},
        {"save changes", [] { return Dialog(dialog::UnsavedChanges{"a", quit}); }, 10},
        {"ok", [] { return Dialog(dialog::Error{"e"}); }, 0},
        {"recover", [] { return Dialog(dialog::RecoverWork{{"a.quillmere"}}); }, 13},
        {"file changed", [] { return Dialog(dialog::FileChanged{"a", quit}); }, no_command},
        {"replace file", [] { return Dialog(dialog::ReplaceFile{"/a.png", make_request(FileKind::SavePng)}); },
         no_command},
        {"discard question", [] { return Dialog(dialog::DiscardBackups{{"a.quillmere"}}); }, no_command},
    };
    for (const Case& c : cases) {
        for (const bool opening : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (opening ? ", in the opening frame" : ", a frame later"));
            Host host;
            std::optional<Dialog> slot = c.make();
            // Without this frame, the Enter below arrives in the same frame that first shows the
            // dialog.
            if (!opening) host.frame(slot);
            EXPECT_EQ(command_kind(host.frame(slot, {key(ui::Key::Enter)})), c.kind);
        }
    }
}

TEST(DialogButtons, EnterWhileAFieldHadTheFocusDoesNotCreate) {
    Host host;
    std::optional<Dialog> slot = dialog::NewDocument{};
    host.frame(slot);
    // Built by hand because Host::frame sets events but not focus_live.
    ui::Tick f;
    f.input.events = {key(ui::Key::Enter)};
    // Enter ends the typing in a field first. If the dialog took the same key press, confirming a
    // number would also create the drawing.
    f.input.focus_live = true;  // the Columns field held the focus as the frame began
    std::optional<DialogCommand> command;
    host.ui.frame([&] { show_dialog_host(command, f, slot); });
    EXPECT_FALSE(command);
    // The new Tick leaves focus_live unset, so the same key now creates the drawing. The first
    // Enter was held back by the focus and not by the dialog's state.
    EXPECT_EQ(command_kind(host.frame(slot, {key(ui::Key::Enter)})), 6);
}

TEST(DialogButtons, HoverTextJoinsLabelDescriptionAndKey) {
    text::set_ui_language(text::Language::English);
    // The hint is the label, a colon, the description and the key in brackets. With KeyHint::None
    // the brackets go too, as the Replace case shows.
    EXPECT_EQ(dialog_button_hint("Create", dialog_button_description(DialogButton::Create), KeyHint::Enter),
              "Create: makes the new drawing (Enter)");
    EXPECT_EQ(dialog_button_hint("Replace", dialog_button_description(DialogButton::Replace), KeyHint::None),
              "Replace: writes over the file there");
    EXPECT_EQ(dialog_button_description(DialogButton::Close), text::DialogTextKind::HintCloseWindow);
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(dialog_button_label(DialogButton::Cancel), "Annuler");
    // The label is passed in already translated. The language still decides the description, the
    // key's name and the space that French puts before the colon.
    EXPECT_EQ(dialog_button_hint("Annuler", dialog_button_description(DialogButton::Cancel), KeyHint::Escape),
              "Annuler : ferme sans rien changer (Échap)");
    text::set_ui_language(text::Language::English);
}

TEST(DialogWindow, EscapeAndAClickOutsideAskToClose) {
    const std::vector<fs::path> list{"/r/1.quillmere", "/r/2.quillmere"};
    std::vector<Sender<FileAnswer>> senders;  // the file dialog stays open
    auto waiting = [&] {
        auto [sender, receiver] = make_channel<FileAnswer>();
        // A dropped sender counts as a dialog closed without a choice and would give command 22.
        // Keeping them all until the test ends leaves the wait truly unanswered.
        senders.push_back(std::move(sender));
        return Dialog(dialog::FileDialogWait{make_request(FileKind::OpenProject),
                                             std::make_shared<Receiver<FileAnswer>>(std::move(receiver))});
    };
    struct Case {
        const char* what;
        std::function<Dialog()> make;
        std::uint8_t kind;
    };
    // Closing is not the same for each kind: most give 0, the discard question steps back to the
    // offer (16), and a wait for the file dialog cannot be closed from here.
    const std::vector<Case> cases{
        {"error", [] { return Dialog(dialog::Error{"e"}); }, 0},
        {"new", [] { return Dialog(dialog::NewDocument{}); }, 0},
        {"settings", [] { return Dialog(dialog::Settings{}); }, 0},
        {"recover", [&] { return Dialog(dialog::RecoverWork{list}); }, 0},
        {"discard", [&] { return Dialog(dialog::DiscardBackups{list}); }, 16},
        {"file dialog", waiting, no_command},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool opening : {true, false}) {
            Host host;
            std::optional<Dialog> slot = c.make();
            if (!opening) host.frame(slot);
            const auto command = host.frame(slot, {key(ui::Key::Escape)});
            EXPECT_EQ(command_kind(command), c.kind) << "escape" << (opening ? " in the opening frame" : "");
            if (c.kind != no_command) {
                // Index 0 is the Escape event, the only one sent. It must be marked as consumed so
                // that nothing else in the frame acts on it too.
                EXPECT_TRUE(host.last.is_consumed(0));
            }
            if (c.kind == 16) {
                EXPECT_EQ(std::get<command::BackToRecovery>(*command).backups, list);
            }
        }
        {
            Host host;
            std::optional<Dialog> slot = c.make();
            host.frame(slot);
            // The point lies in the screen's corner, clear of the centred dialog.
            EXPECT_EQ(command_kind(host.click(slot, 3, 3)), c.kind) << "click outside";
        }
    }
}

TEST(DialogWindow, EscapeWithAModifierOrAClickInsideDoesNotClose) {
    Host host;
    std::optional<Dialog> slot = dialog::Error{"e"};
    host.frame(slot);
    ui::Modifiers shift;
    shift.shift = true;
    // A plain Escape closes this same dialog in the test above, so the modifier alone makes the
    // difference.
    EXPECT_FALSE(host.frame(slot, {key(ui::Key::Escape, shift)}));
    EXPECT_FALSE(host.click(slot, 400, 300));  // the centre of the screen lies in the dialog
}

TEST(DialogWindow, NarrowKindsAre460PointsWide) {
    for (bool narrow : {true, false}) {
        Host host;
        std::optional<Dialog> slot =
            narrow ? Dialog(dialog::RecoverWork{{"a.quillmere"}}) : Dialog(dialog::Message{"short"});
        EXPECT_EQ(is_narrow_dialog(*slot), narrow);
        // Two frames, because the content size the toolkit reports is the one measured in the
        // frame before.
        host.frame(slot);
        host.frame(slot);
        ImGuiWindow* window = GImGui->OpenPopupStack.back().Window;
        // ContentSize leaves out padding and decoration, so 460 is the width available to the
        // text, not that of the window.
        const float inner = window->ContentSize.x;
        if (narrow) {
            EXPECT_FLOAT_EQ(inner, 460.0f);
        } else {
            // Other kinds fit their width to the text, so a one-word message stays well below the
            // fixed width.
            EXPECT_LT(inner, 460.0f);
        }
    }
}

// The scale of the PNG export and the new drawing's size: one click types.
TEST(DialogNumberRow, OneClickSelectsTheNumberForTyping) {
    testing::HeadlessUi ui;
    std::uint32_t value = 3;
    ui::Rect field;
    // Draws one frame with the row and notes where the field landed. It is also handed to
    // click_at, so the frames of the click show the same row.
    const auto row = [&] {
        ui.frame([&] {
            dialog_number_row("Scale", value, 64);
            field = ui::last_item_rect();
        });
        return false;
    };
    // field is empty until the row has been drawn once, and the click needs its middle.
    row();
    testing::click_at(ui, (field.min.x + field.max.x) / 2, (field.min.y + field.max.y) / 2, row);
    // The value starts at 3. A caret placed without a selection would add the digits to it, giving
    // 123 or 312 instead of 12.
    ui.type("12");
    row();
    ui.key(ImGuiKey_Enter, true);
    row();
    // Press and release go into separate frames so that the toolkit sees both changes of the key.
    ui.key(ImGuiKey_Enter, false);
    row();
    EXPECT_EQ(value, 12u) << "the click selected the whole number, so the typing replaced it";
    // This switch belongs to the whole toolkit, not to one widget. The row may turn it on for its
    // own field but has to turn it off again.
    EXPECT_FALSE(ImGui::GetIO().ConfigDragClickToInputText) << "other drag fields keep their own behaviour";
}

TEST(SettingsDialog, OnlyTheOtherOptionGivesACommand) {
    text::set_ui_language(text::Language::English);
    struct Case {
        const char* label;
        // The two duration units are drawn under a pushed index, 0 and 1. The other widgets hash
        // their label straight from the window.
        std::optional<int> pushed;
        std::uint8_t kind;
    };
    // The dialog opens with English and unit 0 in force, so picking either of those again must
    // give nothing, while the other option of each pair gives its command.
    const std::vector<Case> cases{
        {"English", std::nullopt, no_command},
        {"Français", std::nullopt, 1},
        {"Milliseconds", 0, no_command},
        {"Frames per second", 1, 4},
        {"Keyboard shortcuts", std::nullopt, 2},
        {"Customize shortcuts…", std::nullopt, 3},
        {"Close", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Host host;
        // Unit 0 is Milliseconds, which is why that row counts as already chosen.
        std::optional<Dialog> slot = dialog::Settings{0};
        host.frame(slot);
        host.activate(c.label, c.pushed);
        const auto command = host.frame(slot);
        EXPECT_EQ(command_kind(command), c.kind);
        if (c.kind == 1) {
            // The language travels as a number: 1 is French, and 0 is English.
            EXPECT_EQ(std::get<command::SetLanguage>(*command).language, 1);
        }
        if (c.kind == 4) {
            EXPECT_EQ(std::get<command::SetDurationUnit>(*command).unit, 1);
        }
    }
}

TEST(SaveDrawingDialog, DownloadsTheStrippedNameAndRefusesABadOne) {
    text::set_ui_language(text::Language::English);
    struct Case {
        const char* name;
        // Empty when the name must be refused, in which case the press gives no command.
        std::optional<std::string> downloaded;
    };
    // The first name needs repeated passes: the outer spaces go, then .quillmere, then the space
    // before it, then .QUILLMERE, which leaves art. The case of the ending does not matter. A
    // blank name, the reserved Windows device name con and a name with a path separator are
    // refused.
    const std::vector<Case> cases{
        {"  art.QUILLMERE .quillmere ", "art"},
        {"   ", std::nullopt},
        {"con", std::nullopt},
        {"a/b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        std::optional<Dialog> slot = dialog::SaveDrawing{c.name, quit, true};
        host.frame(slot);
        // The request for focus is spent in the first frame. If it stayed set, the name field
        // would take the focus back in each frame.
        EXPECT_FALSE(std::get<dialog::SaveDrawing>(*slot).focus_once);
        host.frame(slot);
        // No pushed identity here: this button is reached by its label alone, unlike those that
        // press handles.
        host.activate("Download");
        const auto command = host.frame(slot);
        if (!c.downloaded) {
            EXPECT_FALSE(command);
            continue;
        }
        ASSERT_EQ(command_kind(command), 11);
        EXPECT_EQ(std::get<command::DownloadDrawing>(*command).name, *c.downloaded);
        EXPECT_EQ(std::get<command::DownloadDrawing>(*command).follow_up, quit);
    }
}

TEST(BrowserBackupsDialog, FlipsBetweenItsFormsAtOneSize) {
    Host host;
    // Two backups, each a key with a number, in the offer form; confirming starts as false.
    std::optional<Dialog> slot = dialog::BrowserBackups{{{"k1", 1}, {"k2", 2}}, false};
    host.frame(slot);
    host.frame(slot);
    const ImVec2 offer = GImGui->OpenPopupStack.back().Window->Size;
    host.press(DialogButton::DiscardBackups);
    // Discard gives no command here. It sets confirming in the slot, and the same dialog shows its
    // question from then on, unlike the file backups, which have a separate dialog for it.
    EXPECT_FALSE(host.frame(slot));
    EXPECT_TRUE(std::get<dialog::BrowserBackups>(*slot).confirming);
    // One more frame, so that the size read below is that of the question and not left over from
    // the offer.
    host.frame(slot);
    const ImVec2 question = GImGui->OpenPopupStack.back().Window->Size;
    // Equal sizes keep the window from jumping when the form changes, although the texts differ.
    EXPECT_EQ(offer.x, question.x);
    EXPECT_EQ(offer.y, question.y);
    // Escape in the question goes back to the offer instead of closing.
    EXPECT_FALSE(host.frame(slot, {key(ui::Key::Escape)}));
    EXPECT_FALSE(std::get<dialog::BrowserBackups>(*slot).confirming);
    host.press(DialogButton::Recover);
    const auto command = host.frame(slot);
    ASSERT_EQ(command_kind(command), 24);
    // Recover takes the last entry, the same rule as for the backup files.
    EXPECT_EQ(std::get<command::RecoverBrowserBackup>(*command).key, "k2");
}

TEST(BrowserBackupsDialog, TextsFollowTheCount) {
    text::set_ui_language(text::Language::English);
    // A single backup has its own wording without a number; from there on the count goes into the
    // title.
    const BackupTexts one = browser_backup_texts(1, true);
    EXPECT_EQ(one.title, "Discard the backup?");
    const BackupTexts three = browser_backup_texts(3, true);
    EXPECT_EQ(three.title, "Discard 3 backups?");
    EXPECT_EQ(browser_backup_texts(3, false).lines.size(), 2u);
}

// ---- Waiting and working -----------------------------------------------------------

TEST(FileDialogWait, AnswersOnceTheDialogDoes) {
    Host host;
    auto [sender, receiver] = make_channel<FileAnswer>();
    auto pending = std::make_optional(std::move(sender));
    FileRequest request = make_request(FileKind::SavePng);
    // The request travels through the wait and comes back in the command, so what was set before
    // the dialog opened, here the scale, is still there for the save.
    request.scale = 3;
    std::optional<Dialog> slot =
        dialog::FileDialogWait{request, std::make_shared<Receiver<FileAnswer>>(std::move(receiver))};
    EXPECT_FALSE(host.frame(slot));
    // An answer comes over the channel and wakes no frame by itself, so the wait asks for another
    // one after 50 ms to look again.
    EXPECT_EQ(host.last.output.repaint_after, std::optional<double>(0.050));
    pending->send(fs::path("/t/a.png"));
    const auto command = host.frame(slot);
    ASSERT_EQ(command_kind(command), 22);
    const auto& done = std::get<command::FileDialogDone>(*command);
    EXPECT_EQ(done.path, FileAnswer(fs::path("/t/a.png")));
    EXPECT_EQ(done.request.scale, 3u);

    // A dialog closed without a choice: its sender goes away with no answer.
    auto [sender2, receiver2] = make_channel<FileAnswer>();
    std::optional<Dialog> cancelled =
        dialog::FileDialogWait{request, std::make_shared<Receiver<FileAnswer>>(std::move(receiver2))};
    { auto gone = std::move(sender2); }
    // A closed channel is an answer too: the command is the same 22 but with an empty path. That
    // keeps a cancelled dialog apart from one still open, which gives no command.
    const auto none = host.frame(cancelled);
    ASSERT_EQ(command_kind(none), 22);
    EXPECT_FALSE(std::get<command::FileDialogDone>(*none).path);
}

TEST(WorkingDialog, ProgressBarIsHeldWithinEmptyAndFull) {
    // A total of 0 must not reach a division. Nothing done of nothing counts as empty, 5 of 0 as
    // full, and 7 of 3 is held at 1; 1 of 4 gives the plain quotient.
    EXPECT_EQ(progress_fraction({0, 0}), 0.0f);
    EXPECT_EQ(progress_fraction({5, 0}), 1.0f);
    EXPECT_EQ(progress_fraction({7, 3}), 1.0f);
    EXPECT_EQ(progress_fraction({1, 4}), 0.25f);
}

// The runner is either a handle on a worker's channel or a job stepped inside the frame, and the
// dialog treats both through handle. The name may go in front of an error text.
dialog::Working worker_job(dialog::JobKind kind, JobRunner runner, std::string name = "p.png") {
    dialog::Working working;
    working.kind = kind;
    working.file_name = std::move(name);
    working.handle = std::move(runner);
    return working;
}

TEST(WorkingDialog, AWorkersOutcomeBecomesItsCommand) {
    Host host;
    auto shared = std::make_shared<JobShared>();
    auto [sender, receiver] = make_channel<PictureJobResult>();
    std::optional<Dialog> slot =
        worker_job(dialog::JobKind::PictureImport, WorkHandle<PictureJobResult>(std::move(receiver), shared));
    // Sent before the dialog is first shown, so the result is already waiting in the opening frame
    // and must be left there until the next.
    sender.send(PictureJobResult(std::unexpected(std::string("not an image"))));
    // The import is not polled in the frame in which the dialog first shows.
    EXPECT_FALSE(host.frame(slot));
    const auto command = host.frame(slot);
    ASSERT_EQ(command_kind(command), 21);
    EXPECT_EQ(std::get<command::ShowError>(*command).text, "p.png: not an image");
    // Without a file name the colon goes as well, so the text does not start with an empty prefix.
    EXPECT_EQ(picture_failure_text("", "not an image"), "not an image");
}

TEST(WorkingDialog, CancelAndEscapeStopTheJobAndDropItsResult) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        Host host;
        auto shared = std::make_shared<JobShared>();
        auto [sender, receiver] = make_channel<PngJobResult>();
        std::optional<Dialog> slot =
            worker_job(dialog::JobKind::PngExport, WorkHandle<PngJobResult>(std::move(receiver), shared));
        EXPECT_FALSE(host.frame(slot));
        // The worker cannot wake the interface, so the dialog asks for a frame every 40 ms while
        // it runs.
        EXPECT_EQ(host.last.output.repaint_after, std::optional<double>(0.040));
        std::optional<DialogCommand> command;
        if (escape) {
            command = host.frame(slot, {key(ui::Key::Escape)});
        } else {
            // Cancel wins over a result that arrives in the same frame.
            sender.send(PngJobResult(std::make_shared<const std::string>("png")));
            // Cancel is looked up by its label in the current language, with no pushed identity.
            host.activate(text::cancel_label(text::current_language()));
            command = host.frame(slot);
        }
        EXPECT_EQ(command_kind(command), 0);
        slot.reset();  // the host drops the dialog
        // Checked after the slot is emptied: by then the job must have been told to stop, whether
        // by the command or by the handle going away.
        EXPECT_TRUE(shared->stop.load());
        // With the dialog gone the receiver is gone, so send returns false and a worker that
        // finishes late has its result dropped.
        EXPECT_FALSE(sender.send(PngJobResult(std::make_shared<const std::string>("late"))));
    }
}

TEST(WorkingDialog, InPlaceStepsStopAtTheBudgetAndGoOnNextFrame) {
    Host host;
    auto steps = std::make_shared<int>(0);
    InPlaceJob<OpenJobResult> job;
    // The budget is in the units that a step reports as its cost. Steps run in a frame until their
    // sum reaches it.
    job.budget = 10;
    job.step = [steps]() -> InPlaceStep<OpenJobResult> {
        ++*steps;
        // The first four steps cost 4 each and have no result. The fifth ends the job with an
        // error, so the job needs two frames: three steps, then two.
        if (*steps < 5) return {4, std::nullopt};
        return {0, OpenJobResult(std::unexpected(std::string("a.quillmere: line 3: bad")))};
    };
    job.progress = [steps] { return Progress{static_cast<std::uint32_t>(*steps), 5}; };
    std::optional<Dialog> slot = worker_job(dialog::JobKind::ProjectOpen, std::move(job), "a");
    // A job stepped in place starts in the opening frame already, unlike the picture import, which
    // waits for the second.
    EXPECT_FALSE(host.frame(slot));
    EXPECT_EQ(*steps, 3);  // 4 + 4 + 4 reaches the budget of 10
    // A delay of 0 asks for the next frame at once, since the work advances only while frames are
    // drawn.
    EXPECT_EQ(host.last.output.repaint_after, std::optional<double>(0));
    const auto command = host.frame(slot);
    EXPECT_EQ(*steps, 5);
    ASSERT_EQ(command_kind(command), 21);
    // The text already names the file and line, so the working dialog's name, a, is not put in
    // front as it is for a picture.
    EXPECT_EQ(std::get<command::ShowError>(*command).text, "a.quillmere: line 3: bad");
    // Once finished, the job in the slot is replaced by its last progress. The dialog can still be
    // drawn, and the steps cannot run again.
    EXPECT_TRUE(std::holds_alternative<Progress>(std::get<dialog::Working>(*slot).handle));
}

// ---- Menus -------------------------------------------------------------------------

TEST(Menus, TheKeysWalkAndPickButNotInTheOpeningFrame) {
    Host host;
    std::optional<Dialog> slot = dialog::SelectionMenu{0, 100, 100, true};
    // Both keys must be dropped. Otherwise the key press that opened the menu could also move in
    // it or close it.
    EXPECT_FALSE(host.frame(slot, {key(ui::Key::Down), key(ui::Key::Escape)}));  // opening frame: keys ignored
    EXPECT_EQ(std::get<dialog::SelectionMenu>(*slot).menu_state, 0u);
    // Rows count from 0 to 12, so going up from row 0 lands on row 12.
    EXPECT_FALSE(host.frame(slot, {key(ui::Key::Up)}));  // wraps to the last row
    EXPECT_EQ(std::get<dialog::SelectionMenu>(*slot).menu_state, 12u);
    // Events are handled in their order within a frame: Down wraps from row 12 to row 0, then
    // Enter picks that row, which is Deselect.
    const auto command = host.frame(slot, {key(ui::Key::Down), key(ui::Key::Enter)});
    ASSERT_EQ(command_kind(command), 5);
    EXPECT_EQ(std::get<command::RunAction>(*command).action, action_code(Action::Deselect));
}

TEST(Menus, EscapeOrAClickBesideCloses) {
    for (bool escape : {true, false}) {
        Host host;
        std::optional<Dialog> slot = dialog::HelpMenu{};
        host.frame(slot);
        const auto command = escape ? host.frame(slot, {key(ui::Key::Escape)}) : host.click(slot, 5, 500);
        EXPECT_EQ(command_kind(command), 0);
    }
}

TEST(Menus, TheOwnKeyIsReadFromTheLiveTable) {
    // The table is shared by the whole program, so the test starts from the default one and puts
    // it back at the end.
    install_shortcuts({});
    // Gives Help a new key in its first slot. The menu must follow it when opened, without a list
    // of its own.
    assign_binding(Action::Help, slot_a, Binding::key_binding(KeyCode::F5));
    for (ui::Key pressed : {ui::Key::F1, ui::Key::F5}) {
        Host host;
        std::optional<Dialog> slot = dialog::HelpMenu{};
        host.frame(slot);
        const auto command = host.frame(slot, {key(pressed)});
        // Compares two truth values: the menu has to close on F5 and stay open on F1, which is no
        // longer bound to it.
        EXPECT_EQ(command_kind(command) == 0, pressed == ui::Key::F5);
    }
    install_shortcuts({});
}

TEST(Menus, TheHelpMenuHangsBelowTheRememberedHelpButton) {
    // With no button remembered, the menu falls back to the right edge given, 800, and 4 points
    // from the top.
    const ui::Point fallback = help_menu_anchor(std::nullopt, 800);
    EXPECT_EQ(fallback.x, 800.0f);
    EXPECT_EQ(fallback.y, 4.0f);
    Host host;
    // A new toolkit starts with nothing remembered, whatever earlier tests have drawn.
    EXPECT_FALSE(remembered_help_button());
    const ui::Rect button{{700, 2}, {740, 30}};
    host.ui.frame([&] { remember_help_button(button); });
    const auto kept = remembered_help_button();
    ASSERT_TRUE(kept);
    const ui::Point anchor = help_menu_anchor(kept, 800);
    EXPECT_EQ(anchor.x, 740.0f);
    // The anchor is the button's lower right corner, 740 and 30, moved 4 points down: 30 + 4 = 34.
    EXPECT_EQ(anchor.y, 34.0f);
}

// ---- The slots ------------------------------------------------------------------------

class Slots : public testing::AppTest {
protected:
    // Gives the text of the error on screen, or (none) for an empty slot or another dialog. Some
    // checks print it to show why a dialog was left open.
    std::string error1() {
        auto* error = shown_dialog<dialog::Error>();
        return error ? error->text : "(none)";
    }
};

TEST_F(Slots, WaitingErrorsQueueInTheOrderTheyCame) {
    // The slot is empty, so this one is shown at once; the two after it have to wait their turn.
    show_error(app, "first");
    show_error(app, "second");
    show_error(app, "third");
    EXPECT_EQ(error1(), "first");
    // Running the close command empties the slot and moves the next waiting dialog into it.
    run_dialog_command(app, command::Close{});
    EXPECT_EQ(error1(), "second");
    run_dialog_command(app, command::Close{});
    EXPECT_EQ(error1(), "third");
    run_dialog_command(app, command::Close{});
    EXPECT_FALSE(app.shown_dialog);
}

TEST_F(Slots, AQuitQuestionWaitsBehindTheErrorsAndIsAskedOnce) {
    // A new stamp no longer matches the saved state, so the drawing counts as changed. Without
    // this the question would quit instead of being asked, as the next test shows.
    app.editor.session.state_id = core::take_stamp();  // unsaved changes
    app.shown_dialog = dialog::Message{"busy"};
    put_waiting(app, dialog::UnsavedChanges{"d", quit});
    show_error(app, "late error");  // must not replace the question
    // The same question again, as when the user asks to quit twice. It must not be queued a second
    // time.
    put_waiting(app, dialog::UnsavedChanges{"d", quit});
    run_dialog_command(app, command::Close{});
    // The error came later than the question and still goes first, so the order is message, error,
    // question.
    EXPECT_EQ(error1(), "late error");
    run_dialog_command(app, command::Close{});
    ASSERT_TRUE(shown_dialog<dialog::UnsavedChanges>());
    run_dialog_command(app, command::Close{});
    // Closing the question once leaves the slot empty, which proves that the second request added
    // nothing.
    EXPECT_FALSE(app.shown_dialog);
}

TEST_F(Slots, AQuitQuestionThatMovesUpOnACleanDrawingQuits) {
    app.shown_dialog = dialog::Message{"busy"};
    put_waiting(app, dialog::UnsavedChanges{"d", quit});
    // Whether the question is still needed is decided when it moves up, not when it was queued.
    // With nothing to save it is skipped and its follow-up, quit, runs directly.
    run_dialog_command(app, command::Close{});
    EXPECT_FALSE(app.shown_dialog);
    EXPECT_TRUE(app.quit_requested);
}

TEST_F(Slots, SettingsStaysOnScreenThroughALanguageChange) {
    text::set_ui_language(text::Language::English);
    // The host works on the app's own slot here, so a change made by run_dialog_command shows in
    // the next frame.
    Host host;
    app.shown_dialog = dialog::Settings{0};
    host.frame(app.shown_dialog);
    host.frame(app.shown_dialog);
    host.activate("Français");
    auto command = host.frame(app.shown_dialog);
    ASSERT_EQ(command_kind(command), 1);
    run_dialog_command(app, std::move(*command));
    EXPECT_TRUE(text::current_is_french());
    ASSERT_TRUE(shown_dialog<dialog::Settings>());
    host.frame(app.shown_dialog);
    ImGuiWindow* window = GImGui->OpenPopupStack.back().Window;
    // The toolkit hides an auto-sized window in the frame where it first appears, to measure it.
    // If the language change made it open a new window, this frame would be blank.
    EXPECT_FALSE(window->Hidden);  // no frame without the dialog
    app.shown_dialog.reset();
    host.frame(app.shown_dialog);
    EXPECT_TRUE(GImGui->OpenPopupStack.empty());  // an emptied slot closes the modal
    text::set_ui_language(text::Language::English);
}

TEST_F(Slots, ChangingTheLanguageReopensSettings) {
    app.shown_dialog = dialog::Settings{1};
    app.timeline.fps_durations = true;
    run_dialog_command(app, command::SetLanguage{1});
    ASSERT_TRUE(shown_dialog<dialog::Settings>());
    // The unit has to agree with fps_durations when the dialog comes back, or Settings would mark
    // the wrong option.
    EXPECT_EQ(shown_dialog<dialog::Settings>()->duration_unit, 1);
    run_dialog_command(app, command::SetLanguage{0});
}

// ---- Recovery end to end ------------------------------------------------------------------

class RecoveryFlow : public Slots {
protected:
    void SetUp() override {
        Slots::SetUp();
        // The process number and the test's name keep test runs at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("quillmere-dialogs-test-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended early may have left, since a stray backup would appear in
        // the offer.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // A backup of a drawing `width` columns wide, named so that `order` sorts it.
    fs::path backup(int order, std::uint32_t width) {
        // The width marks the drawing, so a test can tell from the opened document which backup it
        // came from.
        auto document = core::new_document(width, 3, io::default_builtin_font());
        EXPECT_TRUE(document.has_value());
        const fs::path path = folder / ("session-0000" + std::to_string(order) + "-1-0.quillmere");
        // The stream is a temporary and closes at the end of this statement. The file is thus
        // fully written before the next line sets its time, which a later flush would change.
        std::ofstream(path, std::ios::binary) << io::write_project_text(*document);
        // A higher order is newer: order 1 is dated 9 hours back, order 2 is 8. Names and times
        // therefore sort alike.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(10 - order));
        return path;
    }
    // Runs the frame's command the way the frame update does.
    void answer(Host& host, DialogButton button) {
        ASSERT_TRUE(app.shown_dialog);
        // The first frame opens the popup for press, and the frame after the press returns the
        // command.
        host.frame(app.shown_dialog);
        host.press(button);
        auto command = host.frame(app.shown_dialog);
        ASSERT_TRUE(command);
        run_dialog_command(app, std::move(*command));
    }
    fs::path folder;
};

TEST_F(RecoveryFlow, OfferOpensTheNewestAndLeavesTheOthers) {
    const fs::path old_one = backup(1, 11);
    const fs::path newest = backup(2, 22);
    const fs::path held = backup(3, 33);
    const io::RecoveryStore store{folder};
    // Stands in for a second running instance. The lock goes by the file name without its ending
    // and is held as long as this variable lives.
    auto other_instance = io::lock_recovery_name(store, held.stem().string());
    ASSERT_TRUE(other_instance.has_value());

    start_recovery(app, store);
    auto* offer = shown_dialog<dialog::RecoverWork>();
    ASSERT_TRUE(offer);
    // Oldest first, so the newest unlocked backup is last, where Recover looks for it.
    EXPECT_EQ(offer->backups, (std::vector<fs::path>{old_one, newest}));  // the held one is not offered

    Host host;
    answer(host, DialogButton::Recover);
    EXPECT_FALSE(app.shown_dialog) << error1();
    // Width 22 belongs to the second backup. The third is newer but locked, so it must not be the
    // one opened.
    EXPECT_EQ(app.editor.session.document.width, 22u);
    // The recovered work has not been saved to a file of the user's, so it has to count as
    // unsaved.
    EXPECT_FALSE(is_saved(app));
    EXPECT_TRUE(fs::exists(old_one));
    EXPECT_TRUE(fs::exists(held));
}

TEST_F(RecoveryFlow, DiscardGoesBackAndForthThenLeavesABackupAnotherInstanceTookAlone) {
    const fs::path first = backup(1, 11);
    const fs::path second = backup(2, 22);
    const io::RecoveryStore store{folder};
    start_recovery(app, store);
    ASSERT_TRUE(shown_dialog<dialog::RecoverWork>());

    Host host;
    answer(host, DialogButton::DiscardBackups);
    ASSERT_TRUE(shown_dialog<dialog::DiscardBackups>());
    // Escape on the question goes back to the offer with the same list.
    host.frame(app.shown_dialog);
    auto back = host.frame(app.shown_dialog, {key(ui::Key::Escape)});
    ASSERT_EQ(command_kind(back), 16);
    run_dialog_command(app, std::move(*back));
    ASSERT_TRUE(shown_dialog<dialog::RecoverWork>());
    EXPECT_EQ(shown_dialog<dialog::RecoverWork>()->backups.size(), 2u);

    answer(host, DialogButton::DiscardBackups);
    // Meanwhile another instance takes the first backup.
    auto other_instance = io::lock_recovery_name(store, first.stem().string());
    // The lock is taken after the list was built. The dialog still names both files, so discarding
    // has to check each one again when it deletes.
    ASSERT_TRUE(other_instance.has_value());
    answer(host, DialogButton::DiscardBackups);
    // A backup that is now in use is passed over in silence: no error is shown, and the other one
    // is still discarded.
    EXPECT_FALSE(app.shown_dialog) << error1();
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    // The lock file, named after the backup, must go with it, or the folder would gather lock
    // files that belong to no backup.
    EXPECT_FALSE(fs::exists(folder / (second.stem().string() + ".lock")));
}

}  // namespace
}  // namespace quillmere::app
