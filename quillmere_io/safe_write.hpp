#pragma once
// Files written so that a crash or a full disk never leaves a half-written
// file in the target's place: the bytes go whole into a new temporary file in
// the target's folder, are flushed, and the temporary file takes the
// target's name in one rename. A replaced file keeps its permissions and,
// where the writer may give it, its owner; a file that the writer may not
// write is not replaced (its folder's permission is not enough). The
// temporary file's name says which process wrote it: the leftovers of a
// process that is gone are swept at once, any others once they are more than
// an hour old.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillmere::io {

// An input/output error: the system's code and the text to show.
struct IoError {
    std::error_code code;
    std::string message;
    friend bool operator==(const IoError&, const IoError&) = default;
};

IoError system_io_error(std::error_code code);
IoError errno_io_error(int error_number);
// The error of a write that wrote nothing.
IoError write_zero_error();
bool is_would_block(const IoError& error);

// Who may read what is written.
enum class FileAccess : std::uint8_t {
    // A new file is 0666 under the umask; a replaced file keeps its
    // permission bits and, where the system lets us give them, its owner
    // and group.
    Usual,
    // 0600 whatever it replaces: backups, preferences, the user's fonts.
    Private,
};

// A written temporary file and the file it is to replace. Dropping it
// deletes the temporary file, so none outlives a failed write. It keeps the
// file open with a lock on it until then, which tells a sweeping process
// that its writer still runs.
class PendingReplace {
public:
    PendingReplace(std::filesystem::path temporary, std::filesystem::path target, int fd = -1);
    PendingReplace(PendingReplace&& other) noexcept;
    PendingReplace& operator=(PendingReplace&& other) noexcept;
    PendingReplace(const PendingReplace&) = delete;
    PendingReplace& operator=(const PendingReplace&) = delete;
    ~PendingReplace();

    const std::filesystem::path& temporary() const { return temporary_; }
    const std::filesystem::path& target() const { return target_; }
    // After a successful rename the name may already be another writer's.
    void renamed();

private:
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    int fd_ = -1;
};

// ".quillmere-", the writing process's id, "-", the seed as eight lower-case
// hexadecimal digits, "-", n, ".tmp".
std::string temporary_file_name(std::uint64_t process, std::uint32_t seed, std::uint64_t n);
// The process that a temporary file's name names; none for other names.
std::optional<std::uint64_t> temporary_file_process(std::string_view name);
// The low 32 bits of the wall clock in nanoseconds, xor the process id turned by 16 bits.
std::uint32_t temporary_seed();

std::expected<void, IoError> write_file_safely(const std::filesystem::path& target, std::string_view bytes,
                                               FileAccess access = FileAccess::Usual);
std::expected<PendingReplace, IoError> write_temporary_file(const std::filesystem::path& target,
                                                            std::string_view bytes,
                                                            FileAccess access = FileAccess::Usual);
// Renames with retries on transient sharing errors; the temporary file is gone afterwards.
std::expected<void, IoError> replace_with_temporary_file(PendingReplace pending);
// One rename attempt, then the folder flushed; the temporary file is gone afterwards.
std::expected<void, IoError> replace_once(PendingReplace pending);
// Temporary files whose writer has ended go at once; the others once they
// are more than an hour old.
void remove_stale_temporary_files(const std::filesystem::path& folder);
// Creates a folder and its missing parents, each new one 0700.
std::expected<void, IoError> create_private_folders(const std::filesystem::path& folder);
// Whether the path names a project file (extension "quillmere", any case).
bool check_file_name(const std::filesystem::path& path);

// The parent folder, or "." when there is none.
std::filesystem::path folder_of(const std::filesystem::path& path);

}  // namespace quillmere::io
