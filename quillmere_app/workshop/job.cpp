/*
 * Steps a conversion engine until it finishes or is stopped, then gives it back to the workshop.
 * start_job chooses the runner: either poll_job does the steps within a budget, or a worker thread
 * loops over the same helpers and sends the engine through a channel. The engine is moved at each
 * handover and so has one owner at a time, while progress and the two flags are shared as atomics.
 * The stop flag ends a job with its engine handed back; the abandoned flag makes the worker drop
 * the engine. After an end is reported the job must not be polled for another step.
 */
#include "quillmere_app/workshop/job.hpp"

#include <algorithm>
#include <limits>

#include "quillmere_convert/layer.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturating_u32(std::uint64_t n) { return static_cast<std::uint32_t>(std::min(n, u32_max)); }

std::uint32_t starting_bound(const convert::Engine& engine) {
    const convert::EngineProgress p = convert::engine_progress(engine);
    // At least 1, so that a progress fraction never divides by zero. A total of 10 with 4 done
    // gives 6.
    return std::max<std::uint32_t>(1, p.total > p.done ? p.total - p.done : 0);
}

[[noreturn]] void stepped_again() { text::fail("a job that handed its engine back is not stepped again"); }

// Steps 2 to 4 of a job step: true when the engine finished.
bool advance(Job& job, std::uint64_t& cost) {
    if (!job.engine) stepped_again();
    const convert::StepOutcome outcome = convert::step_engine(*job.engine);
    const convert::EngineProgress progress = convert::engine_progress(*job.engine);
    job.steps = saturating_u32(std::uint64_t{job.steps} + 1);
    const std::uint64_t left = progress.total > progress.done ? progress.total - progress.done : 0;
    // The bound can grow but not shrink, so the estimate does not jump about. From bound 10, step
    // 4 with 8 left raises it to 12; step 5 with 3 left keeps 12.
    job.bound = std::max(job.bound, saturating_u32(std::uint64_t{job.steps} + left));
    // A free step still counts as 1, or the budget loop in poll_job might not end.
    cost = outcome.cost == 0 ? 1 : outcome.cost;
    return outcome.finished;
}

std::optional<convert::Engine> hand_back(Job& job) {
    if (!job.engine) stepped_again();
    // Progress reads as complete even when the job was stopped early.
    job.steps = job.bound;
    std::optional<convert::Engine> engine = std::move(job.engine);
    // Moving out of an optional leaves it engaged, so this reset is what lets the next step be
    // caught by stepped_again.
    job.engine.reset();
    return engine;
}

// A job without a stop flag cannot be stopped this way. Relaxed order is enough, since the flag
// guards no other data.
bool stop_set(const Job& job) { return job.stop && job.stop->load(std::memory_order_relaxed); }

// Steps go in the high half and the bound in the low half, so one atomic store publishes a
// matching pair and a reader cannot mix two steps.
std::uint64_t pack(std::uint32_t steps, std::uint32_t bound) { return (std::uint64_t{steps} << 32) | bound; }

}  // namespace

std::optional<BuiltResult> build_result(const convert::Engine& engine, const std::optional<ApplyTarget>& target) {
    if (!target) return std::nullopt;
    auto layer = convert::result_layer(engine, target->document, target->layer_name, target->durations);
    if (!layer) return std::nullopt;
    // The error is a placeholder that both branches below overwrite: a failed layer passes on its
    // own error, a good one is checked against the target.
    BuiltResult built{target->state, target->font, std::unexpected(core::DocumentErrorKind::Outdated)};
    if (!*layer) built.result = std::unexpected(layer->error());
    else built.result = core::prepare_conversion_result(std::move(**layer), target->document, target->font,
                                                        target->state);
    return built;
}

JobStep step_job(Job& job) {
    // The stop is looked at before the engine is touched, so a stopped job does no further work
    // and costs 1.
    if (stop_set(job)) return {hand_back(job), 1};
    std::uint64_t cost = 1;
    if (advance(job, cost)) return {hand_back(job), cost};
    return {std::nullopt, cost};
}

void run_job_thread(Sender<JobEnd> sender, Job job, std::shared_ptr<WorkerShared> shared) {
    std::optional<convert::Engine> engine;
    for (;;) {
        // Returning here sends nothing, and the engine is destroyed with the job on this thread.
        if (shared->abandoned.load(std::memory_order_relaxed)) return;
        if (stop_set(job)) {
            engine = hand_back(job);
            break;
        }
        std::uint64_t cost = 0;
        if (advance(job, cost)) {
            engine = hand_back(job);
            break;
        }
        shared->progress.store(pack(job.steps, job.bound), std::memory_order_relaxed);
    }
    // hand_back has set the steps to the bound; storing that now shows full progress while the
    // result is still being built.
    shared->progress.store(pack(job.bound, job.bound), std::memory_order_relaxed);
    // The result is built and checked here, not in a frame of the window.
    std::optional<BuiltResult> built = build_result(*engine, job.target);
    // The token, the stop flag and the target are let go before the send, so whoever receives the
    // engine does not find this thread still holding them.
    job = Job{};
    // When the UI has gone, the engine is dropped here.
    sender.send(JobEnd{std::move(*engine), std::move(built)});
}

