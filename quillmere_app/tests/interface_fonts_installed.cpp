// The interface tests measure and draw text in the interface fonts, which the
// program loads from Debian's fonts-dejavu-core: without them every test of
// this program is skipped, saying so, rather than failing on the fallback
// font's sizes.
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class InterfaceFontsInstalled : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* path : {QUILLMERE_UI_FONT, QUILLMERE_MONO_FONT}) {
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(path, ignored))
                GTEST_SKIP() << path << " is not installed (Debian package fonts-dejavu-core)";
        }
    }
};

const ::testing::Environment* const interface_fonts_installed =
    ::testing::AddGlobalTestEnvironment(new InterfaceFontsInstalled);

}  // namespace
