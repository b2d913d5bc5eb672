#include "quillmere_app/shell/autosave.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/app_report.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/text.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/project/project.hpp"

namespace quillmere::app {
namespace {

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The frame in which a termination signal arrives.
ui::Tick stop_signal_frame(App& app) {
    ui::Tick frame;
    frame.input.time = 1.0;
    frame.input.viewport.stop_signal = true;
    update_frame(app, frame);
    return frame;
}

std::string drawing_text(std::uint32_t width) {
    return io::write_project_text(*core::new_document(width, 3, io::default_builtin_font()));
}

// A per-user folder of its own (APPDATA points at it) with a recovery store.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("quillmere-recovery-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        store.folder = root / "Quillmere" / "recovery";
        std::filesystem::create_directories(store.folder);
        if (const char* old = std::getenv("APPDATA")) saved_appdata = old;
        ::setenv("APPDATA", root.c_str(), 1);
    }
    void TearDown() override {
        if (saved_appdata)
            ::setenv("APPDATA", saved_appdata->c_str(), 1);
        else
            ::unsetenv("APPDATA");
        std::filesystem::remove_all(root);
    }
    std::filesystem::path backup(std::string_view name, std::uint32_t width) {
        const auto path = store.folder / (std::string(name) + ".quillmere");
        std::ofstream(path, std::ios::binary) << drawing_text(width);
        return path;
    }
    // Ticks until the running write has been collected.
    double finish_write(AutosaveState& state, double now, const core::Session& session, bool clean) {
        for (int i = 0; i < 2000 && state.running; ++i) {
            ::usleep(1000);
            now += 0.01;
            autosave_tick(state, now, session, clean);
        }
        EXPECT_FALSE(state.running);
        return now;
    }

    std::filesystem::path root;
    io::RecoveryStore store;
    std::optional<std::string> saved_appdata;
};

TEST_F(Recovery, TheNameHasTheTimeTheProcessAndACounter) {
    EXPECT_EQ(recovery_name(42, 7, 0), "session-00000000000000000042-7-0");
    const AutosaveState state = new_recovery_name(store);
    EXPECT_TRUE(state.name.starts_with("session-"));
    EXPECT_EQ(state.file_path, store.folder / (state.name + ".quillmere"));
    EXPECT_TRUE(state.lock);
    EXPECT_FALSE(state.error);
    EXPECT_EQ(state.next_tick, 10.0);
}

TEST_F(Recovery, AWriteOfAnOlderGenerationNeverLands) {
    AutosaveState state = new_recovery_name(store);
    const auto write = [&](std::uint64_t generation) {
        return run_autosave_thread(AutosaveWrite{*core::new_document(5, 3, io::default_builtin_font()), store.folder,
                                                 state.name, state.lock, state.gate, generation});
    };
    invalidate_autosave(state);
    invalidate_autosave(state);
    EXPECT_EQ(state.gate->latest, 2u);
    EXPECT_EQ(write(1), AutosaveResult(false));
    EXPECT_FALSE(std::filesystem::exists(state.file_path));
    EXPECT_EQ(write(2), AutosaveResult(true));
    EXPECT_TRUE(io::open_project_bytes(read_all(state.file_path)).has_value());
    // No temporary file is left behind either way.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store.folder))
        files += entry.path().extension() == ".tmp";
    EXPECT_EQ(files, 0u);
}

