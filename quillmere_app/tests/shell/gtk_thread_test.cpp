#include "quillmere_app/shell/gtk_thread.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

TEST_F(GtkThreadTest, AnEmptyClipboardHoldsNoImage) {
    DesktopServices services;
    EXPECT_FALSE(services.clipboard_image());
}

}  // namespace
}  // namespace quillmere::app
