/*
 * Follows the program's life from start to quit: titles, saving, opening, exports, preferences and
 * the window's size. Tests start work with a command or a direct call, then run update_frame until
 * the Working dialog is gone, because file work ends on a worker and its result is taken up by a
 * later frame. File dialogs are answered by fake services: an answer is queued before the request,
 * and the request itself is kept for checking. The dialog in front and the one waiting behind it
 * carry much of the state under test.
 */
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/shell/update.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "quillmere_core/session/tools.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_io/project/project.hpp"

namespace quillmere::app {
namespace {

// A file that cannot be opened reads as an empty string, so a comparison with expected contents
// fails instead of throwing.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shared App fixture, with frames without a window; start-up reads the
// per-user folder, which is kept inside the test's folder.
class AppHarness : public testing::AppTest {
protected:
    // The folder must exist by now, since its path becomes the per-user folder. The old value is
    // copied because the pointer from getenv need not outlive the setenv that follows.
    void SetUp() override {
        if (const char* old = std::getenv("APPDATA")) saved_appdata = old;
        ::setenv("APPDATA", folder.c_str(), 1);
    }
    void TearDown() override {
        if (saved_appdata)
            ::setenv("APPDATA", saved_appdata->c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }
    // Empty means the variable was not set at all, which is not the same as set to an empty
    // string; TearDown removes it in that case.
    std::optional<std::string> saved_appdata;

    // Each call starts from a new Tick, so the output holds what this one frame asked for and
    // nothing left from the frame before.
    ui::Tick frame(bool close = false) {
        ui::Tick f;
        f.input.viewport.close_requested = close;
        update_frame(app, f);
        return f;
    }
    // A new stamp is enough to make the drawing differ from its saved mark; no cell has to change.
    void change_drawing() { app.editor.session.state_id = core::take_stamp(); }
    // Gives a fixed text when the dialog in front is no error, so it can be streamed into a
    // failure message at any time.
    std::string error_text() {
        auto* error = shown_dialog<dialog::Error>();
        return error ? error->text : std::string("(no error)");
    }
    // Frames until no job is running.
    void settle_jobs() {
        while (shown_dialog<dialog::Working>()) frame();
    }
};

TEST_F(AppHarness, StartsAsASavedUntitledDrawing) {
    EXPECT_TRUE(is_saved(app));
    EXPECT_EQ(app.editor.session.document.width, 80u);
    EXPECT_EQ(app.editor.session.document.height, 25u);
    EXPECT_EQ(app.editor.view.zoom, 1.0f);
    EXPECT_EQ(frame().output.title, std::optional<std::string>("Untitled - Quillmere"));
    EXPECT_FALSE(frame().output.title);  // sent only when it changes
    change_drawing();
    EXPECT_FALSE(is_saved(app));
    EXPECT_EQ(frame().output.title, std::optional<std::string>("Untitled * - Quillmere"));
}

TEST_F(AppHarness, CloseWithUnsavedChangesAsksOnce) {
    EXPECT_TRUE(frame(true).output.close);  // a clean drawing just closes
    change_drawing();
    EXPECT_FALSE(frame(true).output.close);
    auto* question = shown_dialog<dialog::UnsavedChanges>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->follow_up.kind, FollowUpKind::Quit);
    // A mark on the open dialog: if the second close request built the question anew, this name
    // would be gone.
    question->name = "asked first";
    frame(true);
    ASSERT_TRUE(shown_dialog<dialog::UnsavedChanges>());
    EXPECT_EQ(shown_dialog<dialog::UnsavedChanges>()->name, "asked first");
    // Discard: the program quits at once.
    run_dialog_command(app, command::DiscardThenContinue{FollowUp{FollowUpKind::Quit, {}}});
    EXPECT_TRUE(frame().output.close);
}

TEST_F(AppHarness, SaveChangesWritesThroughTheDialogThenRunsTheFollowUp) {
    change_drawing();
    // The chosen name has no extension; the program adds it, so the file looked for below is
    // drawing.quillmere.
    services->answers.push_back(folder / "drawing");
    run_dialog_command(app, command::SaveThenContinue{FollowUp{FollowUpKind::Quit, {}}});
    EXPECT_FALSE(app.quit_requested) << "quitting waits for the file";
    settle_jobs();
    const auto written = folder / "drawing.quillmere";
    ASSERT_TRUE(std::filesystem::exists(written)) << error_text();
    EXPECT_EQ(services->asked.at(0).file_name, std::optional<std::string>("Untitled.quillmere"));
    EXPECT_EQ(services->asked.at(0).filter_name, "Quillmere project");
    EXPECT_TRUE(is_saved(app));
    EXPECT_TRUE(app.quit_requested);
    EXPECT_EQ(document_display_name(app), "drawing");
    // The folder of the saved file is remembered through the services, for the next file dialog to
    // start in.
    EXPECT_EQ(services->stored_text(), std::optional<std::string>(folder.string()));
    EXPECT_TRUE(io::open_project_bytes(read_all(written)).has_value());
}

// A file name that is not UTF-8 is shown, and offered again by Save As, with
// U+FFFD for its stray bytes: the window title and the file dialog take text.
TEST_F(AppHarness, AFileNameThatIsNotUtf8IsShownWithReplacementCharacters) {
    // Neither byte can begin a UTF-8 sequence, so each becomes one replacement character in the
    // title. The file on disk keeps the raw bytes, which is why it is looked up by them.
    services->answers.push_back(folder / "\xFF\xFE.quillmere");
    save_current(app, true, std::nullopt);
    settle_jobs();
    ASSERT_TRUE(std::filesystem::exists(folder / "\xFF\xFE.quillmere")) << error_text();
    EXPECT_EQ(window_title(app), "\uFFFD\uFFFD");
    // No path stands for a dialog closed without a choice. The request is still kept, at index 1,
    // and that is all this second save is for.
    services->answers.push_back(std::nullopt);
    save_current(app, true, std::nullopt);
    EXPECT_EQ(services->asked.at(1).file_name, std::optional<std::string>("\uFFFD\uFFFD.quillmere"));
}

// The file dialog is open on the GTK thread: frames go on (a repaint every
// 50 ms) with the waiting dialog in front, which Escape does not close,
// until the answer comes.
TEST_F(AppHarness, FramesGoOnWhileTheFileDialogIsOpen) {
    // With this set, the fake services hold the reply back in "later" until the test sends it, as
    // a dialog on another thread would.
    services->answer_later = true;
    save_current(app, true, std::nullopt);
    ASSERT_TRUE(shown_dialog<dialog::FileDialogWait>());
    for (int i = 0; i < 3; ++i) {
        const ui::Tick f = frame();
        ASSERT_TRUE(f.output.repaint_after);
        EXPECT_LE(*f.output.repaint_after, 0.05);
        ASSERT_TRUE(shown_dialog<dialog::FileDialogWait>());
    }
    // No command means that a request to close this dialog does nothing.
    EXPECT_FALSE(close_request_command(*app.shown_dialog));
    ASSERT_TRUE(services->later);
    // The answer is only picked up by the next frame, which then starts the write; hence one frame
    // first and the jobs after it.
    services->later->send(folder / "beside");
    frame();
    settle_jobs();
    EXPECT_TRUE(std::filesystem::exists(folder / "beside.quillmere")) << error_text();
    EXPECT_TRUE(is_saved(app));

    // Closed without a choice: nothing happens, nothing is reported.
    save_current(app, true, std::nullopt);
    services->later->send(std::nullopt);
    frame();
    EXPECT_FALSE(app.shown_dialog);
}

// A save formats and writes a copy of the drawing on a worker: the bytes are
// those the drawing gave when copied, and the saved mark is the drawing's
// as copied, so a change made meanwhile stays unsaved.
TEST_F(AppHarness, SavingFromACopyOnAWorkerWritesTheSameBytesAsBefore) {
    core::Session& session = app.editor.session;
    // A stroke from (3, 2) to (40, 20), so that the expected text is not just that of an empty
    // drawing.
    core::tool_press(session, 0, 3, 2);
    core::tool_drag(session, 40, 20);
    core::tool_release(session, 0, 40, 20);
    change_drawing();
    // Taken before the save starts; the file has to match this text and not the state after the
    // later change.
    const std::string expected = io::write_project_text(session.document);
    const auto path = folder / "copy.quillmere";
    services->answers.push_back(path);
    save_current(app, true, std::nullopt);
    auto* working = shown_dialog<dialog::Working>();
    ASSERT_TRUE(working) << error_text();
    EXPECT_EQ(working->kind, dialog::JobKind::ProjectSave);
    // Escape and a click beside it do not stop a write.
    EXPECT_FALSE(close_request_command(*app.shown_dialog));
    // The mark that belongs to the copy. The change on the next line gives the drawing a newer
    // one, and the save must record this older one.
    const auto copied = core::drawing_state(session);
    change_drawing();  // after the copy
    settle_jobs();
    EXPECT_FALSE(app.shown_dialog) << error_text();
    EXPECT_EQ(read_all(path), expected);
    EXPECT_EQ(app.editor.path, std::optional(path));
    EXPECT_EQ(app.editor.saved, std::optional(copied));
    EXPECT_FALSE(is_saved(app));
    // The program's own write renews the watch, or the next save would take it for another
    // program's change.
    ASSERT_TRUE(app.editor.watch);
    EXPECT_FALSE(file_changed_on_disk(*app.editor.watch, path));
}

// A write that fails marks nothing, runs no follow-up and says why; the
// program does not quit while the file is being written.
TEST_F(AppHarness, AFailedSaveMarksNothingAndQuitWaitsForTheWrite) {
    change_drawing();
    // The folder "missing" is never made, so the write fails on the worker. The message has to
    // name the full path, followed by a colon and the reason.
    services->answers.push_back(folder / "missing" / "a.quillmere");
    run_dialog_command(app, command::SaveThenContinue{FollowUp{FollowUpKind::Quit, {}}});
    settle_jobs();
    EXPECT_NE(error_text().find((folder / "missing" / "a.quillmere").string() + ": "), std::string::npos)
        << error_text();
    EXPECT_FALSE(is_saved(app));
    EXPECT_FALSE(app.editor.path);
    EXPECT_FALSE(app.quit_requested);
    app.shown_dialog.reset();

    // A write that has not ended yet, as the job's channel shows it.
    auto [sender, receiver] = make_channel<WriteJobResult>();
    const auto mark = core::drawing_state(app.editor.session);
    dialog::Working working;
    working.kind = dialog::JobKind::ProjectSave;
    working.handle = WorkHandle<WriteJobResult>(std::move(receiver), std::make_shared<JobShared>());
    // Names the drawing by its number and the state that was written. Nothing changes after the
    // mark is taken, so the drawing counts as saved once the result arrives.
    working.save = SaveOrigin{app.editor.number, mark, std::nullopt};
    app.shown_dialog = std::move(working);
    EXPECT_FALSE(frame(true).output.close);
    EXPECT_TRUE(next_dialog<dialog::UnsavedChanges>()) << "the quit question waits behind the write";
    EXPECT_FALSE(frame().output.close);
    // The result a finished write would send. One frame takes it up, marks the drawing saved,
    // finds the waiting quit question needless and closes.
    sender.send(WrittenFile{folder / "b.quillmere", std::nullopt});
    EXPECT_TRUE(frame().output.close) << "saved, so the waiting question is dropped and the program quits";
    EXPECT_TRUE(is_saved(app));
}

TEST_F(AppHarness, CancellingTheSaveKeepsTheDrawingAndDropsTheFollowUp) {
    change_drawing();
    services->answers.push_back(std::nullopt);
    run_dialog_command(app, command::SaveThenContinue{FollowUp{FollowUpKind::Quit, {}}});
    EXPECT_FALSE(app.quit_requested);
    EXPECT_FALSE(is_saved(app));
    EXPECT_FALSE(app.shown_dialog);
}

TEST_F(AppHarness, OpenReadsBackASavedDrawing) {
    services->answers.push_back(folder / "a.quillmere");
    save_current(app, true, std::nullopt);
    settle_jobs();
    ASSERT_TRUE(std::filesystem::exists(folder / "a.quillmere"));
    // Puts a drawing of another size in place and drops the path, so the width of 80 further down
    // can only come from the file.
    run_command(app, command::NewDrawing{10, 5});
    EXPECT_EQ(app.editor.session.document.width, 10u);
    EXPECT_FALSE(app.editor.path);
    EXPECT_TRUE(is_saved(app));  // a new drawing has no unsaved changes
    services->answers.push_back(folder / "a.quillmere");
    // The follow-up carries no path, so it asks for a file, and the answer queued above is used.
    run_follow_up(app, FollowUp{FollowUpKind::Open, {}});
    settle_jobs();
    EXPECT_EQ(app.editor.session.document.width, 80u) << error_text();
    EXPECT_EQ(app.editor.path, std::optional(folder / "a.quillmere"));
    EXPECT_TRUE(app.editor.watch);
    EXPECT_TRUE(is_saved(app));
    EXPECT_TRUE(app.editor.view.fit_request);
}

TEST_F(AppHarness, ASaveAfterAnotherProgramChangedTheFileAsks) {
    services->answers.push_back(folder / "a.quillmere");
    save_current(app, true, std::nullopt);
    settle_jobs();
    change_drawing();
    // Untouched: saved straight away.
    save_current(app, false, std::nullopt);
    EXPECT_TRUE(shown_dialog<dialog::Working>());
    settle_jobs();
    EXPECT_TRUE(is_saved(app)) << error_text();
    { std::ofstream(folder / "a.quillmere", std::ios::app) << "# someone else\n"; }
    // The appended line makes the file differ from what the watch noted at the last save. The
    // inner block has closed the stream by then, so the bytes are on disk before the check.
    save_current(app, false, FollowUp{FollowUpKind::Quit, {}});
    auto* changed = shown_dialog<dialog::FileChanged>();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->file_name, "a.quillmere");
    // The follow-up travels inside the dialog and is handed back with the answer; without it the
    // file would be written but the program would not quit.
    run_dialog_command(app, command::ReplaceChangedFile{changed->follow_up});
    settle_jobs();
    EXPECT_TRUE(app.quit_requested);
    EXPECT_TRUE(io::open_project_bytes(read_all(folder / "a.quillmere")).has_value());
}

TEST_F(AppHarness, TextExportAppendsItsExtensionAsksBeforeReplacingAndNeverOverwritesAProject) {
    auto text = std::make_shared<const std::string>("hello\n");
    // The exporter completes this to out.txt. Nothing is there yet, so no question is asked the
    // first time.
    services->answers.push_back(folder / "out");
    run_command(app, command::ExportText{text});
    settle_jobs();
    EXPECT_EQ(read_all(folder / "out.txt"), "hello\n");
    EXPECT_EQ(services->asked.at(0).file_name, std::optional<std::string>("Untitled.txt"));

    // The program completed the name and that file exists: it asks.
    services->answers.push_back(folder / "out");
    run_command(app, command::ExportText{std::make_shared<const std::string>("second\n")});
    auto* replace = shown_dialog<dialog::ReplaceFile>();
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->path, folder / "out.txt");
    // Uses the path from the question, not the name typed: the completed name is what the user
    // agreed to replace.
    run_dialog_command(app, command::ReplaceConfirmed{replace->request, replace->path});
    settle_jobs();
    EXPECT_EQ(read_all(folder / "out.txt"), "second\n");

