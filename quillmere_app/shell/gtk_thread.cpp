#include "quillmere_app/shell/gtk_thread.hpp"

#include <gtk/gtk.h>

#include <clocale>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "quillmere_app/shell/job_thread.hpp"

namespace quillmere::app {
namespace {

thread_local bool t_gtk_thread = false;

class GtkThread {
public:
    // Returns at once: GTK's start (its display, the accessibility bus) is
    // slow and is waited for only by the first request.
    GtkThread() : available_(started_.get_future().share()) {
        // GTK's own texts follow the user's language; the locale is set
        // here, before the thread starts, not by GTK beside other threads
        // already at work. Numbers keep the point the program's own
        // formatting and reading expect.
        std::setlocale(LC_ALL, "");
        std::setlocale(LC_NUMERIC, "C");
        std::thread thread([this] { run(); });
        name_thread(thread, "quillmere-gtk");
        thread.detach();
    }

    bool post(std::function<void()> work) {
        if (!available_.get()) return false;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_one();
        return true;
    }

    bool call(const std::function<void()>& work) {
        if (!available_.get()) return false;
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back([&] {
                work();
                done.set_value();
            });
        }
        wake_.notify_one();
        finished.wait();
        return true;
    }

private:
    void run() {
        t_gtk_thread = true;
        gtk_disable_setlocale();
        const bool ok = gtk_init_check(nullptr, nullptr);
        started_.set_value(ok);
        if (!ok) return;
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // Keeps GTK's own events moving while nothing is asked.
                while (queue_.empty()) {
                    lock.unlock();
                    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
                    lock.lock();
                    wake_.wait_for(lock, std::chrono::milliseconds(50));
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        }
    }

    std::promise<bool> started_;
    std::shared_future<bool> available_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace

bool on_gtk_thread() { return t_gtk_thread; }

GtkThread& gtk_thread() {
    // Started on first use and never destroyed: its detached thread waits on
    // its queue until the process ends, so the queue must outlive the exit.
    static GtkThread& thread = *new GtkThread;
    return thread;
}

void start_gtk_thread() { gtk_thread(); }

bool run_on_gtk_thread(const std::function<void()>& work) { return gtk_thread().call(work); }

bool post_to_gtk_thread(std::function<void()> work) { return gtk_thread().post(std::move(work)); }

}  // namespace quillmere::app
