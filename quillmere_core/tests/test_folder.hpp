#pragma once
// A path of the running test's own under the temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace quillmere::core::fixtures {

// Named after the test and the process, so that tests run side by side (in
// one suite or in other checkouts) never share one.
inline std::filesystem::path test_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "quillmere-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '-');
    return std::filesystem::temp_directory_path() / name;
}

}  // namespace quillmere::core::fixtures