    { std::ofstream(folder / "keep.QuillMere") << "quillmere 1\n"; }
    // The extension is matched in any case. No job is awaited below, as the refusal comes before a
    // worker starts.
    services->answers.push_back(folder / "keep.QuillMere");
    run_command(app, command::ExportText{text});
    EXPECT_NE(error_text().find("refusing to overwrite a project"), std::string::npos) << error_text();
    EXPECT_EQ(read_all(folder / "keep.QuillMere"), "quillmere 1\n");
}

// The file is read on the worker; what it refuses comes back as the job's error.
TEST_F(AppHarness, OpeningOnlyReadsRegularFilesWithinTheLimit) {
    // This device gives bytes without end, so a reader that did not look at the kind of file would
    // never finish.
    open_project_path(app, "/dev/zero");
    EXPECT_TRUE(shown_dialog<dialog::Working>());
    settle_jobs();
    EXPECT_NE(error_text().find("/dev/zero: not a regular file"), std::string::npos) << error_text();
    app.shown_dialog.reset();

    const auto fifo = folder / "pipe.quillmere";
    // Opening a named pipe for reading normally blocks until someone opens it for writing. Nobody
    // does here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    open_project_path(app, fifo);  // must not wait for a writer
    settle_jobs();
    EXPECT_NE(error_text().find("pipe.quillmere: not a regular file"), std::string::npos) << error_text();
    app.shown_dialog.reset();

    const auto huge = folder / "huge.quillmere";
    { std::ofstream(huge) << "quillmere 1\n"; }
    // One byte past the limit, made by setting the length rather than writing it all. The first
    // line is a proper one, so the size is what gets the file refused.
    std::filesystem::resize_file(huge, project_file_limit + 1);
    open_project_path(app, huge);
    settle_jobs();
    EXPECT_NE(error_text().find("exceeds the"), std::string::npos) << error_text();
    EXPECT_FALSE(app.editor.path);
}

