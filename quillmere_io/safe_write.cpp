#include "quillmere_io/safe_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "quillmere_io/text.hpp"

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
    constexpr std::string_view wanted = "quillmere";
    if (extension.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i]) return false;
    }
    return true;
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

PendingReplace::PendingReplace(fs::path temporary, fs::path target)
    : temporary_(std::move(temporary)), target_(std::move(target)) {}

PendingReplace::PendingReplace(PendingReplace&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), target_(std::exchange(other.target_, {})) {}

PendingReplace& PendingReplace::operator=(PendingReplace&& other) noexcept {
    if (this != &other) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_ = std::exchange(other.temporary_, {});
        target_ = std::exchange(other.target_, {});
    }
    return *this;
}

PendingReplace::~PendingReplace() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string temporary_file_name(std::uint32_t seed, std::uint64_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(temporary_prefix);
    for (int shift = 28; shift >= 0; shift -= 4) name += digits[(seed >> shift) & 0xF];
    name += '-';
    append_number(name, n);
    name += temporary_suffix;
    return name;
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

std::expected<PendingReplace, IoError> write_temporary_file(const fs::path& target, std::string_view bytes) {
    const fs::path resolved = resolve_target(target);
    const fs::path folder = folder_of(resolved);
    const std::uint32_t seed = temporary_seed();
    for (std::uint64_t n = 0;; ++n) {
        fs::path temporary = folder / temporary_file_name(seed, n);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST && n + 1 < max_temporary_names) continue;
            return std::unexpected(errno_io_error(error));
        }
        // From here on the file is deleted on every way out but success.
        PendingReplace pending(std::move(temporary), resolved);
        IoError error;
        bool good = write_all(fd, bytes, error);
        if (good && ::fsync(fd) != 0) {
            error = errno_io_error(errno);
            good = false;
        }
        if (::close(fd) != 0 && good) {
            error = errno_io_error(errno);
            good = false;
        }
        if (!good) return std::unexpected(std::move(error));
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

std::expected<void, IoError> write_file_safely(const fs::path& target, std::string_view bytes) {
    auto pending = write_temporary_file(target, bytes);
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
        if (!is_temporary_name(path.filename().string())) continue;
        std::error_code time_error;
        const fs::file_time_type written = fs::last_write_time(path, time_error);
        if (time_error || !is_stale(written, now)) continue;
        ::unlink(path.c_str());
    }
}

bool check_file_name(const fs::path& path) {
    if (path.filename().empty()) return false;
    if (ends_in_project_extension(path)) return true;
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return !ec && !resolved.filename().empty() && ends_in_project_extension(resolved);
}

}  // namespace quillmere::io