TEST_F(Recovery, TicksWriteOnlyUnsavedNewRevisionsAndDeleteTheFileWhenClean) {
    AutosaveState state = new_recovery_name(store);
    core::Session session = core::new_session(*core::new_document(4, 2, io::default_builtin_font()));
    EXPECT_NEAR(autosave_tick(state, 1.0, session, false), 9.0, 1e-9);  // the first decision is at 10 s
    EXPECT_FALSE(state.running);
    autosave_tick(state, 10.0, session, true);  // clean: nothing to write
    EXPECT_FALSE(state.running);
    ++session.edit_count;
    EXPECT_EQ(autosave_tick(state, 20.0, session, false), autosave_poll);
    ASSERT_TRUE(state.running);
    double now = finish_write(state, 20.0, session, false);
    EXPECT_EQ(state.written, std::optional<std::uint64_t>(session.edit_count));
    EXPECT_TRUE(std::filesystem::exists(state.file_path));
    // The same revision is not written again, unless its file vanished.
    now = state.next_tick;
    autosave_tick(state, now, session, false);
    EXPECT_FALSE(state.running);
    std::filesystem::remove(state.file_path);
    now = state.next_tick;
    autosave_tick(state, now, session, false);
    EXPECT_TRUE(state.running);
    now = finish_write(state, now, session, false);
    EXPECT_TRUE(std::filesystem::exists(state.file_path));
    // Undone back to the saved state: the file goes at the next decision.
    now = state.next_tick;
    autosave_tick(state, now, session, true);
    EXPECT_FALSE(std::filesystem::exists(state.file_path));
    EXPECT_EQ(state.written, std::nullopt);
}

// A crash right after a save must not offer the saved work as unsaved.
TEST_F(Recovery, ASaveDeletesTheWrittenBackupAtTheNextFrameNotTheNextDecision) {
    AutosaveState state = new_recovery_name(store);
    core::Session session = core::new_session(*core::new_document(4, 2, io::default_builtin_font()));
    ++session.edit_count;
    autosave_tick(state, 10.0, session, false);
    const double now = finish_write(state, 10.0, session, false);
    ASSERT_TRUE(std::filesystem::exists(state.file_path));
    ASSERT_LT(now + 0.01, state.next_tick);
    autosave_tick(state, now + 0.01, session, true);
    EXPECT_FALSE(std::filesystem::exists(state.file_path));
    EXPECT_EQ(state.written, std::nullopt);
    // A new change is backed up again at the next decision.
    ++session.edit_count;
    EXPECT_FALSE(state.running);
    autosave_tick(state, state.next_tick, session, false);
    EXPECT_TRUE(state.running);
    finish_write(state, state.next_tick, session, false);
    EXPECT_TRUE(std::filesystem::exists(state.file_path));
}

// Drawing raises the change counter, not the selection's revision: every
// stroke has to reach the backup, not only the first one.
TEST_F(Recovery, EveryStrokeReachesTheBackup) {
    AutosaveState state = new_recovery_name(store);
    core::Session session = core::new_session(*core::new_document(6, 3, io::default_builtin_font()));
    const auto stroke = [&](std::int32_t x) {
        core::tool_press(session, 0, x, 1);
        core::tool_release(session, 0, x, 1);
    };
    const auto backed_up = [&](std::int32_t x) {
        auto document = io::open_project_bytes(read_all(state.file_path));
        if (!document) return false;
        const core::Grid* cel = core::cel_at(*document, 0, 0);
        const auto cell = cel ? core::grid_cell(*cel, x, 1) : std::nullopt;
        return cell && cell->glyph().has_value();
    };
    stroke(1);
    autosave_tick(state, 10.0, session, false);
    finish_write(state, 10.0, session, false);
    ASSERT_TRUE(backed_up(1));
    stroke(4);
    autosave_tick(state, state.next_tick, session, false);
    finish_write(state, state.next_tick, session, false);
    EXPECT_TRUE(backed_up(1));
    EXPECT_TRUE(backed_up(4));
    // A stroke that was running at one backup is whole in the next.
    core::tool_press(session, 0, 0, 2);
    autosave_tick(state, state.next_tick, session, false);
    finish_write(state, state.next_tick, session, false);
    core::tool_drag(session, 5, 2);
    core::tool_release(session, 0, 5, 2);
    autosave_tick(state, state.next_tick, session, false);
    finish_write(state, state.next_tick, session, false);
    {
        auto document = io::open_project_bytes(read_all(state.file_path));
        ASSERT_TRUE(document);
        EXPECT_TRUE(core::grid_cell(*core::cel_at(*document, 0, 0), 5, 2)->glyph().has_value());
    }
    core::undo_step(session);
    // Undo is a change too.
    core::undo_step(session);
    autosave_tick(state, state.next_tick, session, false);
    finish_write(state, state.next_tick, session, false);
    EXPECT_TRUE(backed_up(1));
    EXPECT_FALSE(backed_up(4));
}