// A large file that is no drawing is refused from its first line: its bytes
// are never held (each test runs in a process of its own, so the peak of
// this one's memory tells).
TEST_F(AppHarness, ALargeFileThatIsNoDrawingIsRefusedUnread) {
    const auto lines = folder / "lines.quillmere";
    {
        std::ofstream out(lines, std::ios::binary);
        const std::string mib(1 << 20, '\n');
        for (int i = 0; i < 100; ++i) out << mib;
    }
    // On Linux ru_maxrss is the highest resident size so far, in KiB. It never falls, so memory
    // that was taken and given back again still shows.
    const auto peak_kib = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peak_kib();
    open_project_path(app, lines);
    settle_jobs();
    EXPECT_NE(error_text().find("lines.quillmere: line 1: not a Quillmere project file"), std::string::npos)
        << error_text();
    // 32 * 1024 KiB is 32 MiB, room for ordinary growth but less than a third of the file, so
    // holding its bytes would go over.
    EXPECT_LT(peak_kib() - before, 32 * 1024) << "KiB more at the peak";
}

TEST_F(AppHarness, ErrorsWaitBehindTheOpenDialog) {
    show_error(app, "first");
    EXPECT_EQ(error_text(), "first");
    // "first" stays in front, "second" takes the one waiting place, and "third" has to be kept
    // behind it. Closing them one by one must bring them out in this order.
    show_error(app, "second");
    show_error(app, "third");  // waits behind the second: no error is lost
    ASSERT_TRUE(next_dialog<dialog::Error>());
    EXPECT_EQ(next_dialog<dialog::Error>()->text, "second");
    run_dialog_command(app, command::Closed{});
    EXPECT_EQ(error_text(), "second");
    run_dialog_command(app, command::Closed{});
    EXPECT_EQ(error_text(), "third");
    EXPECT_FALSE(app.next_dialog);
}

