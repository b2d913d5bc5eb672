/*
 * Keeps a recovery copy of unsaved work on disk and lets a later instance take over or delete
 * copies left behind. start_recovery builds the state, then the per-frame tick copies the drawing,
 * hands the copy to a worker thread and collects the answer from a shared slot on a later frame.
 * Raising the generation, held in the state and mirrored in the mutex-guarded gate, cancels older
 * writes. A backup's name lock is taken before its file is written, opened or deleted, and file
 * errors come back as values or end up in the state for display.
 */
#include "quillmere_app/shell/autosave.hpp"

#include <unistd.h>

#include <chrono>
#include <format>
#include <fstream>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::ShellTextKind;

io::IoError shell_io_error(ShellTextKind kind) {
    return io::IoError{std::make_error_code(std::errc::io_error), text::current_text(kind)};
}

std::string path_error_text(const std::filesystem::path& path, std::string_view reason) {
    return std::format("{}: {}", path.string(), reason);
}

// Its metadata can be read.
bool has_metadata(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && std::filesystem::exists(status);
}

// Compares component by component without touching the disk: "a//b" equals "a/b", but "a/./b" does
// not, and links are not followed.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The file name before its last dot, when it is "<name>.quillmere".
std::optional<std::string> backup_name_of(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    const std::size_t dot = file.rfind('.');
    // "a.b.quillmere" gives "a.b"; a bare ".quillmere", whose only dot comes first, gives nothing.
    if (dot == std::string::npos || dot == 0 || file.substr(dot + 1) != "quillmere") return std::nullopt;
    return file.substr(0, dot);
}

void take_finished_write(AutosaveState& state) {
    // The acquire pairs with the worker's release store, so once the flag reads true the result
    // written before it is visible here too.
    if (!state.running || !state.running->slot->finished.load(std::memory_order_acquire)) return;
    AutosaveRunning done = std::move(*state.running);
    // Emptied before the result is judged, so the caller can start the pending copy whatever the
    // outcome was. The join is short, because setting the flag is the last step of the worker's
    // function.
    state.running.reset();
    if (done.thread.joinable()) done.thread.join();
    AutosaveResult result = done.slot->result ? std::move(*done.slot->result)
                                              : AutosaveResult(std::unexpected(shell_io_error(ShellTextKind::BackupWorkerPanicked)));
    if (done.generation != state.generation) return;  // a newer drawing or a save came first
    if (!result) {
        state.error = result.error().message;
    } else if (*result) {
        state.written = done.revision;
        state.error.reset();
    }
}

void drop_own_backup(AutosaveState& state) {
    // Must come before the deletion. Otherwise a write still under way could rename its file into
    // place just after the old one was removed.
    invalidate_autosave(state);
    state.written.reset();
    if (!state.lock) return;
    if (auto removed = io::discard_recovery_file(state.store, state.name); !removed)
        state.error = removed.error().message;
    else
        state.error.reset();
}

}  // namespace

AutosaveRunning& AutosaveRunning::operator=(AutosaveRunning&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread ends the process, so the old one is detached
        // first. The detached worker keeps its slot, gate and lock alive through its own shared
        // pointers.
        if (thread.joinable()) thread.detach();
        thread = std::move(other.thread);
        slot = std::move(other.slot);
        revision = other.revision;
        generation = other.generation;
    }
    return *this;
}

AutosaveRunning::~AutosaveRunning() {
    if (thread.joinable()) thread.detach();
}

std::string recovery_name(std::uint64_t nanoseconds, std::uint64_t process, std::uint64_t counter) {
    // Twenty digits fit the largest 64-bit value, so names sort as text in the order of their
    // times.
    return std::format("session-{:020}-{}-{}", nanoseconds, process, counter);
}

AutosaveState new_recovery_name(const io::RecoveryStore& store) {
    io::sweep_stale_recovery_locks(store);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    AutosaveState state;
    state.store = store;
    // Counts up until a name is neither locked elsewhere nor already has a file: with 0 locked and
    // 1 present on disk, 2 is taken. Any other lock error still settles the name, without a lock
    // and with the error noted; backup_folder tries the lock again at the next write.
    for (std::uint64_t counter = 0;; ++counter) {
        const std::string name = recovery_name(static_cast<std::uint64_t>(ns), static_cast<std::uint64_t>(::getpid()), counter);
        auto lock = io::lock_recovery_name(store, name);
        if (!lock && io::is_would_block(lock.error())) continue;
        if (has_metadata(store.folder / (name + ".quillmere"))) continue;  // the lock just taken goes with it
        state.name = name;
        state.file_path = store.folder / (name + ".quillmere");
        if (lock)
            state.lock = std::make_shared<io::RecoveryLock>(std::move(*lock));
        else
            state.error = lock.error().message;
        return state;
    }
}

