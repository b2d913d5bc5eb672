#include "quillmere_io/safe_write.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <thread>
#include <utility>

#include "quillmere_io/tokeniser.hpp"
#include "quillmere_text/letter_case.hpp"

namespace quillmere::io {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view temporary_prefix = ".quillmere-";
constexpr std::string_view temporary_suffix = ".tmp";
constexpr auto stale_age = std::chrono::seconds(3600);
// Enough for any folder; a bound so that a folder full of taken names cannot hang a save.
constexpr std::uint64_t max_temporary_names = 1'000'000;

// The waits before the second to the eighth rename attempt.
constexpr std::array<int, 7> rename_waits_ms{10, 20, 40, 80, 100, 100, 100};

fs::path resolve_target(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::is_symlink(status)) return target;
    fs::path resolved = fs::canonical(target, ec);
    return ec ? target : resolved;
}

bool write_all(int fd, std::string_view bytes, IoError& error) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno_io_error(errno);
            return false;
        }
        if (written == 0) {
            error = write_zero_error();
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Flushes the folder so that a finished rename survives a crash; a folder
// that cannot be opened or flushed changes nothing about the rename.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renames on Linux fail for a moment when the target is busy; access errors
// are lasting here and are not retried.
bool transient_rename_error(int error_number) { return error_number == EBUSY || error_number == ETXTBSY; }

// The target's permission bits; its owner and group too where we may give
// them (the owner only with the privilege to), and where the group cannot be
// given, the group we give gets no more than everyone else has.
void keep_access(int fd, const struct stat& target) {
    mode_t mode = target.st_mode & 0777;
    struct stat own {};
    if (::fstat(fd, &own) == 0) {
        if (own.st_uid != target.st_uid) (void)::fchown(fd, target.st_uid, static_cast<gid_t>(-1));
        if (own.st_gid != target.st_gid && ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0) {
            const mode_t others = mode & 07;
            mode = (mode & ~mode_t{070}) | (((mode >> 3) & others) << 3);
        }
    }
    (void)::fchmod(fd, mode);
}

// A file we may not write is not replaced either, though its folder would
// let us: the answer is the one a write to it would get.
std::optional<int> replace_refusal(const fs::path& target) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) return error;
    return std::nullopt;
}