TEST_F(AppHarness, CloseDuringAJobQueuesTheQuestionAndQuitsWhenCleanAfterwards) {
    auto [sender, receiver] = make_channel<OpenJobResult>();
    // Held in an optional so that reset can destroy it in mid-test. A channel whose sender is gone
    // without a result is how a failed job looks to the frame.
    auto pending = std::make_optional(std::move(sender));
    app.shown_dialog = dialog::Working{dialog::JobKind::ProjectOpen, std::nullopt, "a", PictureDestination::Reference,
                                WorkHandle<OpenJobResult>(std::move(receiver), std::make_shared<JobShared>())};
    EXPECT_FALSE(frame(true).output.close);
    ASSERT_TRUE(next_dialog<dialog::UnsavedChanges>());
    EXPECT_FALSE(frame().output.close);  // the job still runs
    pending.reset();                     // it ends without a result: it failed
    // This frame notices the closed channel and puts the error in front; the quit question goes on
    // waiting behind it.
    EXPECT_FALSE(frame().output.close);
    ASSERT_TRUE(shown_dialog<dialog::Error>()) << "the failure is told before the program goes";
    EXPECT_EQ(shown_dialog<dialog::Error>()->text, "a: The work stopped unexpectedly.");
    run_dialog_command(app, command::Closed{});
    // The drawing is clean, so the queued question is dropped and the program quits.
    EXPECT_TRUE(frame().output.close);
    EXPECT_TRUE(app.quit_requested);
}

