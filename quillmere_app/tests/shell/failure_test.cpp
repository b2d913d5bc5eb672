/*
 * Checks how a command line becomes a decision to run or to exit, how failure messages are worded
 * by language, platform and phase, and how a window gets its options and size. These tests call
 * functions that return plain values and compare them directly. The death tests at the end work
 * differently: a child process installs the failure hook, registers its thread with a started flag
 * and then fails, and the parent matches exit code 1 and the text on stderr. The interface
 * language outlives a single test, so the fixture that changes it puts English back.
 */
#include "quillmere_app/shell/failure.hpp"

#include <gtest/gtest.h>

#include "quillmere_text/failure.hpp"

#include <cmath>
#include <cstdio>
#include <format>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// One row: the arguments without the program's name, then what must come back. The two output
// fields are prefixes, so an empty one matches any text.
struct LineCase {
    std::vector<std::string> arguments;
    bool run;
    int exit_code;
    std::optional<std::string> start_file;  // as given to the program, before the working directory
    std::string out_start;
    std::string err_start;
};

TEST(CommandLine, EachFormOfTheFirstArgument) {
    const std::string unrecognized = "quillmere: unrecognized argument '";
    // Only the first argument decides, so "extra" changes nothing. A relative name is joined to
    // /work, an absolute one stands alone, and an empty one gives "/work/" because joining an
    // empty path adds just the separator. Options match exactly and by case, while the file scheme
    // and the localhost host match in any case. Escapes are decoded, so "My%20Art" becomes "My
    // Art"; a cut escape (%2) or a decoded byte that is not UTF-8 (%FF) is refused with exit code
    // 2. The same kind of raw bytes in a plain name are kept.
    const std::vector<LineCase> cases = {
        {{}, true, 0, std::nullopt, "", ""},
        {{"a.quillmere", "extra"}, true, 0, "/work/a.quillmere", "", ""},
        {{"/abs/b.quillmere"}, true, 0, "/abs/b.quillmere", "", ""},
        {{""}, true, 0, "/work/", "", ""},
        {{"-h"}, false, 0, std::nullopt, "Usage: quillmere [FILE]\n", ""},
        {{"--help"}, false, 0, std::nullopt, "Usage: quillmere [FILE]\n", ""},
        {{"-V"}, false, 0, std::nullopt, "quillmere 0.1.24\n", ""},
        {{"--version"}, false, 0, std::nullopt, "quillmere 0.1.24\n", ""},
        {{"-H"}, false, 2, std::nullopt, "", unrecognized + "-H'"},
        {{"--HELP"}, false, 2, std::nullopt, "", unrecognized + "--HELP'"},
        {{"-"}, false, 2, std::nullopt, "", unrecognized + "-'"},
        {{"--versions"}, false, 2, std::nullopt, "", unrecognized + "--versions'"},
        {{"FILE:///tmp/My%20Art/a.quillmere"}, true, 0, "/tmp/My Art/a.quillmere", "", ""},
        {{"file://LocalHost/tmp/a"}, true, 0, "/tmp/a", "", ""},
        {{"file://server/share/a"}, false, 2, std::nullopt, "", unrecognized + "file://server/share/a'"},
        {{"file://"}, false, 2, std::nullopt, "", unrecognized + "file://'"},
        {{"file:///tmp/a%2"}, false, 2, std::nullopt, "", unrecognized + "file:///tmp/a%2'"},
        {{"file:///%FF"}, false, 2, std::nullopt, "", unrecognized + "file:///%FF'"},
        // A decoded NUL or control byte must not cut or change the path.
        {{"file:///tmp/a%00.quillmere"}, false, 2, std::nullopt, "", unrecognized},
        {{"file:///tmp/a%0Ab"}, false, 2, std::nullopt, "", unrecognized},
        {{"\xFF\xFE-x"}, true, 0, "/work/\xFF\xFE-x", "", ""},
    };
    for (const LineCase& c : cases) {
        // Names the row in a failure report. Calling front() on an empty vector is undefined, so
        // the row without arguments needs its own label.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        const CommandLine line = read_command_line(c.arguments, std::filesystem::path("/work"));
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.exit_code, c.exit_code);
        EXPECT_EQ(line.start_file.has_value(), c.start_file.has_value());
        // Both optionals are dereferenced below; if only one holds a file, the line above has
        // already reported it and the loop can go on.
        if (line.start_file && c.start_file) {
            EXPECT_EQ(line.start_file->string(), *c.start_file);
        }
        EXPECT_TRUE(line.to_stdout.starts_with(c.out_start)) << line.to_stdout;
        EXPECT_TRUE(line.to_stderr.starts_with(c.err_start)) << line.to_stderr;
    }
}

