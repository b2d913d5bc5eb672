#pragma once
// Ends the UI thread's wait for events early, from any thread: a worker that
// sent its result or closed its channel calls wake_ui so that the result is
// taken at once rather than at the next deadline. The window host installs
// the waker while its loop runs; without one, waking does nothing.
namespace quillmere::app::ui {

using Waker = void (*)();

void set_waker(Waker waker);
void wake_ui();

}  // namespace quillmere::app::ui