// Differs from the test before in the unsaved change: the queued question may not be dropped and
// comes to the front once the error is closed.
TEST_F(AppHarness, CloseDuringAJobWithUnsavedChangesAsksOnceTheJobEnds) {
    change_drawing();
    auto [sender, receiver] = make_channel<OpenJobResult>();
    auto pending = std::make_optional(std::move(sender));
    app.shown_dialog = dialog::Working{dialog::JobKind::ProjectOpen, std::nullopt, "a", PictureDestination::Reference,
                                WorkHandle<OpenJobResult>(std::move(receiver), std::make_shared<JobShared>())};
    frame(true);
    pending.reset();
    EXPECT_FALSE(frame().output.close);
    ASSERT_TRUE(shown_dialog<dialog::Error>()) << "the job's failure first";
    run_dialog_command(app, command::Closed{});
    EXPECT_FALSE(frame().output.close);
    ASSERT_TRUE(shown_dialog<dialog::UnsavedChanges>());
    EXPECT_EQ(shown_dialog<dialog::UnsavedChanges>()->follow_up.kind, FollowUpKind::Quit);
}

// The file has the right extension but no picture in it, so the failure has to come from decoding
// and not from the choice of file.
TEST_F(AppHarness, APictureThatDoesNotDecodeEndsInAnError) {
    { std::ofstream(folder / "p.png") << "not a picture"; }
    services->answers.push_back(folder / "p.png");
    request_file_dialog(app, make_request(FileKind::OpenPicture));
    EXPECT_EQ(services->asked.at(0).extensions, (std::vector<std::string_view>{"png", "jpg", "jpeg", "gif"}));
    settle_jobs();
    EXPECT_TRUE(shown_dialog<dialog::Error>());
}

