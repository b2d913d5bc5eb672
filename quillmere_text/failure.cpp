/*
 * Ends the program when an invariant breaks, or throws instead while the calling thread holds a
 * CatchFailures. In the first case the hook, if one is set, runs before the text goes to standard
 * error and the process exits with status 1.
 */
#include "quillmere_text/failure.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quillmere::text {
namespace {
std::atomic<FailureHook> g_hook{nullptr};
// A count rather than a flag, so guards can nest: when the inner of two ends, 1 remains and fail
// still throws.
thread_local unsigned t_catching = 0;
}  // namespace

CatchFailures::CatchFailures() { ++t_catching; }
CatchFailures::~CatchFailures() { --t_catching; }
bool catching_failures() { return t_catching > 0; }

void set_failure_hook(FailureHook hook) { g_hook.store(hook, std::memory_order_release); }

void fail(const std::source_location& where) { fail(std::string_view{}, where); }

void fail(std::string_view message, const std::source_location& where) {
    if (t_catching > 0) throw CaughtFailure{std::string(message), where};
    if (FailureHook hook = g_hook.load(std::memory_order_acquire)) hook(where, message);
    if (message.empty()) {
        std::fprintf(stderr, "Quillmere stopped: internal failure at %s:%u\n", where.file_name(),
                     static_cast<unsigned>(where.line()));
    } else {
        // A string_view need not end in a null byte, so its length goes in as the precision.
        std::fprintf(stderr, "Quillmere stopped: %.*s (at %s:%u)\n", static_cast<int>(message.size()),
                     message.data(), where.file_name(), static_cast<unsigned>(where.line()));
    }
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers and need not flush streams, hence the fflush
    // before it.
    std::_Exit(1);
}

}  // namespace quillmere::text
