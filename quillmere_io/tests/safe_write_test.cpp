#include "quillmere_io/safe_write.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillmere::io {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quillmere-safe-write-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(SafeWrite, ReplacesTheTargetWhole) {
    const fs::path target = folder_ / "drawing.quillmere";
    put(target, "old");
    ASSERT_TRUE(write_file_safely(target, "new text"));
    EXPECT_EQ(contents(target), "new text");
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"drawing.quillmere"});
    ASSERT_TRUE(write_file_safely(folder_ / "fresh", ""));
    EXPECT_EQ(contents(folder_ / "fresh"), "");
}

TEST_F(SafeWrite, TemporaryNames) {
    EXPECT_EQ(temporary_file_name(10, 0), ".quillmere-0000000a-0.tmp");
    EXPECT_EQ(temporary_file_name(0xDEADBEEF, 12), ".quillmere-deadbeef-12.tmp");
    // A taken name moves the counter on.
    const fs::path target = folder_ / "a.txt";
    for (std::uint64_t n = 0; n < 3; ++n) {
        const std::uint32_t seed = temporary_seed();
        put(folder_ / temporary_file_name(seed, 0), "taken");
        auto pending = write_temporary_file(target, "x");
        ASSERT_TRUE(pending.has_value());
        const std::string name = pending->temporary().filename().string();
        EXPECT_TRUE(name.starts_with(".quillmere-") && name.ends_with(".tmp")) << name;
        EXPECT_EQ(contents(pending->temporary()), "x");
        fs::remove(folder_ / temporary_file_name(seed, 0));
    }
}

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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto written = write_file_safely(target, std::string(100'000, 'x'));
        ::_exit(!written && written.error().code == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(target), "the old drawing");
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"drawing.quillmere"});
}

TEST_F(SafeWrite, ALinkKeepsBeingALink) {
    const fs::path real = folder_ / "real.quillmere";
    const fs::path link = folder_ / "link.quillmere";
    put(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_safely(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(SafeWrite, SweepsStaleTemporaryFilesOnly) {
    const auto now = fs::file_time_type::clock::now();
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
        put(folder_ / f.name, "");
        fs::last_write_time(folder_ / f.name, f.written);
    }
    ASSERT_TRUE(write_file_safely(folder_ / "saved", "x"));
    for (const auto& f : files) EXPECT_EQ(fs::exists(folder_ / f.name), f.stays) << f.name;
}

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