TEST_F(AppHarness, NewDrawingOfABadSizeShowsTheRefusal) {
    // The number tells one drawing from the next; unchanged, it shows that the refused command
    // left the old drawing in place.
    const auto before = app.editor.number;
    run_command(app, command::NewDrawing{0, 25});
    EXPECT_TRUE(shown_dialog<dialog::Error>());
    EXPECT_EQ(app.editor.number, before);
}

TEST_F(AppHarness, AWindowLargerThanItsMonitorIsShrunkOnce) {
    auto fitted = [&](float w, float h) {
        ui::Tick f;
        f.input.viewport.inner = ui::WindowRect{0, 0, w, h};
        // The frame and title bar add 10 to the width and 40 to the height, and these have to fit
        // on the monitor too.
        f.input.viewport.outer = ui::WindowRect{0, 0, w + 10, h + 40};
        f.input.viewport.monitor = ui::Size{1600, 1000};
        f.input.viewport.minimised = false;
        f.input.viewport.maximised = false;
        update_frame(app, f);
        return f.output.inner_size;
    };
    // What is left for the inside: 1600 - 10 = 1590 and 1000 - 40 = 960.
    EXPECT_EQ(fitted(2000, 1200), (std::optional<ui::Size>(ui::Size{1590, 960})));
    EXPECT_FALSE(fitted(2000, 1200));  // not again for the same size
    // With its frame this window is 1210 by 840, which fits, so no size is asked for.
    EXPECT_FALSE(fitted(1200, 800));
}

TEST_F(AppHarness, OnlyTheProgramsOwnPageIsEverOpened) {
    EXPECT_FALSE(open_link("https://example.com/; rm -rf ~"));
    EXPECT_FALSE(open_link("file:///etc/passwd"));
    // A request is a flag that the next frame turns into output and clears, so the page opens once
    // for each request.
    app.web_page_requested = true;
    const auto f = frame();
    EXPECT_EQ(f.output.open_links, (std::vector<std::string>{std::string(program_web_page)}));
    EXPECT_FALSE(app.web_page_requested);
}

