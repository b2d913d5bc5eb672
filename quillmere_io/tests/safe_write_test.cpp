/*
 * Exercises safe file replacement against a real file system: what ends up in the target, which
 * permissions, owner and group it has, and which temporary files stay behind. The fixture's tests
 * work in a folder made before the body and deleted after it, and inspect it through the small
 * helpers at the top. Where a test needs a resource limit, another user id or a killed writer, it
 * forks a child for that, so the test process itself stays unchanged, and the parent then checks
 * the files. Steps that need root are skipped for other users. The last test checks plain file
 * names and needs no folder.
 */
#include "quillmere_io/safe_write.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::io {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts an existing file to nothing first. The stream is a temporary that closes at the end of the
// statement, so the text can be read back on the next line.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Names with
// a leading dot are included, which is how a forgotten temporary file would show up.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the permission, set-id and sticky bits and drops the file type. Follows links; a path that
// cannot be examined gives 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A process id that no process has: a child that has ended.
std::uint64_t ended_process() {
    const pid_t child = ::fork();
    // Leaves by _exit so that the child runs no exit handlers and flushes no output buffers copied
    // from the test process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now. Without that it would linger as a zombie, and its id
    // would still name a process.
    return static_cast<std::uint64_t>(child);
}

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test programs that run at the same time
        // out of each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("quillmere-safe-write-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since several tests
        // compare the full list of names.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Runs after a failed ASSERT too, as that only returns from the test body.
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(SafeWrite, ReplacesTheTargetWhole) {
    const fs::path target = folder_ / "drawing.quillmere";
    put(target, "old");
    ASSERT_TRUE(write_file_safely(target, "new text"));
    EXPECT_EQ(contents(target), "new text");
    // The exact list also shows that the temporary file is gone after the save.
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"drawing.quillmere"});
    ASSERT_TRUE(write_file_safely(folder_ / "fresh", ""));
    EXPECT_EQ(contents(folder_ / "fresh"), "");
}

TEST_F(SafeWrite, TemporaryNames) {
    // The process is in decimal, the seed in eight lowercase hex digits with leading zeros (10
    // becomes 0000000a), and the counter in decimal.
    EXPECT_EQ(temporary_file_name(42, 10, 0), ".quillmere-42-0000000a-0.tmp");
    EXPECT_EQ(temporary_file_name(7, 0xDEADBEEF, 12), ".quillmere-7-deadbeef-12.tmp");
    // The names without a process fail for different reasons: one number too few, an empty
    // process, seven hex digits instead of eight, capitals in the seed, a process too large for 64
    // bits, and no leading dot. The one with 12345678 shows that an old name's seed is not taken
    // for a process even when it is all decimal digits.
    const struct {
        const char* name;
        std::optional<std::uint64_t> process;
    } names[] = {
        {".quillmere-42-0000000a-0.tmp", 42},
        {".quillmere-7-deadbeef-12.tmp", 7},
        {".quillmere-deadbeef-12.tmp", std::nullopt},  // an older program's: no process
        {".quillmere-12345678-3.tmp", std::nullopt},
        {".quillmere--deadbeef-1.tmp", std::nullopt},
        {".quillmere-7-deadbee-1.tmp", std::nullopt},
        {".quillmere-7-DEADBEEF-1.tmp", std::nullopt},
        {".quillmere-99999999999999999999-deadbeef-1.tmp", std::nullopt},
        {"quillmere-7-deadbeef-1.tmp", std::nullopt},
    };
    for (const auto& n : names) EXPECT_EQ(temporary_file_process(n.name), n.process) << n.name;
    // A taken name moves the counter on; the name says who wrote it.
    const fs::path target = folder_ / "a.txt";
    const auto self = static_cast<std::uint64_t>(::getpid());
    for (std::uint64_t n = 0; n < 3; ++n) {
        const std::uint32_t seed = temporary_seed();
        // Occupies the name with counter 0 for this seed before the write begins.
        put(folder_ / temporary_file_name(self, seed, 0), "taken");
        auto pending = write_temporary_file(target, "x");
        ASSERT_TRUE(pending.has_value());
        const std::string name = pending->temporary().filename().string();
        EXPECT_EQ(temporary_file_process(name), self) << name;
        EXPECT_EQ(contents(pending->temporary()), "x");
        fs::remove(folder_ / temporary_file_name(self, seed, 0));
    }
}

