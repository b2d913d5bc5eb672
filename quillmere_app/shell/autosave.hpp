#pragma once
// Autosave and recovery. While the drawing has unsaved changes a copy of it
// is written into the recovery folder at most every 10 seconds by one
// "quillmere-autosave" thread. Each instance owns one recovery name and holds
// its lock while it runs; at start the backups that no running instance owns
// are offered. Every invalidation opens a new generation, and only a write of
// the latest generation may rename its file into place: the gate, held from
// the generation check to the end of the rename, makes invalidation a barrier.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_io/recovery.hpp"

namespace quillmere::app {

inline constexpr std::string_view autosave_thread_name = "quillmere-autosave";
inline constexpr double autosave_interval = 10.0;
inline constexpr double autosave_poll = 0.05;

// The latest valid generation, shared with every autosave thread.
struct AutosaveGate {
    std::mutex mutex;
    std::uint64_t latest = 0;
    bool poisoned = false;  // a write failed while holding it
};

// What one autosave thread owns.
struct AutosaveWrite {
    core::Document copy;
    std::filesystem::path folder;
    std::string name;
    std::shared_ptr<io::RecoveryLock> lock;
    std::shared_ptr<AutosaveGate> gate;
    std::uint64_t generation = 0;
};

// Written or not (a newer generation came first), or the error.
using AutosaveResult = std::expected<bool, io::IoError>;

// The thread's answer, read by the UI once `finished` is set.
struct AutosaveSlot {
    std::atomic<bool> finished{false};
    std::optional<AutosaveResult> result;
};

struct AutosaveRunning {
    std::thread thread;
    std::shared_ptr<AutosaveSlot> slot;
    std::uint64_t revision = 0;
    std::uint64_t generation = 0;

    AutosaveRunning() = default;
    AutosaveRunning(AutosaveRunning&&) noexcept = default;
    AutosaveRunning& operator=(AutosaveRunning&& other) noexcept;
    // The UI never waits for a write: a thread still running is let go.
    ~AutosaveRunning();
};

struct PendingCopy {
    core::Document document;
    std::uint64_t revision = 0;
};

struct AutosaveState {
    std::optional<std::uint64_t> written;  // the revision this instance's recovery file holds
    io::RecoveryStore store;
    std::string name;
    std::filesystem::path file_path;
    std::optional<PendingCopy> pending;
    std::optional<std::string> error;
    std::shared_ptr<AutosaveGate> gate = std::make_shared<AutosaveGate>();
    std::shared_ptr<io::RecoveryLock> lock;
    std::uint64_t generation = 0;
    std::optional<AutosaveRunning> running;
    double next_tick = autosave_interval;
};

// "session-{:020}-{}-{}": the time in nanoseconds since 1970, the process, a counter.
std::string recovery_name(std::uint64_t nanoseconds, std::uint64_t process, std::uint64_t counter);
// Claims a fresh name for this instance, with its lock when it can be had.
AutosaveState new_recovery_name(const io::RecoveryStore& store);

// Makes every pending or running write void.
void invalidate_autosave(AutosaveState& state);
// Invalidates, forgets what was written and deletes this instance's file when it holds its lock.
void leave_drawing(AutosaveState& state);

// What a backup is keyed on: raised by every change of the drawing, undo,
// redo and added colours (the session's `revision` follows the selection
// and the floating paste only).
std::uint64_t change_counter(const core::Session& session);

// When the application ends: this instance's name is given up, its lock
// file removed unless a backup of the name is left (then it stays offerable).
void release_instance_name(AutosaveState& state);

// The drawing as it is saved: the drawing's own font even during a trial.
core::Document autosave_copy(const core::Session& session);

// Once per frame; the delay in seconds after which the next frame is wanted.
double autosave_tick(AutosaveState& state, double now, const core::Session& session, bool clean);

std::expected<void, io::IoError> spawn_autosave_thread(AutosaveState& state, core::Document copy,
                                                       std::uint64_t revision);
AutosaveResult run_autosave_thread(AutosaveWrite write);

// The session is ending: the backup of the drawing as it is now is written
// here and now, unless this instance's file holds it already; a write still
// running can no longer replace it.
std::expected<void, io::IoError> write_backup_now(AutosaveState& state, const core::Session& session);

// The earlier backups no running instance holds, in the store's order.
std::vector<io::RecoveryEntry> list_offerable_backups(const AutosaveState& state);
std::expected<io::RecoveryLock, io::IoError> lock_backup(const AutosaveState& state, const std::filesystem::path& path);
// The backup's drawing in a new session (unsaved), or the error text; the
// backup becomes this instance's own recovery file.
std::expected<core::Session, std::string> open_backup(AutosaveState& state, const std::filesystem::path& path);
std::expected<void, io::IoError> delete_backups(const AutosaveState& state, const std::vector<std::filesystem::path>& entries);

}  // namespace quillmere::app
