/*
 * Exercises background jobs from start to end: a worker repeats a step until it yields a result,
 * publishes its progress and sends one message through a channel that the handle polls. The worker
 * and the handle share a stop flag and a packed progress value. A gate holds a worker inside a
 * step, so the tests can order cancelling, polling and finishing without sleeping. The rest covers
 * closed channels, wakes, thread names and a failure inside a job.
 */
#include "quillmere_app/shell/job_thread.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "quillmere_app/shell/failure.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

// A gate the test opens so that a job step waits for it, with no timing.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int steps_started = 0;
    void wait_open() {
        std::unique_lock lock(mutex);
        // Counted under the lock before waiting, so wait_started can return while this step is
        // still held.
        ++steps_started;
        changed.notify_all();
        // The predicate also covers a gate opened before this wait begins, when the notification
        // has already passed.
        changed.wait(lock, [&] { return open; });
    }
    void wait_started(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return steps_started >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        // The gate is never closed again, so later steps pass straight through.
        open = true;
        changed.notify_all();
    }
};

struct Counter {
    std::uint32_t done = 0;
    std::uint32_t total = 3;
    // Null lets the steps run without waiting.
    std::shared_ptr<Gate> gate;
};

// No value means "call me again"; a value ends the job. With the default total of 3, the first two
// calls return nothing and the third returns 42.
auto step = [](Counter& c) -> StepResult<int> {
    if (c.gate) c.gate->wait_open();
    ++c.done;
    if (c.done == c.total) return 42;
    return std::nullopt;
};
auto count = [](const Counter& c) { return Progress{c.done, c.total}; };

// Passes no frame, so no repaint is requested, and yields between polls. It has no time limit: a
// job that never settles hangs the test.
template <class T>
Poll<T> poll_until_settled(WorkHandle<T>& handle) {
    for (;;) {
        auto poll = handle.poll(nullptr);
        if (poll.state != Poll<T>::State::Running) return poll;
        std::this_thread::yield();
    }
}

TEST(Jobs, ExactlyOneMessageThenNothing) {
    auto handle = spawn_job<int>(Counter{}, step, count);
    ASSERT_TRUE(handle);
    auto poll = poll_until_settled(*handle);
    ASSERT_EQ(poll.state, Poll<int>::State::Finished);
    EXPECT_EQ(poll.message, 42);
    // The single message was taken by the poll before, so the handle now reports Stopped and not
    // Finished a second time.
    auto again = handle->poll(nullptr);
    EXPECT_EQ(again.state, Poll<int>::State::Stopped);
    EXPECT_FALSE(again.message);
}

TEST(Jobs, RunningAsksForARepaintIn40Ms) {
    auto gate = std::make_shared<Gate>();
    auto handle = spawn_job<int>(Counter{0, 3, gate}, step, count);
    ASSERT_TRUE(handle);
    // Once the worker is held in its first step, the state must be Running and the progress 0 of
    // 3, however the threads are scheduled.
    gate->wait_started(1);
    ui::Tick frame;
    auto poll = handle->poll(&frame);
    EXPECT_EQ(poll.state, Poll<int>::State::Running);
    EXPECT_EQ(poll.progress, (Progress{0, 3}));
    // In seconds, so 0.040 is 40 ms.
    EXPECT_EQ(frame.output.repaint_after, 0.040);
    gate->release();
    EXPECT_EQ(poll_until_settled(*handle).state, Poll<int>::State::Finished);
}

std::atomic<int> wakes{0};
void count_wake() { ++wakes; }

// The window's loop sleeps until an event: a result, or a channel closed
// without one, wakes it at once.
TEST(Jobs, SendingOrClosingWakesTheInterface) {
    ui::set_waker(count_wake);
    // The count is global and keeps its value when the tests are repeated in one process.
    wakes = 0;
    {
        auto [sender, receiver] = make_channel<int>();
        EXPECT_TRUE(sender.send(7));
        EXPECT_EQ(wakes.load(), 1);
    }
    EXPECT_EQ(wakes.load(), 2) << "the sender dropped";
    // Takes the waker out again, so that later tests do not call it.
    ui::set_waker(nullptr);
    {
        auto [sender, receiver] = make_channel<int>();
        sender.send(1);
    }
    EXPECT_EQ(wakes.load(), 2) << "no waker, nothing to wake";
}