// The replaced file's cached pages are dead once the rename is done; handed
// back now, they are the memory the new bytes are written into, where a
// large save would otherwise wait for fresh pages. Its bytes stay on disk.
void release_cached_pages(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool take_lock(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool process_gone(std::uint64_t process) {
    if (process == 0 || process > static_cast<std::uint64_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

// A temporary file whose named process is gone, and whose lock no writer
// holds (one in another process namespace or on another host sharing the
// folder would), is removed while its lock is held.
bool remove_if_writer_gone(const fs::path& path, std::string_view name) {
    const auto process = temporary_file_process(name);
    if (!process || !process_gone(*process)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && take_lock(fd) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool is_temporary_name(std::string_view name) {
    return name.size() >= 11 && name.starts_with(temporary_prefix) && name.ends_with(temporary_suffix) &&
           is_valid_utf8(name);
}

bool is_stale(fs::file_time_type written, fs::file_time_type now) {
    return written <= now && now - written > stale_age;
}

bool ends_in_project_extension(const fs::path& path) {
    std::string name = path.filename().string();
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return text::ascii_equal_ignoring_case(extension, "quillmere");
}

}  // namespace

IoError system_io_error(std::error_code code) { return IoError{code, code.message()}; }

IoError errno_io_error(int error_number) { return system_io_error(std::error_code(error_number, std::generic_category())); }

IoError write_zero_error() {
    return IoError{std::make_error_code(std::errc::io_error), "failed to write whole buffer"};
}

bool is_would_block(const IoError& error) {
    return error.code == std::errc::operation_would_block || error.code == std::errc::resource_unavailable_try_again;
}

PendingReplace::PendingReplace(fs::path temporary, fs::path target, int fd)
    : temporary_(std::move(temporary)), target_(std::move(target)), fd_(fd) {}

PendingReplace::PendingReplace(PendingReplace&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})),
      target_(std::exchange(other.target_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

PendingReplace& PendingReplace::operator=(PendingReplace&& other) noexcept {
    if (this != &other) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        if (fd_ >= 0) ::close(fd_);
        temporary_ = std::exchange(other.temporary_, {});
        target_ = std::exchange(other.target_, {});
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PendingReplace::~PendingReplace() {
    // Unlinked before the lock goes, so that no sweep finds it unlocked.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void PendingReplace::renamed() {
    temporary_.clear();
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::string temporary_file_name(std::uint64_t process, std::uint32_t seed, std::uint64_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(temporary_prefix);
    append_number(name, process);
    name += '-';
    for (int shift = 28; shift >= 0; shift -= 4) name += digits[(seed >> shift) & 0xF];
    name += '-';
    append_number(name, n);
    name += temporary_suffix;
    return name;
}

std::optional<std::uint64_t> temporary_file_process(std::string_view name) {
    if (!is_temporary_name(name)) return std::nullopt;
    std::string_view rest = name.substr(temporary_prefix.size(), name.size() - temporary_prefix.size() - temporary_suffix.size());
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto is_hex = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); };
    // process "-" eight hexadecimal digits "-" counter
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 19) return std::nullopt;
    const std::string_view process = rest.substr(0, dash);
    const std::string_view tail = rest.substr(dash + 1);
    if (!std::all_of(process.begin(), process.end(), is_digit) || tail.size() < 10 || tail[8] != '-' ||
        !std::all_of(tail.begin(), tail.begin() + 8, is_hex) || !std::all_of(tail.begin() + 9, tail.end(), is_digit))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : process) {
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::uint32_t temporary_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    const std::uint32_t clock = nanoseconds < 0 ? 0 : static_cast<std::uint32_t>(nanoseconds);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const std::uint32_t turned = (pid << 16) | (pid >> 16);
    return clock ^ turned;
}

fs::path folder_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::expected<PendingReplace, IoError> write_temporary_file(const fs::path& target, std::string_view bytes,
                                                            FileAccess access) {
    const fs::path resolved = resolve_target(target);
    const fs::path folder = folder_of(resolved);
    struct stat target_info {};
    const bool replacing = ::stat(resolved.c_str(), &target_info) == 0 && S_ISREG(target_info.st_mode);
    if (replacing) {
        if (const auto refused = replace_refusal(resolved)) return std::unexpected(errno_io_error(*refused));
    }
    // Narrow first: the replaced file's bits are given before any byte is written.
    const mode_t create_mode = access == FileAccess::Private || replacing ? 0600 : 0666;
    const auto process = static_cast<std::uint64_t>(::getpid());
    const std::uint32_t seed = temporary_seed();
    for (std::uint64_t n = 0;; ++n) {
        fs::path temporary = folder / temporary_file_name(process, seed, n);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST && n + 1 < max_temporary_names) continue;
            return std::unexpected(errno_io_error(error));
        }
        (void)take_lock(fd);
        // From here on the file is deleted on every way out but success.
        PendingReplace pending(std::move(temporary), resolved, fd);
        if (access == FileAccess::Usual && replacing) keep_access(fd, target_info);
        if (replacing) release_cached_pages(resolved);
        IoError error;
        if (!write_all(fd, bytes, error)) return std::unexpected(std::move(error));
        if (::fsync(fd) != 0) return std::unexpected(errno_io_error(errno));
        return pending;
    }
}

std::expected<void, IoError> replace_with_temporary_file(PendingReplace pending) {
    int error = 0;
    for (std::size_t attempt = 0; attempt <= rename_waits_ms.size(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rename_waits_ms[attempt - 1]));
        if (::rename(pending.temporary().c_str(), pending.target().c_str()) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (!transient_rename_error(error)) break;
    }
    if (error != 0) return std::unexpected(errno_io_error(error));
    pending.renamed();
    sync_folder(folder_of(pending.target()));
    return {};
}

std::expected<void, IoError> replace_once(PendingReplace pending) {
    if (::rename(pending.temporary().c_str(), pending.target().c_str()) != 0) {
        return std::unexpected(errno_io_error(errno));
    }
    pending.renamed();
    sync_folder(folder_of(pending.target()));
    return {};
}

std::expected<void, IoError> write_file_safely(const fs::path& target, std::string_view bytes, FileAccess access) {
    auto pending = write_temporary_file(target, bytes, access);
    if (!pending) return std::unexpected(pending.error());
    const fs::path folder = folder_of(pending->target());
    if (auto replaced = replace_with_temporary_file(std::move(*pending)); !replaced) {
        return std::unexpected(replaced.error());
    }
    remove_stale_temporary_files(folder);
    return {};
}

void remove_stale_temporary_files(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec) return;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        if (ec) return;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (!is_temporary_name(name) || remove_if_writer_gone(path, name)) continue;
        std::error_code time_error;
        const fs::file_time_type written = fs::last_write_time(path, time_error);
        if (time_error || !is_stale(written, now)) continue;
        ::unlink(path.c_str());
    }
}

std::expected<void, IoError> create_private_folders(const fs::path& folder) {
    if (folder.empty()) return {};
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return {};
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_private_folders(parent); !made) return made;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno_io_error(errno));
    return {};
}

bool check_file_name(const fs::path& path) {
    if (path.filename().empty()) return false;
    if (ends_in_project_extension(path)) return true;
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return !ec && !resolved.filename().empty() && ends_in_project_extension(resolved);
}

}  // namespace quillmere::io