TEST(CommandLine, UnrecognizedArgumentQuotesItWhole) {
    const CommandLine line = read_command_line(std::vector<std::string>{"file:///x%2"}, std::nullopt);
    // The table compares beginnings only; this pins the whole text, with the hint on its second
    // line and the final newline.
    EXPECT_EQ(line.to_stderr,
              "quillmere: unrecognized argument 'file:///x%2'\nTry 'quillmere --help' for more information.\n");
}

TEST(CommandLine, WithoutWorkingDirectoryTheNameStaysAsGiven) {
    const CommandLine line = read_command_line(std::vector<std::string>{"a.quillmere"}, std::nullopt);
    // An ASSERT rather than an EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(line.start_file);
    EXPECT_EQ(*line.start_file, std::filesystem::path("a.quillmere"));
}

class FailureTexts : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops while French is set cannot spoil the
    // English texts expected by the next one.
    void TearDown() override { text::set_ui_language(text::Language::English); }
};

TEST_F(FailureTexts, DetailsNameThePositionInTheLanguage) {
    EXPECT_EQ(failure_details("boom", std::string("a.cpp:3:7")), "boom at a.cpp:3:7");
    // With no text the details fall back to a fixed phrase, and with no position the " at " part
    // is left out as well.
    EXPECT_EQ(failure_details("", std::nullopt), "unknown error");
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(failure_details("boom", std::string("a.cpp:3:7")), "boom à a.cpp:3:7");
}

TEST_F(FailureTexts, StartAndStopMessages) {
    // The start message takes details already joined, here "x at f:1:2", whereas
    // failure_after_start_message takes the text and the position apart and joins them itself.
    const FailureMessage start = start_failure_message(failure_details("x", std::string("f:1:2")));
    EXPECT_EQ(start.title, "Quillmere can't start");
    EXPECT_EQ(start.message, "Quillmere could not start.\n\nDetails: x at f:1:2");
    const FailureMessage stop = failure_after_start_message("x", std::nullopt);
    EXPECT_EQ(stop.title, "Quillmere stopped");
    EXPECT_TRUE(stop.message.starts_with("Quillmere stopped because of an internal error.\n")) << stop.message;
    // Checking the end shows that nothing follows the details and that a missing position adds
    // nothing to "x".
    EXPECT_TRUE(stop.message.ends_with("Details: x"));
}

TEST_F(FailureTexts, WindowFailureAdviceByPlatformAndKind) {
    // The same detail "d" in all three, so differences in the messages come from the kind and the
    // platform alone. A refused window mentions DISPLAY on Linux but gets the plain text on
    // Windows, where a failed context mentions Remote Desktop.
    const WindowError creator{WindowErrorKind::CreatorFailed, "d"};
    const WindowError refused{WindowErrorKind::WindowRefused, "d"};
    const WindowError context{WindowErrorKind::ContextFailed, "d"};
    EXPECT_EQ(window_failure_message(creator, PlatformCode::Linux).message,
              "Quillmere could not open its window.\n\nDetails: d");
    EXPECT_TRUE(window_failure_message(refused, PlatformCode::Linux).message.find("DISPLAY") != std::string::npos);
    EXPECT_EQ(window_failure_message(refused, PlatformCode::Windows).message,
              "Quillmere could not open its window.\n\nDetails: d");
    EXPECT_TRUE(window_failure_message(context, PlatformCode::Windows).message.find("Remote Desktop") !=
                std::string::npos);
}

TEST(FailureHook, RecordsThePositionOfThisThread) {
    // Drops a position that an earlier failure on this thread may have left, so the one taken
    // below can only come from this call.
    clear_failure_position();
    const auto where = std::source_location::current();
    failure_hook(where, "x");
    const auto position = take_failure_position();
    ASSERT_TRUE(position);
    // The expected text is built from the captured location, so moving this test within the file
    // does not break it.
    EXPECT_EQ(*position, std::format("{}:{}:{}", where.file_name(), where.line(), where.column()));
    EXPECT_FALSE(take_failure_position());  // taken
}