TEST(Jobs, CancelMidStepEndsBeforeTheNextStepAndSendsNothing) {
    auto gate = std::make_shared<Gate>();
    auto shared = std::make_shared<JobShared>();
    auto [sender, receiver] = make_channel<int>();
    // The lambda must be mutable, because a captured sender is const otherwise and could not be
    // moved on into the job.
    std::thread worker([&, sender = std::move(sender)]() mutable {
        run_job_body<Counter, int>(std::move(sender), Counter{0, 2, gate}, shared, step, count);
    });
    gate->wait_started(1);
    // Set while the worker is held inside step one, before the gate opens. That step still
    // completes, so progress reaches 1 of 2, and the flag is seen before a second step starts.
    shared->stop.store(true);  // what dropping the handle does
    gate->release();
    worker.join();
    // Read without the lock, which is fine only because the worker has been joined.
    EXPECT_EQ(gate->steps_started, 1);
    EXPECT_TRUE(std::holds_alternative<ChannelClosed>(receiver.try_receive()));
    EXPECT_EQ(unpack_progress(shared->progress.load()), (Progress{1, 2}));
}

TEST(Jobs, AResultArrivingAfterStopIsDropped) {
    auto shared = std::make_shared<JobShared>();
    auto [sender, receiver] = make_channel<int>();
    WorkHandle<int> handle(std::move(receiver), shared);
    shared->stop.store(true);  // as a cancel racing the send
    // The channel itself still accepts the value; it is the poll that drops it because the stop
    // flag is set.
    EXPECT_TRUE(sender.send(7));
    auto poll = handle.poll(nullptr);
    EXPECT_EQ(poll.state, Poll<int>::State::Stopped);
    EXPECT_FALSE(poll.message);
}

TEST(Jobs, ADroppedSenderGivesStopped) {
    auto shared = std::make_shared<JobShared>();
    // Both numbers travel in one atomic value, so a reader never pairs an old count with a new
    // total.
    shared->progress.store(pack_progress(2, 5));
    auto [sender, receiver] = make_channel<int>();
    WorkHandle<int> handle(std::move(receiver), shared);
    { auto gone = std::move(sender); }
    auto poll = handle.poll(nullptr);
    EXPECT_EQ(poll.state, Poll<int>::State::Stopped);
    // The last published progress survives the sender, and the poll that finds the channel closed
    // also sets the stop flag.
    EXPECT_EQ(poll.progress, (Progress{2, 5}));
    EXPECT_TRUE(shared->stop.load());
}

TEST(Jobs, TheSendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(1));
}

TEST(Jobs, WorkerThreadsKeepTheirFullName) {
    auto [sender, receiver] = make_channel<std::string>();
    // Holding the sender through a shared pointer lets copies of the body share one sender.
    auto body = [s = std::make_shared<Sender<std::string>>(std::move(sender))] {
        char kernel[32] = {};
        pthread_getname_np(pthread_self(), kernel, sizeof kernel);
        s->send(std::string(current_thread_name()) + "|" + kernel);
    };
    ASSERT_TRUE(spawn_named_thread(std::string(work_thread_name), body));
    for (;;) {
        auto got = receiver.try_receive();
        if (auto* name = std::get_if<std::string>(&got)) {
            // Linux allows 15 characters in a thread name; "quillmere-work" has 14, so the
            // kernel's copy matches in full.
            EXPECT_EQ(*name, "quillmere-work|quillmere-work");
            break;
        }
        std::this_thread::yield();
    }
    // With 18 characters this name is over that limit, yet the thread must still start.
    ASSERT_TRUE(spawn_named_thread("quillmere-autosave", [] {}));
}

TEST(Jobs, AFailureOnAWorkerEndsOnlyThatJob) {
    install_failure_hook();
    // No return statement is needed, since text::fail does not come back. The handle sees only a
    // job that stopped without a message, and the process goes on.
    auto failing = [](Counter&) -> StepResult<int> { text::fail("a broken invariant"); };
    auto handle = spawn_job<int>(Counter{}, failing, count);
    ASSERT_TRUE(handle);
    auto poll = poll_until_settled(*handle);
    EXPECT_EQ(poll.state, Poll<int>::State::Stopped);
}

}  // namespace
}  // namespace quillmere::app
