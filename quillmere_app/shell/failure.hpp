#pragma once
// The program's entry: the command line, the failure hook and the failure
// report (standard error and a native message box, exit code 1).
#include <atomic>
#include <cstdint>
#include <memory>
#include <filesystem>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_app/shell/gui_host.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"

namespace quillmere::app {

inline constexpr std::string_view program_version = "0.1.24";

struct FailureMessage {
    std::string title;
    std::string message;
    friend bool operator==(const FailureMessage&, const FailureMessage&) = default;
};

// Which platform's advice a window failure gets.
enum class PlatformCode : std::uint8_t { Windows, Linux };

// This thread's slot: the position of its last failure, taken (emptied).
std::optional<std::string> take_failure_position();
void clear_failure_position();

// Makes this thread the one whose failures are reported (with a message box
// and exit code 1): a failure to start while `started` is false, a stop after.
void report_failures_on_this_thread(std::shared_ptr<std::atomic<bool>> started);

// Once per process; later calls do nothing. Running out of memory and an
// exception no thread caught end in the failure report too.
void install_failure_hook();
// Records "file:line:column" in this thread's slot; on the interface thread
// it also shows the failure report before the process ends.
void failure_hook(const std::source_location& where, std::string_view message);

// The message of a failure (empty: "unknown error"), with "at" and the position.
std::string failure_details(std::string_view message, const std::optional<std::string>& position);
FailureMessage start_failure_message(std::string_view details);
FailureMessage window_failure_message(const WindowError& error, PlatformCode platform);
FailureMessage stopped_message(std::string_view details);
FailureMessage failure_after_start_message(std::string_view message, const std::optional<std::string>& position);
// "{title}\n{message}\n" on standard error, then a native message box.
void show_failure_message(const FailureMessage& report);

WindowOptions window_options(const std::optional<SavedWindow>& saved);

// What the command line asks for.
struct CommandLine {
    bool run = false;  // open the window
    int exit_code = 0;
    std::optional<std::filesystem::path> start_file;
    std::string to_stdout;
    std::string to_stderr;
};
// Looks at the first argument only; the working directory, when known,
// makes a relative start file absolute.
CommandLine read_command_line(std::span<const std::string> arguments,
                              const std::optional<std::filesystem::path>& working_directory);

int program_main(int argc, char** argv);

}  // namespace quillmere::app
