#include "quillmere_app/shell/failure.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/shell/gtk_thread.hpp"
#include "quillmere_app/shell/language.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include <format>
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::ShellText;
using text::ShellTextKind;

// The failure position of this thread; only the interface thread's is read.
thread_local std::optional<std::string> t_failure_position;
// Set on the thread that runs program_main: what a failure there reports.
thread_local std::shared_ptr<std::atomic<bool>> t_started;
// The same flag, for a failure on another thread that ends the process.
std::shared_ptr<std::atomic<bool>> g_started;

// Memory set aside when the hook is installed and given back when an
// allocation fails, so that the report itself still finds some.
constexpr std::size_t memory_reserve_bytes = 4u << 20;
std::atomic<void*> g_memory_reserve{nullptr};
thread_local bool t_out_of_memory = false;
constexpr std::string_view out_of_memory_text = "out of memory";


std::string unrecognized(std::string_view argument) {
    return std::format("quillmere: unrecognized argument '{}'\nTry 'quillmere --help' for more information.\n",
                       argument);
}

void write_ignoring_errors(std::FILE* stream, std::string_view text) {
    if (text.empty()) return;
    (void)std::fwrite(text.data(), 1, text.size(), stream);
    (void)std::fflush(stream);
}

// The last words when even they would find no memory.
[[noreturn]] void end_without_report(std::string_view text) {
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    std::_Exit(1);
}

// An allocation found no memory. The interface thread ends in the failure
// report and a worker as its failures do; any other thread gets the usual
// std::bad_alloc for its own catch, or for the terminate handler.
void out_of_memory() {
    if (t_out_of_memory) end_without_report("Quillmere stopped: out of memory\n");
    if (!t_started && !on_worker_thread()) throw std::bad_alloc();
    t_out_of_memory = true;
    if (t_started) std::free(g_memory_reserve.exchange(nullptr));
    text::fail(out_of_memory_text);
}

// An exception that no thread caught: the failure report and exit code 1,
// where the standard handler aborts without a word to the user.
[[noreturn]] void on_terminate() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) end_without_report("Quillmere stopped\n");
    std::free(g_memory_reserve.exchange(nullptr));
    std::string message;
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            message = out_of_memory_text;
        } catch (const std::exception& caught) {
            message = caught.what();
        } catch (...) {
        }
    }
    const bool started = g_started && g_started->load();
    const FailureMessage report = started ? failure_after_start_message(message, std::nullopt)
                                          : start_failure_message(failure_details(message, std::nullopt));
    if (on_gtk_thread())  // the message box would wait for this very thread
        write_ignoring_errors(stderr, std::format("{}\n{}\n", report.title, report.message));
    else
        show_failure_message(report);
    std::_Exit(1);
}

}  // namespace

std::optional<std::string> take_failure_position() {
    std::optional<std::string> position = std::move(t_failure_position);
    t_failure_position.reset();
    return position;
}

void clear_failure_position() { t_failure_position.reset(); }

void report_failures_on_this_thread(std::shared_ptr<std::atomic<bool>> started) {
    g_started = started;
    t_started = std::move(started);
}

void failure_hook(const std::source_location& where, std::string_view message) {
    t_failure_position = std::format("{}:{}:{}", where.file_name(), where.line(), where.column());
    if (t_started) {
        // The interface thread: the report, then the process ends with code 1.
        const auto position = take_failure_position();
        const FailureMessage report = t_started->load() ? failure_after_start_message(message, position)
                                                         : start_failure_message(failure_details(message, position));
        show_failure_message(report);
        return;
    }
    if (on_worker_thread()) {
        // Only this thread ends; its channel closes and its owner sees a stopped job.
        std::fprintf(stderr, "Quillmere: a background job stopped: %.*s at %s\n", static_cast<int>(message.size()),
                     message.data(), t_failure_position->c_str());
        pthread_exit(nullptr);
    }
}

void install_failure_hook() {
    static std::once_flag once;
    std::call_once(once, [] {
        text::set_failure_hook(&failure_hook);
        g_memory_reserve.store(std::malloc(memory_reserve_bytes));
        std::set_new_handler(&out_of_memory);
        std::set_terminate(&on_terminate);
    });
}

std::string failure_details(std::string_view message, const std::optional<std::string>& position) {
    std::string text = message.empty() ? text::current_text(ShellTextKind::UnknownError) : std::string(message);
    if (!position) return text;
    return text::current_text(ShellText::failure_at(std::move(text), *position));
}

FailureMessage start_failure_message(std::string_view details) {
    return {text::current_text(ShellTextKind::CannotStartTitle), text::current_text(ShellText::start_failed(std::string(details)))};
}