TEST_F(AppHarness, TheWindowIsRememberedInLogicalUnitsAndKeptWhileMaximised) {
    ui::Tick f;
    // Two physical units to one logical at this zoom. The inner width of 1000 is kept as 2000, and
    // the position comes from the outer corner: 5 becomes 10 and 0 stays 0.
    f.input.zoom = 2;
    f.input.viewport.inner = ui::WindowRect{10, 20, 1000, 700};
    f.input.viewport.outer = ui::WindowRect{5, 0, 1010, 730};
    f.input.viewport.maximised = false;
    update_frame(app, f);
    ASSERT_TRUE(app.saved_window);
    EXPECT_EQ(app.saved_window->width, 2000);
    EXPECT_EQ(app.saved_window->position, std::make_optional(std::make_pair(10.0f, 0.0f)));
    ui::Tick maximised;
    maximised.input.viewport.inner = ui::WindowRect{0, 0, 1600, 1000};
    maximised.input.viewport.maximised = true;
    update_frame(app, maximised);
    EXPECT_TRUE(app.saved_window->maximised);
    // Still the width from before maximising, so that leaving the maximised state after a restart
    // gives back the former size.
    EXPECT_EQ(app.saved_window->width, 2000);
}

// Frames of another App until its job ends.
void settle_jobs_of(App& app) {
    // The fixture's settle_jobs looks at the fixture's own App, so an App made by start_app needs
    // its own loop.
    while (app.shown_dialog && std::holds_alternative<dialog::Working>(*app.shown_dialog)) {
        ui::Tick f;
        update_frame(app, f);
    }
}

// The file given at start opens on a worker behind the progress dialog,
// and is fitted into the canvas like any opened drawing.
TEST_F(AppHarness, StartUpOpensTheCommandLineFileOrShowsWhyNot) {
    // Shared with start_app, which sets it before returning: the check right after it passes while
    // the file is still being opened.
    auto started = std::make_shared<std::atomic<bool>>(false);
    App missing = start_app(std::make_unique<FakeServices>(),
                            StartOptions{{}, std::nullopt, text::Language::French, folder / "none.quillmere", started});
    ASSERT_TRUE(missing.shown_dialog && std::holds_alternative<dialog::Working>(*missing.shown_dialog));
    EXPECT_TRUE(started->load());
    settle_jobs_of(missing);
    ASSERT_TRUE(missing.shown_dialog);
    ASSERT_TRUE(std::holds_alternative<dialog::Error>(*missing.shown_dialog));
    EXPECT_TRUE(std::get<dialog::Error>(*missing.shown_dialog).text.starts_with((folder / "none.quillmere").string() + ": "));
    EXPECT_EQ(missing.language_code, std::optional<std::string>("fr"));
    EXPECT_TRUE(started->load());
    EXPECT_TRUE(is_saved(missing));

    // Writes a real project with the fixture's App, for a second App to open at its start.
    services->answers.push_back(folder / "start.quillmere");
    save_current(app, true, std::nullopt);
    settle_jobs();
    // A null flag is allowed here; start_app then has nothing to report to.
    App opened = start_app(
        std::make_unique<FakeServices>(),
        StartOptions{{}, std::nullopt, text::Language::English, folder / "start.quillmere", nullptr});
    settle_jobs_of(opened);
    EXPECT_FALSE(opened.shown_dialog);
    EXPECT_EQ(opened.editor.path, std::optional(folder / "start.quillmere"));
    EXPECT_TRUE(opened.editor.view.fit_request);
    EXPECT_TRUE(is_saved(opened));
    EXPECT_EQ(opened.services->stored_text(), std::optional<std::string>(folder.string()));
}

