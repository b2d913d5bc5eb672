/*
 * Turns a recovery name into paths inside the store's folder and locks, writes, drops and lists
 * the files there. Names are checked before a path is built from them, and the folder is made or
 * narrowed before a lock or backup is created in it. Backups go through a temporary file and a
 * rename, while locks are flock locks tied to an open descriptor. No state is kept here between
 * calls beyond the files themselves and the RecoveryLock that a caller holds.
 */
#include "quillmere_io/recovery.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {
namespace {

namespace fs = std::filesystem;

constexpr auto stale_age = std::chrono::seconds(3600);

IoError name_error() {
    return IoError{std::make_error_code(std::errc::invalid_argument),
                   "recovery names use letters, digits, `-` and `_`"};
}

// The folder holds copies of drawings however private they were: only its
// owner may look in, also when an older version made it open to others.
std::expected<void, IoError> create_folder(const RecoveryStore& store) {
    if (auto made = create_private_folders(store.folder); !made) return made;
    // Only a folder owned by the effective user is narrowed: 0755 has the bits 055 for others, so
    // it becomes 0700. A failed stat or chmod does not stop the caller.
    struct stat info {};
    if (::stat(store.folder.c_str(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        (void)::chmod(store.folder.c_str(), info.st_mode & 0700);
    return {};
}

std::expected<fs::path, IoError> path_with(const RecoveryStore& store, std::string_view name,
                                           std::string_view extension) {
    if (!valid_recovery_name(name)) return std::unexpected(name_error());
    std::string file(name);
    file += extension;
    return store.folder / file;
}

// A missing file counts as success, so removing twice is harmless.
std::expected<void, IoError> remove_if_there(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno_io_error(errno));
    return {};
}

}  // namespace

// The source is left with -1, so the descriptor is closed by one owner only.
RecoveryLock::RecoveryLock(RecoveryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RecoveryLock& RecoveryLock::operator=(RecoveryLock&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

RecoveryLock::~RecoveryLock() {
    if (fd_ >= 0) ::close(fd_);
}

// With no dot or slash allowed, name plus extension is always a single file directly in the
// folder; "../x" is refused.
bool valid_recovery_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::expected<fs::path, IoError> recovery_file_path(const RecoveryStore& store, std::string_view name) {
    return path_with(store, name, ".quillmere");
}

std::expected<fs::path, IoError> recovery_lock_path(const RecoveryStore& store, std::string_view name) {
    return path_with(store, name, ".lock");
}

std::expected<RecoveryLock, IoError> lock_recovery_name(const RecoveryStore& store, std::string_view name) {
    auto path = recovery_lock_path(store, name);
    if (!path) return std::unexpected(path.error());
    if (auto made = create_folder(store); !made) return std::unexpected(made.error());
    // Close-on-exec matters because a flock belongs to the open file: a program started from here
    // would otherwise inherit it and keep the lock alive.
    const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno_io_error(errno));
    // Owns the descriptor before locking is tried, so a failed flock closes it on return.
    RecoveryLock lock(fd);
    int result = 0;
    do {
        // Never waits for a holder; only an interrupted call is repeated.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::unexpected(errno_io_error(errno));
    return lock;
}

// The old backup stays in place until the returned PendingReplace is renamed; dropping it instead
// deletes the new bytes.
std::expected<PendingReplace, IoError> write_recovery_file(const RecoveryStore& store, std::string_view name,
                                                           std::string_view bytes) {
    auto path = recovery_file_path(store, name);
    if (!path) return std::unexpected(path.error());
    if (auto made = create_folder(store); !made) return std::unexpected(made.error());
    return write_temporary_file(*path, bytes, FileAccess::Private);
}

std::expected<void, IoError> save_recovery_file(const RecoveryStore& store, std::string_view name,
                                                std::string_view bytes) {
    auto pending = write_recovery_file(store, name, bytes);
    if (!pending) return std::unexpected(pending.error());
    // A single rename attempt, so a busy target fails the save at once instead of sleeping between
    // retries.
    if (auto replaced = replace_once(std::move(*pending)); !replaced) return std::unexpected(replaced.error());
    remove_stale_temporary_files(store.folder);
    return {};
}

std::expected<void, IoError> discard_recovery_file(const RecoveryStore& store, std::string_view name) {
    auto path = recovery_file_path(store, name);
    if (!path) return std::unexpected(path.error());
    return remove_if_there(*path);
}

std::expected<void, IoError> release_recovery_lock(const RecoveryStore& store, std::string_view name) {
    auto backup = recovery_file_path(store, name);
    if (!backup) return std::unexpected(backup.error());
    struct stat info{};
    // The lock file stays beside its backup.
    if (::stat(backup->c_str(), &info) == 0) return {};
    // Dereferenced unchecked because the same name has already passed the check above.
    return remove_if_there(*recovery_lock_path(store, name));
}

void sweep_stale_recovery_locks(const RecoveryStore& store) {
    std::error_code ec;
    fs::directory_iterator entries(store.folder, ec);
    if (ec) return;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        if (ec) return;
        const fs::path& path = it->path();
        const std::string stem = path.stem().string();
        if (path.extension() != ".lock" || stem.empty() || !is_valid_utf8(stem)) continue;
        std::error_code time_error;
        const fs::file_time_type written = fs::last_write_time(path, time_error);
        // A file exactly 3600 seconds old is kept, as is one dated in the future.
        if (time_error || written > now || now - written <= stale_age) continue;
        // Held until the end of this pass, so the file is unlinked under its own lock; a live
        // owner makes this fail and the entry is skipped.
        auto lock = lock_recovery_name(store, stem);
        if (!lock) continue;
        (void)release_recovery_lock(store, stem);
    }
}

std::vector<RecoveryEntry> list_recovery_files(const RecoveryStore& store) {
    std::vector<RecoveryEntry> found;
    std::error_code ec;
    fs::directory_iterator entries(store.folder, ec);
    if (ec) return found;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        // Temporary files end in ".tmp", so a save still under way is not listed.
        if (path.extension() != ".quillmere" || path.stem().empty()) continue;
        std::error_code status_error;
        // Status follows symbolic links, so a link to a regular file counts.
        if (!fs::is_regular_file(fs::status(path, status_error)) || status_error) continue;
        std::error_code time_error;
        const fs::file_time_type modified = fs::last_write_time(path, time_error);
        if (time_error) continue;
        found.push_back({path, modified});
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.path < b.path; });
    return found;
}

}  // namespace quillmere::io