TEST_F(Recovery, ANewerCopyWaitsWhileAWriteRunsAndASaveVoidsBoth) {
    AutosaveState state = new_recovery_name(store);
    core::Session session = core::new_session(*core::new_document(4, 2, io::default_builtin_font()));
    ++session.edit_count;
    autosave_tick(state, 10.0, session, false);
    ASSERT_TRUE(state.running);
    ++session.edit_count;
    state.next_tick = 10.0;
    autosave_tick(state, 10.0, session, false);
    if (state.running) {  // the first write may already be collected
        ASSERT_TRUE(state.pending);
        EXPECT_EQ(state.pending->revision, session.edit_count);
    }
    const std::uint64_t before = state.generation;
    autosave_tick(state, 10.5, session, true);  // saved meanwhile
    EXPECT_GT(state.generation, before);
    EXPECT_FALSE(state.pending);
    finish_write(state, 10.5, session, true);
    autosave_tick(state, state.next_tick, session, true);
    EXPECT_FALSE(std::filesystem::exists(state.file_path));
}

TEST_F(Recovery, StartOffersOnlyBackupsNoRunningInstanceHolds) {
    const auto older = backup("session-old-1", 6);
    const auto newer = backup("session-old-2", 7);
    std::filesystem::last_write_time(older, std::filesystem::last_write_time(newer) - std::chrono::hours(1));
    backup("session-live-1", 8);
    auto live = io::lock_recovery_name(store, "session-live-1");  // another instance's
    ASSERT_TRUE(live);
    App app = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(app.autosave);
    ASSERT_TRUE(app.shown_dialog && std::holds_alternative<dialog::RecoverWork>(*app.shown_dialog));
    const auto& offered = std::get<dialog::RecoverWork>(*app.shown_dialog).backups;
    EXPECT_EQ(offered, (std::vector<std::filesystem::path>{older, newer}));  // the most recent last

    // Recover: the backup becomes this instance's own file, unsaved.
    run_dialog_command(app, command::RecoverBackup{newer});
    EXPECT_FALSE(app.shown_dialog) << (app.shown_dialog && std::holds_alternative<dialog::Error>(*app.shown_dialog)
                                    ? std::get<dialog::Error>(*app.shown_dialog).text
                                    : "");
    EXPECT_EQ(app.editor.session.document.width, 7u);
    EXPECT_FALSE(is_saved(app));
    EXPECT_FALSE(std::filesystem::exists(newer));
    EXPECT_EQ(read_all(app.autosave->file_path), drawing_text(7));
    // A backup another instance holds is never opened or deleted.
    run_dialog_command(app, command::RecoverBackup{store.folder / "session-live-1.quillmere"});
    EXPECT_TRUE(app.shown_dialog && std::holds_alternative<dialog::Error>(*app.shown_dialog));
    app.shown_dialog.reset();
    run_dialog_command(app, command::ConfirmDiscardBackups{{older, store.folder / "session-live-1.quillmere"}});
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(store.folder / "session-live-1.quillmere"));
    EXPECT_FALSE(app.shown_dialog);  // a backup another instance holds is left alone, not reported
}