void invalidate_autosave(AutosaveState& state) {
    ++state.generation;
    {
        // If a worker is inside its rename, this waits for it to end. Afterwards that file is
        // either in place, where the caller can delete it, or its worker will find a newer
        // `latest` and give up. `running` is left alone, and its late result is dropped by
        // generation.
        std::lock_guard guard(state.gate->mutex);
        state.gate->latest = state.generation;
    }
    state.pending.reset();
}

void leave_drawing(AutosaveState& state) {
    invalidate_autosave(state);
    state.written.reset();
    // A failed deletion is ignored here, while drop_own_backup records it in `error`.
    if (state.lock) (void)io::discard_recovery_file(state.store, state.name);
}

void release_instance_name(AutosaveState& state) {
    state.pending.reset();
    state.lock.reset();  // a write still running holds its own share until it ends
    (void)io::release_recovery_lock(state.store, state.name);
}

std::uint64_t change_counter(const core::Session& session) { return session.edit_count; }

core::Document autosave_copy(const core::Session& session) { return core::document_to_save(session); }

// The order matters: void writes of saved work, collect a finished one, start the waiting copy,
// delete an outdated backup, and only then ask whether a new copy is due. The steps before that
// question run on every frame.
double autosave_tick(AutosaveState& state, double now, const core::Session& session, bool clean) {
    // A write that was already voided does not count, so a clean drawing does not raise the
    // generation again on every frame while the old thread finishes.
    const bool current_write =
        state.running && state.running->generation == state.generation;
    if (clean && (state.pending || current_write)) invalidate_autosave(state);

    if (state.running && state.running->slot->finished.load(std::memory_order_acquire)) {
        take_finished_write(state);
        if (state.pending) {
            PendingCopy copy = std::move(*state.pending);
            state.pending.reset();
            if (auto started = spawn_autosave_thread(state, std::move(copy.document), copy.revision); !started)
                state.error = started.error().message;
        }
    }
    // A backup of work that is now saved would be offered after a crash as
    // unsaved: it goes at once, not at the next decision.
    if (clean && state.written) drop_own_backup(state);
    if (now < state.next_tick) {
        // With 6 seconds left the answer is 6, or 0.05 while a write runs, so that its end is
        // noticed soon.
        const double wait = state.next_tick - now;
        return state.running ? std::min(wait, autosave_poll) : wait;
    }
    // Counted from now and not from the missed time, so a long pause is followed by one decision
    // and not by a burst of them.
    state.next_tick = now + autosave_interval;

    if (clean) {
        // Reached even when `written` is empty, so a deletion that failed earlier is tried again
        // at each interval, not on each frame.
        drop_own_backup(state);
        return state.running ? autosave_poll : autosave_interval;
    }

    const std::uint64_t revision = change_counter(session);
    // An empty `written` never equals a revision, so the first unsaved state is always copied.
    if (state.written == revision) {
        if (has_metadata(state.file_path)) {
            state.error.reset();
            return state.running ? autosave_poll : autosave_interval;
        }
        // The file vanished: write it again.
    }
    if (state.pending && state.pending->revision == revision) return state.running ? autosave_poll : autosave_interval;
    // The running write already carries this revision and is still valid, so a second copy would
    // only repeat it.
    if (!state.pending && state.running && state.running->generation == state.generation &&
        state.running->revision == revision)
        return autosave_poll;
    // Copied on the calling thread, so the worker never reads the session while it is being
    // edited.
    core::Document copy = autosave_copy(session);
    if (state.running) {
        // One write runs at a time and one copy waits. If revisions 6 and 7 come due during a slow
        // write of 5, the copy of 7 replaces that of 6.
        state.pending = PendingCopy{std::move(copy), revision};
        return autosave_poll;
    }
    if (auto started = spawn_autosave_thread(state, std::move(copy), revision); !started)
        state.error = started.error().message;
    return state.running ? autosave_poll : autosave_interval;
}

namespace {

// A write of this instance's backup: its lock, taken when it is not held,
// and the folder it goes into.
std::expected<std::filesystem::path, io::IoError> backup_folder(AutosaveState& state) {
    if (!state.lock) {
        auto lock = io::lock_recovery_name(state.store, state.name);
        if (!lock) return std::unexpected(lock.error());
        state.lock = std::make_shared<io::RecoveryLock>(std::move(*lock));
    }
    std::filesystem::path folder = state.file_path.parent_path();
    if (folder.empty()) return std::unexpected(shell_io_error(ShellTextKind::BackupDirectoryMissing));
    return folder;
}

}  // namespace

