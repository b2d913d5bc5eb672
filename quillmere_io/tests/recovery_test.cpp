/*
 * Runs the recovery store against a real folder under the system's temporary path, with real file
 * locks, permissions and a second process. A name owns two files side by side, its lock file and
 * its backup, and the tests follow them from locking and saving to discarding and releasing.
 * Holding a lock and having a lock file are separate things here: the lock goes with its holder,
 * while the file may stay until it is released or swept.
 */
#include "quillmere_io/recovery.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "quillmere_core/document.hpp"
#include "quillmere_io/project/project.hpp"
#include "project_fixtures.hpp"

namespace quillmere::io {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that can't be opened reads as an empty string, so a missing backup shows up as a
// mismatch.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep runs side by side out of each other's
        // folders. Anything a killed run left under the same name is removed first.
        root_ = fs::temp_directory_path() /
                ("quillmere-recovery-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Named but not created: tests rely on the store making both levels itself, or on nothing
        // being made at all.
        store_.folder = root_ / "Quillmere" / "recovery";
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
    RecoveryStore store_;
};

TEST_F(Recovery, ALockIsHeldUntilClosed) {
    auto first = lock_recovery_name(store_, "session-1");
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_TRUE(fs::is_directory(store_.folder));
    // Asked for by the same process that holds it, so the lock has to belong to the open file and
    // not to the process. POSIX record locks would let this second call through.
    auto second = lock_recovery_name(store_, "session-1");
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(is_would_block(second.error())) << second.error().message;
    EXPECT_TRUE(lock_recovery_name(store_, "session-2").has_value());
    *first = RecoveryLock(-1);
    // The held lock was replaced by one with descriptor -1, which has to close the old descriptor;
    // the name is free again although its file is still there.
    EXPECT_TRUE(lock_recovery_name(store_, "session-1").has_value());
}

// Gives 0 for a path that can't be read, which matches none of the modes expected, so a missing
// file fails the check.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Backups are copies of drawings however private: 0600 files in 0700 folders,
// and a folder an older version left open to others is closed.
TEST_F(Recovery, TheFolderAndItsFilesAreTheOwnersAlone) {
    // Under this mask plain creation would give 0755 folders and 0644 files, so the tighter modes
    // below must come from the store. The mask belongs to the whole process and is put back at the
    // end.
    const mode_t old_umask = ::umask(022);
    auto lock = lock_recovery_name(store_, "session-1");
    ASSERT_TRUE(lock.has_value());
    ASSERT_TRUE(save_recovery_file(store_, "session-1", "quillmere 1\n"));
    EXPECT_EQ(mode_of(store_.folder), 0700u);
    EXPECT_EQ(mode_of(store_.folder.parent_path()), 0700u);
    EXPECT_EQ(mode_of(store_.folder / "session-1.lock"), 0600u);
    EXPECT_EQ(mode_of(store_.folder / "session-1.quillmere"), 0600u);
    ::chmod(store_.folder.c_str(), 0755);
    ::chmod((store_.folder / "session-1.quillmere").c_str(), 0644);
    // The folder and the backup were just opened up to others, and one more save has to close both
    // again.
    ASSERT_TRUE(save_recovery_file(store_, "session-1", "quillmere 1\n"));
    EXPECT_EQ(mode_of(store_.folder), 0700u);
    EXPECT_EQ(mode_of(store_.folder / "session-1.quillmere"), 0600u);
    ::umask(old_umask);
}

// Another process holds the lock while it runs; once it is gone its backup
// can be taken over, read back and discarded.
TEST_F(Recovery, ACrashedInstancesBackupIsOffered) {
    const core::Document drawing = fixtures::document_of(fixtures::parts_of(4, 3, 2, 2));
    // Two pipes, one for each direction: the child reports on the first that its backup is saved,
    // and the parent lets it end through the second.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning would carry it on into the rest of the tests,
    // and its TearDown would delete the folder the parent is still using.
    if (child == 0) {
        auto lock = lock_recovery_name(store_, "session-other");
        const bool saved = lock && save_recovery_file(store_, "session-other", write_project_text(drawing));
        const char byte = saved ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        char wait = 0;
        (void)!::read(finish[0], &wait, 1);
        ::_exit(0);  // ends without releasing anything, as a crash does
    }
    char byte = 0;
    // Blocks until the child has locked and saved, so the attempt below is sure to meet a held
    // lock.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    auto live = lock_recovery_name(store_, "session-other");
    ASSERT_FALSE(live.has_value());
    EXPECT_TRUE(is_would_block(live.error()));

    ASSERT_EQ(::write(finish[1], "x", 1), 1);
    int status = 0;
    // The lock goes when the process does, so the parent has to wait for the end before it tries
    // to take the name over.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);

    const auto backups = list_recovery_files(store_);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].path, store_.folder / "session-other.quillmere");
    // The dead process left its lock file behind, and that alone must not keep the name taken.
    auto taken = lock_recovery_name(store_, "session-other");
    ASSERT_TRUE(taken.has_value()) << taken.error().message;
    auto read = open_project_bytes(contents(backups[0].path));
    ASSERT_TRUE(read.has_value());
    fixtures::expect_same_document(*read, drawing);

    // Releasing keeps the lock file while the backup is there.
    ASSERT_TRUE(release_recovery_lock(store_, "session-other"));
    EXPECT_TRUE(fs::exists(store_.folder / "session-other.lock"));
    ASSERT_TRUE(discard_recovery_file(store_, "session-other"));
    ASSERT_TRUE(release_recovery_lock(store_, "session-other"));
    EXPECT_FALSE(fs::exists(store_.folder / "session-other.lock"));
    EXPECT_FALSE(fs::exists(store_.folder / "session-other.quillmere"));
    // With both files gone, releasing and discarding still succeed, so a clean-up may be repeated.
    EXPECT_TRUE(release_recovery_lock(store_, "session-other"));
    EXPECT_TRUE(discard_recovery_file(store_, "session-other"));
    EXPECT_TRUE(list_recovery_files(store_).empty());
}

