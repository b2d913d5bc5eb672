#pragma once
// The recovery store: per recovery name one backup (name.quillmere) and one
// lock file (name.lock) in the recovery folder. A running instance holds an
// exclusive lock on its name's lock file, so another instance can tell a
// crashed instance's backup (its lock can be taken) from a live one's. The
// folder is 0700 and its files 0600: backups are the user's alone.
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "quillmere_io/safe_write.hpp"

namespace quillmere::io {

struct RecoveryStore {
    std::filesystem::path folder;
};

// The open lock file of a name with its exclusive lock; closing it releases
// the lock and leaves the file.
class RecoveryLock {
public:
    explicit RecoveryLock(int fd) : fd_(fd) {}
    RecoveryLock(RecoveryLock&& other) noexcept;
    RecoveryLock& operator=(RecoveryLock&& other) noexcept;
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;
    ~RecoveryLock();

private:
    int fd_ = -1;
};

struct RecoveryEntry {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

// Letters, digits, "-" and "_", at least one.
bool valid_recovery_name(std::string_view name);

std::expected<std::filesystem::path, IoError> recovery_file_path(const RecoveryStore& store, std::string_view name);
std::expected<std::filesystem::path, IoError> recovery_lock_path(const RecoveryStore& store, std::string_view name);

// Would-block (is_would_block) when another open file holds the lock.
std::expected<RecoveryLock, IoError> lock_recovery_name(const RecoveryStore& store, std::string_view name);
std::expected<PendingReplace, IoError> write_recovery_file(const RecoveryStore& store, std::string_view name,
                                                           std::string_view bytes);
std::expected<void, IoError> save_recovery_file(const RecoveryStore& store, std::string_view name,
                                                std::string_view bytes);
// A backup that is not there counts as discarded.
std::expected<void, IoError> discard_recovery_file(const RecoveryStore& store, std::string_view name);
// Deletes the lock file once no backup of the name is left.
std::expected<void, IoError> release_recovery_lock(const RecoveryStore& store, std::string_view name);
// Lock files older than an hour whose owner is gone and whose backup is gone.
void sweep_stale_recovery_locks(const RecoveryStore& store);
// The backups, sorted by path; a missing folder has none.
std::vector<RecoveryEntry> list_recovery_files(const RecoveryStore& store);

}  // namespace quillmere::io
