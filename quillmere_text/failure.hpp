#pragma once
// The one stop for a broken internal invariant. Every library reports through
// here; the application installs a hook that records the position (and the
// message, when the caller has one) for its failure report. Without a hook
// they go to standard error.
#include <source_location>
#include <string>
#include <string_view>

namespace quillmere::text {

// Runs on the failing thread; the message may be empty.
using FailureHook = void (*)(const std::source_location& where, std::string_view message);

// Installed once by the program's entry; nullptr restores the default.
void set_failure_hook(FailureHook hook);

// A failure raised where another thread waits on this one's work (a piece
// of parallel work): thrown instead of reported, so that the waiting thread
// raises it again as its own once every piece has stopped.
struct CaughtFailure {
    std::string message;
    std::source_location where;
};

// While one lives on this thread, fail throws CaughtFailure.
class CatchFailures {
public:
    CatchFailures();
    ~CatchFailures();
    CatchFailures(const CatchFailures&) = delete;
    CatchFailures& operator=(const CatchFailures&) = delete;
};
bool catching_failures();

[[noreturn]] void fail(const std::source_location& where = std::source_location::current());
[[noreturn]] void fail(std::string_view message,
                       const std::source_location& where = std::source_location::current());

}  // namespace quillmere::text