TEST(WindowOptions, SavedWindowOrDefaults) {
    const WindowOptions plain = window_options(std::nullopt);
    EXPECT_EQ(plain.title, "Quillmere");
    EXPECT_EQ(plain.width, 1240);
    EXPECT_EQ(plain.height, 820);
    EXPECT_EQ(plain.min_width, 880);
    EXPECT_EQ(plain.min_height, 560);
    EXPECT_FALSE(plain.maximised);
    EXPECT_EQ(plain.icon_side, 256u);
    // The saved size and maximised state replace the defaults, such as 1240 for the width; the
    // third value may be absent.
    const WindowOptions saved = window_options(SavedWindow{1000, 700, std::nullopt, true});
    EXPECT_EQ(saved.width, 1000);
    EXPECT_TRUE(saved.maximised);
}

TEST(WindowOptions, ASavedSizeIsFittedToTheScreen) {
    const ui::Size min{880, 560};
    // Each side is limited on its own: 100000 comes down to 1600 and 90000 to 1000.
    EXPECT_EQ(fit_window_size({100000, 90000}, min, ui::Size{1600, 1000}), (ui::Size{1600, 1000}));
    EXPECT_EQ(fit_window_size({100, 100}, min, ui::Size{1600, 1000}), min);
    // NaN compares false with every number, so a plain clamp could let it through; here the width
    // becomes the minimum, 880, and the valid 700 stays. Without a screen size there is no upper
    // limit to apply.
    EXPECT_EQ(fit_window_size({NAN, 700}, min, std::nullopt), (ui::Size{880, 700}));
    // A screen smaller than the minimum still gets the minimum.
    EXPECT_EQ(fit_window_size({1240, 820}, min, ui::Size{800, 500}), min);
}

}  // namespace
}  // namespace quillmere::app

namespace quillmere::app {
namespace {

// Ends the process, so call it only inside EXPECT_EXIT. The flag picks the report: false gives
// "can't start", true gives "stopped".
void fail_on_the_interface_thread(bool started) {
    ::setenv("QUILLMERE_NO_MESSAGE_BOX", "1", 1);
    // Installed before the failure, since the hook records the position that the report shows
    // after "boom at".
    install_failure_hook();
    report_failures_on_this_thread(std::make_shared<std::atomic<bool>>(started));
    text::fail("boom");
}

TEST(FailureReportDeathTest, BeforeTheStartItCannotStart) {
    EXPECT_EXIT(fail_on_the_interface_thread(false), ::testing::ExitedWithCode(1),
                "Quillmere can't start\nQuillmere could not start.\n\nDetails: boom at .*failure_test.cpp:[0-9]+:[0-9]+");
}

void run_out_of_memory() {
    ::setenv("QUILLMERE_NO_MESSAGE_BOX", "1", 1);
    install_failure_hook();
    report_failures_on_this_thread(std::make_shared<std::atomic<bool>>(true));
    // 2 to the power 46 bytes is 64 TiB. The test relies on this request being refused, so that
    // the vector throws std::bad_alloc, which nothing here catches.
    std::vector<char> huge(std::size_t{1} << 46);
    // Reading an element keeps the vector in use, so that an optimiser has no ground to drop the
    // allocation.
    std::printf("%d\n", huge[1 << 20]);
}

// Each ended with SIGABRT and no report before.
TEST(FailureReportDeathTest, RunningOutOfMemoryEndsInTheReport) {
#ifdef QUILLMERE_SANITIZE
    GTEST_SKIP() << "the sanitizers' allocator stops a 64 TiB allocation itself";
#endif
    // The .* has to cross line breaks, because the title and the details are on different lines.
    EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(1), "Quillmere stopped\n.*Details: out of memory");
}

TEST(FailureReportDeathTest, AnExceptionNoThreadCaughtEndsInTheReport) {
    const auto throw_on_a_thread = [] {
        ::setenv("QUILLMERE_NO_MESSAGE_BOX", "1", 1);
        install_failure_hook();
        report_failures_on_this_thread(std::make_shared<std::atomic<bool>>(true));
        // An exception that leaves a thread's function calls std::terminate and never reaches
        // join(), so the report must come from there, although only the outer thread was
        // registered.
        std::thread([] { throw std::runtime_error("lost on a thread"); }).join();
    };
    EXPECT_EXIT(throw_on_a_thread(), ::testing::ExitedWithCode(1), "Quillmere stopped\n.*Details: lost on a thread");
}

TEST(FailureReportDeathTest, AfterTheStartItStoppedAndPromisesRecovery) {
    EXPECT_EXIT(fail_on_the_interface_thread(true), ::testing::ExitedWithCode(1),
                "Quillmere stopped\nQuillmere stopped because of an internal error.\nIf your drawing had unsaved changes");
}

}  // namespace
}  // namespace quillmere::app
