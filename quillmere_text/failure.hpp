#pragma once
// The one stop for a broken internal invariant. Every library reports through
// here; the application installs a hook that records the position for its
// failure report. Without a hook the position goes to standard error.
#include <source_location>

namespace quillmere::text {

using FailureHook = void (*)(const std::source_location& where);

// Installed once by the program's entry; nullptr restores the default.
void set_failure_hook(FailureHook hook);

[[noreturn]] void fail(const std::source_location& where = std::source_location::current());

}  // namespace quillmere::text