// A backup recovered while the file given at start still opens would be
// replaced by that file: the offer waits until the file is open.
TEST_F(Recovery, TheOfferWaitsForTheFileGivenAtStart) {
    backup("session-old-1", 6);
    const auto file = root / "start.quillmere";
    std::ofstream(file, std::ios::binary) << drawing_text(9);
    StartOptions start;
    start.start_file = file;
    App app = start_app(std::make_unique<FakeServices>(), std::move(start));
    ASSERT_TRUE(app.shown_dialog && std::holds_alternative<dialog::Working>(*app.shown_dialog));
    ASSERT_TRUE(app.next_dialog && std::holds_alternative<dialog::RecoverWork>(*app.next_dialog));
    for (int i = 0; i < 100000 && app.shown_dialog && std::holds_alternative<dialog::Working>(*app.shown_dialog); ++i) {
        ui::Tick frame;
        update_frame(app, frame);
    }
    EXPECT_EQ(app.editor.session.document.width, 9u);
    EXPECT_TRUE(app.shown_dialog && std::holds_alternative<dialog::RecoverWork>(*app.shown_dialog));
}

// A termination signal ends the program without a question: unsaved work
// goes into the backup at once (long before the next autosave), a clean
// drawing leaves none, and a file being written is waited for.
TEST_F(Recovery, ATerminationSignalKeepsUnsavedWorkInTheBackup) {
    const auto stop = [](App& app) { return stop_signal_frame(app).output.close; };
    App clean = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(clean.autosave);
    EXPECT_TRUE(stop(clean));
    EXPECT_FALSE(std::filesystem::exists(clean.autosave->file_path));

    App app = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(app.autosave);
    core::tool_press(app.editor.session, 0, 2, 1);
    core::tool_release(app.editor.session, 0, 2, 1);
    ASSERT_FALSE(is_saved(app));
    auto [sender, receiver] = make_channel<WriteJobResult>();
    dialog::Working writing;
    writing.kind = dialog::JobKind::FileWrite;
    writing.handle = WorkHandle<WriteJobResult>(std::move(receiver), std::make_shared<JobShared>());
    app.shown_dialog = std::move(writing);
    EXPECT_FALSE(stop(app)) << "the file being written is waited for";
    sender.send(WrittenFile{root / "export.txt", std::nullopt});
    bool closed = false;
    for (int i = 0; i < 3 && !closed; ++i) {
        ui::Tick after;
        after.input.time = 1.1;
        update_frame(app, after);
        closed = after.output.close;
    }
    EXPECT_TRUE(closed) << "the program ends once the write has ended";
    EXPECT_EQ(read_all(app.autosave->file_path), io::write_project_text(app.editor.session.document));

    // What the frame of the signal brings was typed before it: it is kept too.
    App typing = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(typing.autosave);
    core::set_tool(typing.editor.session, core::Tool::Text);
    core::place_text_cursor(typing.editor.session, 1, 1);
    ui::Tick last;
    last.input.time = 1.0;
    last.input.viewport.stop_signal = true;
    last.input.events = {ui::TextEvent{"hi"}};
    update_frame(typing, last);
    EXPECT_TRUE(last.output.close);
    auto kept = io::open_project_bytes(read_all(typing.autosave->file_path));
    ASSERT_TRUE(kept);
    const core::Session& s = typing.editor.session;
    const core::Grid* cel = core::cel_at(*kept, s.current_layer, s.current_frame);
    ASSERT_NE(cel, nullptr);
    const auto cell = core::grid_cell(*cel, 2, 1);
    ASSERT_TRUE(cell && cell->glyph());
    EXPECT_EQ(std::optional(cell->glyph()->id), core::glyph_of_character(*kept->font, U'i'));
}