void start_job(Workshop& workshop, EngineRequest request, convert::Engine engine, std::optional<ApplyTarget> target) {
    std::shared_ptr<std::atomic<bool>> stop;
    // A prepare request is the one kind that gets a stop flag; for the others workshop.stop_flag
    // becomes null.
    if (std::holds_alternative<PrepareRequest>(request)) stop = std::make_shared<std::atomic<bool>>(false);
    SharedJobToken token = workshop.job_token.lock();
    if (!token) token = std::make_shared<JobToken>();
    const std::uint32_t bound = starting_bound(engine);
    Job job{std::move(token), std::move(engine), 0, bound, stop, std::move(target)};
    workshop.stop_flag = stop;
    if (workshop.work_mode.ui_steps) {
        workshop.running_job = RunningJob{OnUiThread{*workshop.work_mode.ui_steps, std::move(job)}, std::move(request)};
        return;
    }
    auto shared = std::make_shared<WorkerShared>();
    // Stored before the thread starts, so an early poll reads 0 of the bound and not 0 of 0.
    shared->progress.store(pack(0, bound), std::memory_order_relaxed);
    auto [sender, receiver] = make_channel<JobEnd>();
    // Shared pointers make the closure copyable. Its body moves out of them, so it can run just
    // once.
    auto body = [sender = std::make_shared<Sender<JobEnd>>(std::move(sender)),
                 job = std::make_shared<Job>(std::move(job)), shared]() mutable {
        run_job_thread(std::move(*sender), std::move(*job), std::move(shared));
        sender.reset();
        job.reset();
    };
    auto started = spawn_named_thread(std::string(work_thread_name), std::move(body));
    // The engine has gone into the closure by now and is not recovered, so the workshop fails as a
    // whole.
    if (!started) {
        fail_workshop(workshop, text::current_text(text::ConvertText::start_failed(started.error())));
        return;
    }
    workshop.running_job = RunningJob{OnWorker{std::move(receiver), std::move(shared)}, std::move(request)};
}

JobPollResult poll_job(Workshop& workshop, ui::Tick* frame) {
    if (!workshop.running_job) return {JobPoll::WithoutEngine, std::nullopt};
    ConversionRunner& runner = workshop.running_job->runner;
    if (auto* here = std::get_if<OnUiThread>(&runner)) {
        std::uint64_t spent = 0;
        // At least one step runs, even with a budget of 0, and the last may overshoot: budget 100
        // with steps of 40 ends at 120.
        do {
            JobStep step = step_job(here->job);
            spent = step.cost > std::numeric_limits<std::uint64_t>::max() - spent
                        ? std::numeric_limits<std::uint64_t>::max()
                        : spent + step.cost;
            if (step.engine) {
                std::optional<BuiltResult> built = build_result(*step.engine, here->job.target);
                // The running job stays in place without its engine, so the caller has to end it
                // before polling again.
                return {JobPoll::WithEngine, std::move(step.engine), std::move(built)};
            }
        } while (spent < here->budget);
        if (frame) frame->repaint_after(0);
        return {JobPoll::Running, std::nullopt};
    }
    if (auto* worker = std::get_if<OnWorker>(&runner)) {
        auto received = worker->receiver.try_receive();
        if (auto* end = std::get_if<JobEnd>(&received)) {
            if (worker->shared->abandoned.load(std::memory_order_relaxed)) return {JobPoll::WithoutEngine, std::nullopt};
            return {JobPoll::WithEngine, std::move(end->engine), std::move(end->built)};
        }
        // An empty channel means that the worker is still busy, so a later repaint is asked for.
        // The case after this one means that no engine will come.
        if (std::holds_alternative<ChannelEmpty>(received)) {
            if (frame) frame->repaint_after(job_repaint_seconds);
            return {JobPoll::Running, std::nullopt};
        }
        return {JobPoll::WithoutEngine, std::nullopt};
    }
    return {JobPoll::Running, std::nullopt};
}

std::pair<std::uint32_t, std::uint32_t> job_progress(const ConversionRunner& runner) {
    if (const auto* here = std::get_if<OnUiThread>(&runner)) return {here->job.steps, here->job.bound};
    if (const auto* worker = std::get_if<OnWorker>(&runner)) {
        // One load, then split, so that both halves come from the same store.
        const std::uint64_t word = worker->shared->progress.load(std::memory_order_relaxed);
        return {static_cast<std::uint32_t>(word >> 32), static_cast<std::uint32_t>(word)};
    }
    const auto& finished = std::get<FinishedJob>(runner);
    return {finished.steps, finished.bound};
}

void end_job(Workshop& workshop) {
    if (!workshop.running_job) return;
    ConversionRunner& runner = workshop.running_job->runner;
    // Read before the runner is overwritten below, because the finished form keeps these two
    // numbers.
    const auto [steps, bound] = job_progress(runner);
    // The worker is not joined. It sees the flag before its next step, or its send finds the
    // receiver gone.
    if (auto* worker = std::get_if<OnWorker>(&runner)) worker->shared->abandoned.store(true, std::memory_order_relaxed);
    runner = FinishedJob{steps, bound};
}

void fail_workshop(Workshop& workshop, std::string message) {
    // Goes first, since the worker can be told it is abandoned only while running_job still
    // exists.
    end_job(workshop);
    workshop.failed = true;
    workshop.engine.reset();
    workshop.running_job.reset();
    workshop.next_request.reset();
    workshop.held_preview.reset();
    workshop.stop_flag.reset();
    workshop.job_token.reset();
    workshop.message = std::move(message);
}

}  // namespace quillmere::app