TEST_F(AppHarness, PngExportRunsOnAWorkerAndWritesTheChosenFile) {
    // The eight bytes with which every PNG file begins. Contents are checked and not names, since
    // picture.jpg below must hold a PNG as well.
    const auto is_png = [](const std::string& bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); };
    services->answers.push_back(folder / "picture");
    run_command(app, command::ExportPng{2});
    ASSERT_TRUE(shown_dialog<dialog::Working>()) << error_text();
    settle_jobs();
    EXPECT_FALSE(app.shown_dialog) << error_text();
    EXPECT_TRUE(is_png(read_all(folder / "picture.png")));
    // A name with its own extension stays as chosen.
    services->answers.push_back(folder / "picture.jpg");
    run_command(app, command::ExportPng{1});
    settle_jobs();
    EXPECT_TRUE(is_png(read_all(folder / "picture.jpg")));
    // Never over a project file, whatever the case of its extension.
    std::ofstream(folder / "mine.QuillMere") << "keep";
    services->answers.push_back(folder / "mine.QuillMere");
    run_command(app, command::ExportPng{1});
    EXPECT_NE(error_text().find("refusing to overwrite a project"), std::string::npos) << error_text();
    EXPECT_EQ(read_all(folder / "mine.QuillMere"), "keep");
    // A refused scale is the exporter's own message, and no worker starts.
    app.shown_dialog.reset();
    services->answers.push_back(folder / "big.png");
    run_command(app, command::ExportPng{65});
    EXPECT_FALSE(shown_dialog<dialog::Working>());
    EXPECT_FALSE(std::filesystem::exists(folder / "big.png"));
}

TEST_F(AppHarness, PreferencesAreAppliedAtStartAndSavedASecondAfterAChange) {
    const auto path = folder / "Quillmere" / "preferences.txt";
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // load_preferences reads it. The shortcut line gives the pencil Y in its first slot and
    // nothing in its second.
    std::ofstream(path) << "quillmere-preferences 1\ngrid 1\nshape-thickness 7\nduration-unit fps\n"
                           "shortcut pencil y|-\nlanguage en\n";
    App started = start_app(std::make_unique<FakeServices>(),
                            StartOptions{load_preferences(path), path, text::Language::English, std::nullopt,
                                         nullptr});
    EXPECT_TRUE(started.canvas.grid);
    EXPECT_EQ(started.editor.session.thickness, 7);
    EXPECT_TRUE(started.timeline.fps_durations);
    EXPECT_EQ(started.language_code, std::optional<std::string>("en"));
    // Frames at a chosen time, so the delay before saving is tested without waiting. Times must go
    // up from call to call.
    const auto tick = [&](double time) {
        ui::Tick f;
        f.input.time = time;
        update_frame(started, f);
        return f.output.repaint_after;
    };
    tick(0.0);
    started.canvas.grid = false;
    // The change is first seen at 0.5, so the save falls due at 1.5. The repaint asked for after
    // one second makes sure a frame comes then, even without input.
    EXPECT_EQ(tick(0.5), std::optional<double>(1.0));  // a save waits
    EXPECT_TRUE(load_preferences(path).grid);
    // Past 1.5, so this frame writes the file.
    tick(1.6);
    const Preferences written = load_preferences(path);
    EXPECT_FALSE(written.grid);
    EXPECT_EQ(written.shape_thickness, 7);
    // The table took the override, and only what differs from the defaults is written back.
    EXPECT_EQ(written.shortcuts,
              (std::vector<ShortcutOverride>{{Action::Pencil, Binding::key_binding(KeyCode::Y), Binding{}}}));
    // Start-up put the pencil's new key into the table shared by the process; this brings the
    // defaults back.
    install_shortcuts({});
}

TEST_F(AppHarness, LanguageCommandReopensSettingsInFrench) {
    run_dialog_command(app, command::Language{1});
    EXPECT_TRUE(shown_dialog<dialog::Settings>());
    EXPECT_EQ(app.language_code, std::optional<std::string>("fr"));
    // The name of a drawing without a file is looked up when shown, so it follows the language at
    // once.
    EXPECT_EQ(document_display_name(app), "Sans titre");
    run_dialog_command(app, command::Language{0});
}

}  // namespace
}  // namespace quillmere::app