// The write reports the missing folder instead of creating it, so the test's own folder stays
// empty.
TEST_F(SafeWrite, AMissingFolderFailsAndWritesNothing) {
    auto written = write_file_safely(folder_ / "none" / "a.txt", "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(names_in(folder_).empty());
}

// The file size limit makes the write fail midway, as a full disk does.
TEST_F(SafeWrite, AWriteThatFailsMidwayLeavesTheOldFile) {
    const fs::path target = folder_ / "drawing.quillmere";
    put(target, "the old drawing");
    // The limit is set in a child because it applies to the whole process, and an ordinary user
    // cannot raise a lowered hard limit again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of this signal would kill the child at the limit. Ignored, it lets
        // the write return an error that the code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 100,000 bytes against a limit of 4096, so the data cannot fit whichever way it is split
        // into writes.
        auto written = write_file_safely(target, std::string(100'000, 'x'));
        ::_exit(!written && written.error().code == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that died from a signal also fails here, not just one with the wrong exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(target), "the old drawing");
    // The partly written temporary file has to be removed on the failing path as well.
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"drawing.quillmere"});
}

TEST_F(SafeWrite, ALinkKeepsBeingALink) {
    const fs::path real = folder_ / "real.quillmere";
    const fs::path link = folder_ / "link.quillmere";
    put(real, "old");
    fs::create_symlink(real, link);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the real one old. The write has to replace the file behind the link.
    ASSERT_TRUE(write_file_safely(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(SafeWrite, SweepsStaleTemporaryFilesOnly) {
    const auto now = fs::file_time_type::clock::now();
    // These names carry no process, so age decides. Two hours is stale and 59 minutes is not; a
    // time in the future counts as fresh, and names of another shape stay however old they are.
    const struct {
        const char* name;
        fs::file_time_type written;
        bool stays;
    } files[] = {
        {".quillmere-00000001-0.tmp", now - std::chrono::hours(2), false},
        {".quillmere-00000002-0.tmp", now - std::chrono::minutes(59), true},
        {".quillmere-00000003-0.tmp", now + std::chrono::hours(2), true},
        {"other.tmp", now - std::chrono::hours(2), true},
        {".quillmere-x", now - std::chrono::hours(2), true},
    };
    for (const auto& f : files) {
        // Written before its time is set, because writing would set the time to now again.
        put(folder_ / f.name, "");
        fs::last_write_time(folder_ / f.name, f.written);
    }
    // An ordinary save does the sweeping; nothing else here asks for it.
    ASSERT_TRUE(write_file_safely(folder_ / "saved", "x"));
    for (const auto& f : files) EXPECT_EQ(fs::exists(folder_ / f.name), f.stays) << f.name;
}

TEST_F(SafeWrite, AReplacedFileKeepsItsPermissionsAndPrivateFilesAreTheOwners) {
    // A fixed umask makes the mode of a new file predictable: 0666 without 022 is 0644. It belongs
    // to the whole process, so the old one is put back at the end.
    const mode_t old_umask = ::umask(022);
    const fs::path target = folder_ / "drawing.quillmere";
    // 0664 has a group write bit that the umask of 022 would take from a newly created file, so
    // keeping it takes more than creating the replacement.
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0444}) {
        // Only root may write a file without a write bit (refused otherwise: see below).
        if ((mode & 0200) == 0 && ::geteuid() != 0) continue;
        put(target, "old");
        ::chmod(target.c_str(), mode);
        ASSERT_TRUE(write_file_safely(target, "new"));
        EXPECT_EQ(contents(target), "new");
        EXPECT_EQ(mode_of(target), mode) << std::oct << mode;
        // Each round starts from a new file, and after the last one there is no target, which the
        // new-file check below relies on.
        fs::remove(target);
    }
    // A new file: 0666 under the umask.
    ASSERT_TRUE(write_file_safely(target, "new"));
    EXPECT_EQ(mode_of(target), 0644u);
    // Private files are 0600, new or not.
    ASSERT_TRUE(write_file_safely(target, "private", FileAccess::Private));
    // The target was 0644 a moment ago, so private access overrides the permissions that a
    // replacement would otherwise keep.
    EXPECT_EQ(mode_of(target), 0600u);
    ASSERT_TRUE(write_file_safely(folder_ / "fresh", "private", FileAccess::Private));
    EXPECT_EQ(mode_of(folder_ / "fresh"), 0600u);
    ::umask(old_umask);
}

// Another user's file that we may write: the group we cannot give it gets
// no more than everyone else had.
TEST_F(SafeWrite, AGroupThatCannotBeKeptGetsNoMoreThanOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const fs::path target = folder_ / "shared.quillmere";
    put(target, "old");
    ::chmod(folder_.c_str(), 0777);
    ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
    ::chmod(target.c_str(), 0664);
    // Root keeps the group.
    ASSERT_EQ(::chown(target.c_str(), 0, 4242), 0);
    ASSERT_TRUE(write_file_safely(target, "kept"));
    struct stat info {};
    ::stat(target.c_str(), &info);
    // With the group kept, its write bit can stay too, so the mode is still 0664.
    EXPECT_EQ(info.st_gid, 4242u);
    EXPECT_EQ(info.st_mode & 0777, 0664u);
    // Someone outside that group writes it.
    ::chmod(target.c_str(), 0666);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(write_file_safely(target, "theirs") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::stat(target.c_str(), &info);
    // The writer cannot hand its file to group 4242, so the replacement has the writer's own
    // group.
    EXPECT_EQ(info.st_gid, 65534u);
    // Everyone else could already read and write, so the new group loses nothing.
    EXPECT_EQ(info.st_mode & 0777, 0666u);
    // Their own file, in a group they are not in.
    ASSERT_EQ(::chown(target.c_str(), 65534, 4242), 0);
    ::chmod(target.c_str(), 0664);
    const pid_t second = ::fork();
    if (second == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(write_file_safely(target, "theirs") ? 0 : 1);
    }
    ::waitpid(second, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::stat(target.c_str(), &info);
    // The group had 6 and others had 4. With group 4242 lost, the group is cut to the others' 4,
    // so 0664 becomes 0644.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Root gives a replaced file back to its owner and group, with its bits.
TEST_F(SafeWrite, RootKeepsTheOwnerOfAReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act for another user";
    const fs::path target = folder_ / "theirs.quillmere";
    put(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 65534, 4242), 0);
    ::chmod(target.c_str(), 0640);
    // The writer is root, so a plain new file would belong to root. The owner, group and mode
    // checked below must be carried over from the old file.
    ASSERT_TRUE(write_file_safely(target, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 4242u);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file its writer may not write (0444, or another's without a write bit
// for them) is refused as a write to it would be, though the folder lets
// them replace it; it stays as it was, and a new name in the folder is
// still written. Run as another user where we are root, who may write it.
TEST_F(SafeWrite, AFileTheWriterMayNotWriteIsRefused) {
    ::chmod(folder_.c_str(), 0777);
    const fs::path read_only = folder_ / "read-only.quillmere";
    const fs::path others = folder_ / "others.quillmere";
    put(read_only, "old");
    put(others, "old");
    const bool root = ::geteuid() == 0;
    if (root) {
        // The child will run as 65534: it owns the first file, which is read-only, and is a mere
        // other to the second, whose 0664 lets others read but not write.
        ASSERT_EQ(::chown(read_only.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(others.c_str(), 0, 0), 0);
    }
    ::chmod(read_only.c_str(), 0444);
    ::chmod(others.c_str(), 0664);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each failing step has its own exit status, since an EXPECT that failed in the child
        // would not reach the parent's results.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        const auto refused = write_file_safely(read_only, "new");
        if (refused || refused.error().code != std::errc::permission_denied) ::_exit(11);
        if (refused.error().message != "Permission denied") ::_exit(12);
        // Tried only when started as root; otherwise this file belongs to the test's own user, who
        // may write it.
        if (root && write_file_safely(others, "new")) ::_exit(13);
        if (!write_file_safely(folder_ / "saved as.quillmere", "new")) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11 not refused, 12 its text, 13 another's file, 14 a new name";
    EXPECT_EQ(contents(read_only), "old");
    EXPECT_EQ(mode_of(read_only), 0444u);
    EXPECT_EQ(contents(others), "old");
    EXPECT_EQ(contents(folder_ / "saved as.quillmere"), "new");
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"others.quillmere", "read-only.quillmere", "saved as.quillmere"}))
        << "no temporary file is left";
}

TEST_F(SafeWrite, LeftoversOfEndedWritersGoAtOnce) {
    const auto self = static_cast<std::uint64_t>(::getpid());
    const std::uint64_t ended = ended_process();
    const fs::path gone = folder_ / temporary_file_name(ended, 1, 0);
    const fs::path running = folder_ / temporary_file_name(self, 1, 0);
    const fs::path elsewhere = folder_ / temporary_file_name(ended, 2, 0);  // a writer that still holds its lock
    // All three are new, so age cannot be what tells them apart.
    for (const fs::path& path : {gone, running, elsewhere}) put(path, "left");
    const int held = ::open(elsewhere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock belongs to this open of the file, so it conflicts with a lock taken through another
    // open, even in the same process. LOCK_NB makes the call fail instead of wait.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    remove_stale_temporary_files(folder_);
    // The file goes when its process has ended and its lock is free. A running process or a held
    // lock is enough to keep it.
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(elsewhere));
    ::close(held);

    // A writer killed in the middle of a save: the next save sweeps its file.
    const fs::path target = folder_ / "drawing.quillmere";
    put(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The result is still in scope when SIGKILL arrives. No destructor runs then, so the
        // half-done file stays on disk.
        auto pending = write_temporary_file(target, "half");
        ::kill(::getpid(), SIGKILL);
        ::_exit(pending ? 0 : 1);
    }
    ::waitpid(child, nullptr, 0);
    // Counts by the child's process id, so the files left from the first half of the test do not
    // matter.
    const auto left_by_child = [&] {
        const auto names = names_in(folder_);
        return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return temporary_file_process(name) == std::optional<std::uint64_t>(static_cast<std::uint64_t>(child));
        });
    };
    // Shows that there is something to sweep. The child has been waited for, so its id no longer
    // names a process at the next save.
    ASSERT_EQ(left_by_child(), 1);
    ASSERT_TRUE(write_file_safely(target, "new"));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(left_by_child(), 0);
}

// The last part of the path decides, in any letter case, and dots and spaces at its end are
// ignored. The extension must come last and have a name before it, so a bare .quillmere does not
// pass.
TEST(CheckFileName, ProjectExtensionInAnyCase) {
    EXPECT_TRUE(check_file_name("a/b.quillmere"));
    EXPECT_TRUE(check_file_name("B.QuillMere"));
    EXPECT_TRUE(check_file_name("b.quillmere. . "));
    EXPECT_FALSE(check_file_name("b.quillmere.txt"));
    EXPECT_FALSE(check_file_name(".quillmere"));
    EXPECT_FALSE(check_file_name("quillmere"));
    EXPECT_FALSE(check_file_name("folder/"));
}

}  // namespace
}  // namespace quillmere::io