std::expected<void, io::IoError> spawn_autosave_thread(AutosaveState& state, core::Document copy,
                                                       std::uint64_t revision) {
    // Resolved before the thread starts, so a missing lock or folder is returned to the caller at
    // once and `running` stays as it was.
    auto folder_of_backup = backup_folder(state);
    if (!folder_of_backup) return std::unexpected(folder_of_backup.error());
    AutosaveWrite write{std::move(copy), std::move(*folder_of_backup), state.name,
                        state.lock, state.gate, state.generation};
    auto slot = std::make_shared<AutosaveSlot>();
    AutosaveRunning running;
    try {
        running.thread = std::thread([write = std::move(write), slot]() mutable {
            // Starts out as the failure, so an exception in the write leaves an answer the UI can
            // show.
            AutosaveResult result = std::unexpected(shell_io_error(ShellTextKind::BackupWorkerPanicked));
            try {
                result = run_autosave_thread(std::move(write));
            } catch (...) {
                // The write stopped on the way: the UI reports it as the worker's failure.
            }
            // The result must be stored before the flag: the UI reads the slot without a mutex as
            // soon as the flag is set.
            slot->result = std::move(result);
            slot->finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& error) {
        return std::unexpected(io::system_io_error(error.code()));
    }
    name_thread(running.thread, autosave_thread_name);
    running.slot = std::move(slot);
    running.revision = revision;
    running.generation = state.generation;
    state.running = std::move(running);
    return {};
}

AutosaveResult run_autosave_thread(AutosaveWrite write) {
    const std::string text = io::write_project_text(write.copy);
    const io::RecoveryStore store{write.folder};
    // The slow part, writing the temporary file, happens outside the gate, so an invalidation on
    // the UI thread waits at most for the check and the rename.
    auto pending = io::write_recovery_file(store, write.name, text);
    if (!pending) return std::unexpected(pending.error());
    const std::filesystem::path folder = io::folder_of(pending->target());
    {
        std::unique_lock guard(write.gate->mutex);
        if (write.gate->poisoned) return std::unexpected(shell_io_error(ShellTextKind::BackupGatePoisoned));
        if (write.gate->latest != write.generation) return false;  // the temporary file goes with `pending`
        std::error_code error;
        std::filesystem::rename(pending->temporary(), pending->target(), error);
        if (error) return std::unexpected(io::system_io_error(error));
        pending->renamed();
    }
    io::remove_stale_temporary_files(folder);
    return true;
}

std::expected<void, io::IoError> write_backup_now(AutosaveState& state, const core::Session& session) {
    const std::uint64_t revision = change_counter(session);
    const bool writing = state.running && !state.running->slot->finished.load(std::memory_order_acquire);
    // While a write is unfinished the file may yet be replaced by that write's copy, so a matching
    // revision is trusted only when none is under way.
    if (!writing && state.written == revision && has_metadata(state.file_path)) return {};
    // Has to precede the AutosaveWrite below, which takes the raised generation; the older thread
    // then fails the gate's check and cannot overwrite this file.
    invalidate_autosave(state);
    auto folder = backup_folder(state);
    if (!folder) return std::unexpected(folder.error());
    auto written = run_autosave_thread(
        AutosaveWrite{autosave_copy(session), *folder, state.name, state.lock, state.gate, state.generation});
    if (!written) return std::unexpected(written.error());
    state.written = revision;
    return {};
}

std::vector<io::RecoveryEntry> list_offerable_backups(const AutosaveState& state) {
    std::vector<io::RecoveryEntry> offered;
    for (io::RecoveryEntry& entry : io::list_recovery_files(state.store)) {
        if (same_path(entry.path, state.file_path)) continue;
        // The lock serves only as a test, so the list can be out of date by the time the user
        // chooses; open_backup and delete_backups therefore lock again.
        if (lock_backup(state, entry.path)) offered.push_back(std::move(entry));  // the lock goes at once
    }
    return offered;
}

std::expected<io::RecoveryLock, io::IoError> lock_backup(const AutosaveState& state, const std::filesystem::path& path) {
    // Only files directly in this instance's recovery folder qualify, and never its own file, so a
    // caller cannot open or delete its current backup as an earlier one.
    if (same_path(path, state.file_path) || !same_path(path.parent_path(), state.file_path.parent_path()))
        return std::unexpected(shell_io_error(ShellTextKind::NotAnEarlierBackup));
    auto name = backup_name_of(path);
    if (!name || !text::is_valid_utf8(*name)) return std::unexpected(shell_io_error(ShellTextKind::InvalidBackupName));
    return io::lock_recovery_name(state.store, *name);
}

std::expected<core::Session, std::string> open_backup(AutosaveState& state, const std::filesystem::path& path) {
    auto backup_lock = lock_backup(state, path);
    if (!backup_lock) return std::unexpected(path_error_text(path, backup_lock.error().message));
    // Reading and parsing come before any change to `state`, so a damaged or oversized backup
    // leaves this instance's own backup as it was.
    auto bytes = read_file_limited(path, project_file_limit);
    if (!bytes) return std::unexpected(path_error_text(path, bytes.error().too_big
                                                               ? text::current_text(text::ShellText::file_exceeds_limit(
                                                                                      ShellTextKind::ProjectFile,
                                                                                      project_file_limit >> 20))
                                                               : bytes.error().reason));
    auto document = io::open_project_bytes(*bytes);
    if (!document) return std::unexpected(path_error_text(path, text::format_error_text(document.error())));
    core::Session session = core::new_session(std::move(*document));
    invalidate_autosave(state);
    if (!state.lock) {
        auto own = io::lock_recovery_name(state.store, state.name);
        if (!own) return std::unexpected(path_error_text(path, own.error().message));
        state.lock = std::make_shared<io::RecoveryLock>(std::move(*own));
    }
    // The same bytes are saved under this instance's name before the original is removed, so a
    // crash in between leaves two copies and not none.
    if (auto saved = io::save_recovery_file(state.store, state.name, *bytes); !saved)
        return std::unexpected(path_error_text(path, saved.error().message));
    state.written = change_counter(session);
    std::error_code error;
    // remove() returns false without an error when the file is already gone; that counts as a
    // failure too. Clearing `written` makes a later tick write a fresh backup if the drawing is
    // unsaved.
    if (!std::filesystem::remove(path, error) || error) {
        state.written.reset();
        return std::unexpected(path_error_text(path, (error ? error : std::make_error_code(std::errc::no_such_file_or_directory)).message()));
    }
    if (auto name = backup_name_of(path)) (void)io::release_recovery_lock(state.store, *name);
    return session;
}

std::expected<void, io::IoError> delete_backups(const AutosaveState& state,
                                                const std::vector<std::filesystem::path>& entries) {
    std::optional<io::IoError> first;
    auto keep = [&first](io::IoError error) {
        // Keeps the first error only, and the loop goes on to the remaining files. A file that no
        // longer exists is not an error, since the aim is reached.
        if (!first && error.code != std::errc::no_such_file_or_directory) first = std::move(error);
    };
    for (const std::filesystem::path& path : entries) {
        auto lock = lock_backup(state, path);
        if (!lock) {
            // Another instance took this backup after the list was made: it
            // is theirs now, not ours to delete or to complain about.
            if (!io::is_would_block(lock.error())) keep(lock.error());
            continue;
        }
        std::error_code error;
        std::filesystem::remove(path, error);
        if (error) {
            keep(io::system_io_error(error));
            continue;
        }
        if (auto name = backup_name_of(path)) (void)io::release_recovery_lock(state.store, *name);
    }
    if (first) return std::unexpected(*first);
    return {};
}

// A drawing with no saved state recorded is never clean, even when it is blank.
bool is_clean(const EditorState& editor) { return editor.saved && *editor.saved == core::drawing_state(editor.session); }

void start_recovery(App& app, const io::RecoveryStore& store) {
    // The own name is claimed before listing, because the listing uses this state's folder and
    // path to leave out the own file.
    AutosaveState state = new_recovery_name(store);
    std::vector<io::RecoveryEntry> offered = list_offerable_backups(state);
    if (!offered.empty()) {
        // The recovery dialog takes the most recent backup from the end.
        std::stable_sort(offered.begin(), offered.end(),
                         [](const io::RecoveryEntry& a, const io::RecoveryEntry& b) { return a.modified < b.modified; });
        dialog::RecoverWork offer;
        for (io::RecoveryEntry& entry : offered) offer.backups.push_back(std::move(entry.path));
        if (app.shown_dialog && std::holds_alternative<dialog::Working>(*app.shown_dialog)) {
            // The drawing given at start opens first; a backup recovered
            // meanwhile would be replaced by it.
            put_waiting(app, std::move(offer));
        } else {
            // The shown dialog is moved to the waiting ones before the offer takes its place; the
            // other way round it would be lost.
            if (app.shown_dialog) put_waiting(app, std::move(*app.shown_dialog));  // a waiting error is kept too
            app.shown_dialog = std::move(offer);
        }
    }
    app.autosave = std::move(state);
}

}  // namespace quillmere::app