// A signal whose backup cannot be written (a file stands where its folder should be) still
// ends the program, but the exit code says that the work was lost; a kept
// backup or nothing to keep ends with 0.
TEST_F(Recovery, ATerminationSignalWhoseBackupFailsEndsWithAFailure) {
    const auto stop = [](App& app) {
        const ui::Tick frame = stop_signal_frame(app);
        EXPECT_TRUE(frame.output.close);
        return frame.output.exit_code;
    };
    const auto change = [](App& app) {
        core::tool_press(app.editor.session, 0, 2, 1);
        core::tool_release(app.editor.session, 0, 2, 1);
    };
    App clean = start_app(std::make_unique<FakeServices>(), StartOptions{});
    EXPECT_EQ(stop(clean), 0);
    App kept = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(kept.autosave);
    change(kept);
    EXPECT_EQ(stop(kept), 0);
    EXPECT_TRUE(std::filesystem::exists(kept.autosave->file_path));

    App lost = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(lost.autosave);
    change(lost);
    std::ofstream(root / "plain") << "a file where the folder should be";
    lost.autosave->file_path = root / "plain" / lost.autosave->file_path.filename();
    EXPECT_NE(stop(lost), 0);
}

TEST_F(Recovery, TheNameIsGivenUpWhenTheApplicationEnds) {
    const auto locks = [&] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(store.folder)) n += entry.path().extension() == ".lock";
        return n;
    };
    AutosaveState state = new_recovery_name(store);
    ASSERT_TRUE(state.lock);
    EXPECT_EQ(locks(), 1u);
    release_instance_name(state);
    EXPECT_EQ(locks(), 0u);
    // A backup left behind keeps its lock file, and can be taken by the next instance.
    AutosaveState second = new_recovery_name(store);
    ASSERT_TRUE(io::save_recovery_file(store, second.name, drawing_text(5)));
    release_instance_name(second);
    EXPECT_EQ(locks(), 1u);
    EXPECT_TRUE(io::lock_recovery_name(store, second.name));
}

TEST_F(Recovery, QuittingAfterTheQuestionLeavesNoBackup) {
    App app = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(app.autosave);
    app.editor.session.state_id = core::take_stamp();
    ++app.editor.session.edit_count;
    ui::Tick frame;
    frame.input.time = 10.0;
    update_frame(app, frame);
    finish_write(*app.autosave, 10.0, app.editor.session, false);
    ASSERT_TRUE(std::filesystem::exists(app.autosave->file_path));
    run_dialog_command(app, command::ContinueWithoutSaving{FollowUp{FollowUpKind::Quit, {}}});
    EXPECT_TRUE(app.quit_requested);
    EXPECT_FALSE(std::filesystem::exists(app.autosave->file_path));
}

// A test driving the real window waits on this line, not on the backup's bytes.
TEST_F(Recovery, TheStateReportSaysWhetherTheBackupHoldsTheDrawing) {
    App app = start_app(std::make_unique<FakeServices>(), StartOptions{});
    ASSERT_TRUE(app.autosave);
    const auto reported = [&app] {
        ui::Tick frame;
        frame.input.report_widgets = true;
        report_app_state(app, frame);
        for (const auto& [name, value] : frame.output.state)
            if (name == "backup") return value;
        return std::string("(missing)");
    };
    const auto stroke = [&app](std::int32_t row) {
        core::tool_press(app.editor.session, 0, row, 1);
        core::tool_release(app.editor.session, 0, row, 1);
    };
    // Frames until the write started at ten seconds has been collected: its
    // sync can take seconds on a busy disk, so the wait is long and the
    // frames' clock stops a second after the tick.
    const auto write_backup = [&app, &reported](double now) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; reported() != "current" && std::chrono::steady_clock::now() < deadline; ++i) {
            ui::Tick frame;
            frame.input.time = now + 0.01 * std::min(i, 100);
            update_frame(app, frame);
            ::usleep(1000);
        }
    };
    EXPECT_EQ(reported(), "none");
    stroke(1);
    EXPECT_EQ(reported(), "none") << "nothing written before the first tick";
    write_backup(10.0);
    EXPECT_EQ(reported(), "current");
    EXPECT_EQ(read_all(app.autosave->file_path), io::write_project_text(app.editor.session.document));
    stroke(2);
    EXPECT_EQ(reported(), "behind");
    write_backup(20.0);
    EXPECT_EQ(reported(), "current");
    app.autosave.reset();
    EXPECT_EQ(reported(), "off");
}

}  // namespace
}  // namespace quillmere::app
