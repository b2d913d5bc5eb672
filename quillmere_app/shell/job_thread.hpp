#pragma once
// Background jobs: a worker thread per job that steps the job, publishes its
// progress in a shared word after every step and sends exactly one message,
// its result, over a one-shot channel; nothing when it was stopped. The UI
// side holds a WorkHandle and polls it once a frame; dropping the handle
// stops the job after its current step.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/wake.hpp"

namespace quillmere::app {

inline constexpr std::string_view work_thread_name = "quillmere-work";
inline constexpr double job_repaint_seconds = 0.040;

struct JobShared {
    std::atomic<std::uint64_t> progress{0};  // done << 32 | in all
    std::atomic<bool> stop{false};
};

constexpr std::uint64_t pack_progress(std::uint32_t done, std::uint32_t total) {
    return (std::uint64_t{done} << 32) | total;
}
struct Progress {
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    friend bool operator==(const Progress&, const Progress&) = default;
};
constexpr Progress unpack_progress(std::uint64_t word) {
    return Progress{static_cast<std::uint32_t>(word >> 32), static_cast<std::uint32_t>(word)};
}

namespace detail {
template <class T>
struct Slot {
    std::mutex mutex;  // guards the one message between its two ends
    std::optional<T> message;
    bool sender_alive = true;
    bool receiver_alive = true;
};
}  // namespace detail

// The sending end: at most one message; dropping it closes the channel.
template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // False when the receiving end is gone (the message is dropped).
    bool send(T message) {
        if (!slot_) return false;
        std::lock_guard lock(slot_->mutex);
        if (!slot_->receiver_alive || slot_->message) return false;
        slot_->message = std::move(message);
        ui::wake_ui();
        return true;
    }

private:
    void close() {
        if (!slot_) return;
        {
            std::lock_guard lock(slot_->mutex);
            slot_->sender_alive = false;
        }
        ui::wake_ui();  // a closed channel is news too
    }
    std::shared_ptr<detail::Slot<T>> slot_;
};

struct ChannelEmpty {};
struct ChannelClosed {};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!slot_) return;
        std::lock_guard lock(slot_->mutex);
        slot_->receiver_alive = false;
        slot_->message.reset();
    }

    // Never waits.
    std::variant<ChannelEmpty, ChannelClosed, T> try_receive() {
        std::lock_guard lock(slot_->mutex);
        if (slot_->message) {
            T message = std::move(*slot_->message);
            slot_->message.reset();
            return message;
        }
        if (!slot_->sender_alive) return ChannelClosed{};
        return ChannelEmpty{};
    }

private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto slot = std::make_shared<detail::Slot<T>>();
    return {Sender<T>(slot), Receiver<T>(slot)};
}

// What a poll found.
template <class T>
struct Poll {
    enum class State : std::uint8_t { Running, Finished, Stopped } state = State::Running;
    Progress progress;
    std::optional<T> message;  // when finished
};

template <class T>
class WorkHandle {
public:
    WorkHandle(Receiver<T> receiver, std::shared_ptr<JobShared> shared)
        : state_(Running{std::move(receiver), std::move(shared)}) {}
    WorkHandle(WorkHandle&&) noexcept = default;
    WorkHandle& operator=(WorkHandle&& other) noexcept {
        if (this != &other) {
            stop_if_running();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    WorkHandle(const WorkHandle&) = delete;
    WorkHandle& operator=(const WorkHandle&) = delete;
    ~WorkHandle() { stop_if_running(); }

    // Once a frame; while running it asks for a repaint in 40 ms.
    Poll<T> poll(ui::Tick* frame) {
        Poll<T> result;
        if (auto* stopped = std::get_if<Progress>(&state_)) {
            result.state = Poll<T>::State::Stopped;
            result.progress = *stopped;
            return result;
        }
        auto& running = std::get<Running>(state_);
        result.progress = unpack_progress(running.shared->progress.load(std::memory_order_acquire));
        auto received = running.receiver.try_receive();
        if (auto* message = std::get_if<T>(&received)) {
            if (running.shared->stop.load(std::memory_order_acquire)) {
                state_ = result.progress;
                result.state = Poll<T>::State::Stopped;
                return result;
            }
            result.state = Poll<T>::State::Finished;
            result.message = std::move(*message);
            state_ = result.progress;  // a second poll finds nothing more
            return result;
        }
        if (std::holds_alternative<ChannelEmpty>(received)) {
            if (frame) frame->repaint_after(job_repaint_seconds);
            return result;
        }
        running.shared->stop.store(true, std::memory_order_release);
        state_ = result.progress;
        result.state = Poll<T>::State::Stopped;
        return result;
    }

    bool running() const { return std::holds_alternative<Running>(state_); }
    Progress progress() const {
        if (auto* running = std::get_if<Running>(&state_))
            return unpack_progress(running->shared->progress.load(std::memory_order_acquire));
        return std::get<Progress>(state_);
    }

private:
    struct Running {
        Receiver<T> receiver;
        std::shared_ptr<JobShared> shared;
    };
    void stop_if_running() {
        if (auto* running = std::get_if<Running>(&state_))
            if (running->shared) running->shared->stop.store(true, std::memory_order_release);
    }
    std::variant<Running, Progress> state_;
};

// The name this thread was started with (the kernel keeps 15 bytes of it).
std::string_view current_thread_name();
// True on a thread started by spawn_named_thread.
bool on_worker_thread();
// Gives the kernel the first 15 bytes of the name.
void name_thread(std::thread& thread, std::string_view name);

// Starts a detached thread with the default stack size; an operating-system
// error's text when it cannot be made.
std::expected<void, std::string> spawn_named_thread(std::string name, std::function<void()> body);

// One step of a job: none while not finished, else the result.
template <class Result>
using StepResult = std::optional<Result>;

// The job body: step until finished or stopped; progress after every step;
// exactly one message, or none when stopped.
template <class State, class Result, class Step, class Count>
void run_job_body(Sender<Result> sender, State state, std::shared_ptr<JobShared> shared, Step step, Count count) {
    for (;;) {
        if (shared->stop.load(std::memory_order_acquire)) return;
        StepResult<Result> outcome = step(state);
        const Progress progress = count(state);
        shared->progress.store(pack_progress(progress.done, progress.total), std::memory_order_release);
        if (outcome) {
            sender.send(std::move(*outcome));
            return;
        }
    }
}

// Starts a job on a "quillmere-work" thread: the handle, or the system's
// error text (the job state is dropped).
template <class Result, class State, class Step, class Count>
std::expected<WorkHandle<Result>, std::string> spawn_job(State state, Step step, Count count) {
    auto shared = std::make_shared<JobShared>();
    const Progress first = count(state);
    shared->progress.store(pack_progress(first.done, first.total));
    auto [sender, receiver] = make_channel<Result>();
    auto body = [sender = std::make_shared<Sender<Result>>(std::move(sender)),
                 state = std::make_shared<State>(std::move(state)), shared, step, count]() mutable {
        run_job_body<State, Result>(std::move(*sender), std::move(*state), shared, step, count);
        sender.reset();
        state.reset();
    };
    auto started = spawn_named_thread(std::string(work_thread_name), std::move(body));
    if (!started) return std::unexpected(started.error());
    return WorkHandle<Result>(std::move(receiver), std::move(shared));
}

}  // namespace quillmere::app
