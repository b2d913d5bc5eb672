#include "quillmere_app/shell/gtk_thread.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "quillmere_app/shell/platform.hpp"

namespace quillmere::app {
namespace {

// Needs an X server (display_tests.sh gives it one); skipped without one.
class GtkThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: GTK cannot start";
    }
};

TEST_F(GtkThreadTest, EveryCallRunsOnTheOneGtkThread) {
    std::thread::id first, second;
    ASSERT_TRUE(run_on_gtk_thread([&] {
        first = std::this_thread::get_id();
        GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                        GTK_RESPONSE_CANCEL, nullptr);
        gtk_widget_destroy(dialog);
    }));
    std::thread other([&] { run_on_gtk_thread([&] { second = std::this_thread::get_id(); }); });
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
}

// GTK shows its own texts in the user's language, but numbers shown and
// typed in the window keep their point: a comma would be read back wrong.
TEST_F(GtkThreadTest, NumbersKeepTheirPointInTheUsersLocale) {
    // display_tests.sh runs these under a locale other than "C".
    ASSERT_TRUE(run_on_gtk_thread([] {}));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(GtkThreadTest, AnEmptyClipboardHoldsNoImage) {
    DesktopServices services;
    EXPECT_FALSE(services.clipboard_image());
}

}  // namespace
}  // namespace quillmere::app
