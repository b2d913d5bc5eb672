#pragma once
// The one thread that owns GTK: it calls gtk_init and runs every GTK call,
// handed to it as a request; the caller waits for the answer.
#include <functional>

namespace quillmere::app {

// Starts the GTK thread without waiting for it, while the process is small
// and before any dialog is asked for.
void start_gtk_thread();
// Runs `work` on the GTK thread and returns when it is done. False (and
// `work` not run) when GTK could not start, e.g. without a display.
bool run_on_gtk_thread(const std::function<void()>& work);
// Hands `work` to the GTK thread and returns at once. False (and `work`
// dropped) when GTK could not start.
bool post_to_gtk_thread(std::function<void()> work);
// Whether this is that thread (which cannot wait for itself).
bool on_gtk_thread();

}  // namespace quillmere::app
