#pragma once
// The one stop for a broken internal invariant. Every library reports through
// here; the application installs a hook that records the position (and the
// message, when the caller has one) for its failure report. Without a hook
// they go to standard error.
#include <source_location>
#include <string_view>

namespace quillmere::text {

// Runs on the failing thread; the message may be empty.
using FailureHook = void (*)(const std::source_location& where, std::string_view message);

// Installed once by the program's entry; nullptr restores the default.
void set_failure_hook(FailureHook hook);

[[noreturn]] void fail(const std::source_location& where = std::source_location::current());
[[noreturn]] void fail(std::string_view message,
                       const std::source_location& where = std::source_location::current());

}  // namespace quillmere::text