FailureMessage window_failure_message(const WindowError& error, PlatformCode platform) {
    const auto kind = static_cast<std::uint8_t>(error.kind);
    std::string message;
    if (platform == PlatformCode::Windows && kind >= 3 && kind <= 5)
        message = text::current_text(ShellText::window_failed_driver(error.text));
    else if (platform == PlatformCode::Linux && kind >= 1 && kind <= 5)
        message = text::current_text(ShellText::window_failed_display(error.text));
    else
        message = text::current_text(ShellText::window_failed(error.text));
    return {text::current_text(ShellTextKind::CannotStartTitle), std::move(message)};
}

FailureMessage stopped_message(std::string_view details) {
    return {text::current_text(ShellTextKind::StoppedTitle), text::current_text(ShellText::internal_failure(std::string(details)))};
}

FailureMessage failure_after_start_message(std::string_view message, const std::optional<std::string>& position) {
    return stopped_message(failure_details(message, position));
}

void show_failure_message(const FailureMessage& report) {
    write_ignoring_errors(stderr, std::format("{}\n{}\n", report.title, report.message));
    if (std::getenv("QUILLMERE_NO_MESSAGE_BOX")) return;  // headless tests and scripts
    run_on_gtk_thread([&] {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                                   report.title.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", report.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), report.title.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    });
}

WindowOptions window_options(const std::optional<SavedWindow>& saved) {
    WindowOptions options;
    options.title = text::current_text(ShellTextKind::ProductName);
    options.app_id = "quillmere";
    options.icon_side = 256;
    if (saved) {
        options.width = saved->width;
        options.height = saved->height;
        options.maximised = saved->maximised;
    }
    options.min_width = 880;
    options.min_height = 560;
    return options;
}

CommandLine read_command_line(std::span<const std::string> arguments,
                              const std::optional<std::filesystem::path>& working_directory) {
    CommandLine line;
    line.run = true;
    if (arguments.empty()) return line;
    const std::string& argument = arguments.front();
    std::optional<std::filesystem::path> name;
    if (!text::is_valid_utf8(argument)) {
        name = std::filesystem::path(argument);
    } else if (argument == "-h" || argument == "--help") {
        line.run = false;
        line.to_stdout =
            "Usage: quillmere [FILE]\nOpens FILE, an .quillmere drawing, or a blank drawing.\n"
            "  -h, --help     show this help\n  -V, --version  show the version\n";
        return line;
    } else if (argument == "-V" || argument == "--version") {
        line.run = false;
        line.to_stdout = std::format("quillmere {}\n", program_version);
        return line;
    } else if (argument.starts_with("-")) {
        line.run = false;
        line.exit_code = 2;
        line.to_stderr = unrecognized(argument);
        return line;
    } else if (auto rest = file_url_rest(argument)) {
        name = file_url_to_path(*rest);
        if (!name) {
            line.run = false;
            line.exit_code = 2;
            line.to_stderr = unrecognized(argument);
            return line;
        }
    } else {
        name = std::filesystem::path(argument);
    }
    line.start_file = (working_directory && name->is_relative()) ? *working_directory / *name : *name;
    return line;
}

int program_main(int argc, char** argv) {
    std::optional<std::filesystem::path> working_directory;
    {
        std::error_code error;
        auto cwd = std::filesystem::current_path(error);
        if (!error) working_directory = cwd;
    }
    std::vector<std::string> arguments;
    if (argc > 1) arguments.emplace_back(argv[1]);
    CommandLine line = read_command_line(arguments, working_directory);
    write_ignoring_errors(stdout, line.to_stdout);
    write_ignoring_errors(stderr, line.to_stderr);
    if (!line.run) return line.exit_code;

    install_failure_hook();
    clear_failure_position();
    auto started = std::make_shared<std::atomic<bool>>(false);
    // From here an internal failure on this thread is reported by the hook
    // (a failure to start or a stop, as `started` says) and ends with code 1.
    report_failures_on_this_thread(started);

    const auto path = preferences_path();
    Preferences preferences = path ? load_preferences(*path) : default_preferences();
    const text::Language language = choose_language(preferences);
    const WindowOptions options = window_options(preferences.window);

    StartOptions start{std::move(preferences), path, language, line.start_file, started};
    // GTK starts on its own thread while the process is still small: its
    // start spawns a helper (a fork of the whole process) and keeps the X
    // server busy for tens of milliseconds.
    start_gtk_thread();
    auto result = run_gui_host(options, AppCreator([&](const CreationContext& context) {
                                   return create_app(context, std::move(start));
                               }));
    if (result) return *result;
    const FailureMessage report = started->load() ? stopped_message(result.error().text)
                                                  : window_failure_message(result.error(), PlatformCode::Linux);
    show_failure_message(report);
    return 1;
}

}  // namespace quillmere::app