TEST_F(Recovery, NamesAreCheckedBeforeTheDiskIsTouched) {
    // Besides the empty name these hold a dot, a slash, a blank and a letter outside ASCII. Dots
    // and slashes could otherwise lead out of the folder or blur the file's ending.
    for (const char* name : {"", "a.b", "a/b", "a b", "caf\xC3\xA9", ".."}) {
        auto lock = lock_recovery_name(store_, name);
        ASSERT_FALSE(lock.has_value()) << name;
        EXPECT_EQ(lock.error().message, "recovery names use letters, digits, `-` and `_`");
        EXPECT_FALSE(save_recovery_file(store_, name, "x").has_value());
        EXPECT_FALSE(discard_recovery_file(store_, name).has_value());
    }
    EXPECT_FALSE(fs::exists(root_));
    // Reading a folder that is not there gives nothing and makes nothing.
    EXPECT_TRUE(list_recovery_files(store_).empty());
    sweep_stale_recovery_locks(store_);
    EXPECT_FALSE(fs::exists(root_));
}

TEST_F(Recovery, ListsBackupsByName) {
    // Saved in reverse, so the order expected below can't come from the order of creation.
    ASSERT_TRUE(save_recovery_file(store_, "b", "B"));
    ASSERT_TRUE(save_recovery_file(store_, "a", "A"));
    // Three entries that must not be listed: a lock file, an ending in capitals, and a folder
    // whose name looks like a backup. They come after the saves, which create the folder.
    put(store_.folder / "a.lock", "");
    put(store_.folder / "c.QUILLMERE", "");
    fs::create_directory(store_.folder / "d.quillmere");
    const auto backups = list_recovery_files(store_);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].path.filename(), "a.quillmere");
    EXPECT_EQ(backups[1].path.filename(), "b.quillmere");
    // A save replaces the backup whole.
    ASSERT_TRUE(save_recovery_file(store_, "a", "A2"));
    EXPECT_EQ(contents(store_.folder / "a.quillmere"), "A2");
}

TEST_F(Recovery, TheSweepRemovesOnlyAbandonedLocks) {
    auto held = lock_recovery_name(store_, "held");
    ASSERT_TRUE(held.has_value());
    // The lock is a temporary and is let go at the end of the statement, which leaves a lock file
    // nobody holds.
    for (const char* name : {"gone", "with-backup"}) ASSERT_TRUE(lock_recovery_name(store_, name).has_value());
    ASSERT_TRUE(save_recovery_file(store_, "with-backup", "x"));
    ASSERT_TRUE(lock_recovery_name(store_, "fresh").has_value());
    // Two hours is past the age at which the sweep acts. Just "gone" is old, unheld and without a
    // backup; the other three each miss one of these conditions and stay.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {"held.lock", "gone.lock", "with-backup.lock"}) fs::last_write_time(store_.folder / name, old);
    sweep_stale_recovery_locks(store_);
    EXPECT_TRUE(fs::exists(store_.folder / "held.lock"));
    EXPECT_FALSE(fs::exists(store_.folder / "gone.lock"));
    EXPECT_TRUE(fs::exists(store_.folder / "with-backup.lock"));
    EXPECT_TRUE(fs::exists(store_.folder / "fresh.lock"));
}

}  // namespace
}  // namespace quillmere::io
