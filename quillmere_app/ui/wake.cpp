#include "quillmere_app/ui/wake.hpp"

#include <atomic>

namespace quillmere::app::ui {
namespace {

// The one hook of the process, like the failure hook: set by the host.
std::atomic<Waker> installed{nullptr};

}  // namespace

void set_waker(Waker waker) { installed.store(waker, std::memory_order_release); }

void wake_ui() {
    if (const Waker waker = installed.load(std::memory_order_acquire)) waker();
}

}  // namespace quillmere::app::ui
