#pragma once
// Conversion jobs: the engine moved out of the workshop into a job, stepped
// on a worker thread of its own (or on the UI thread within a budget per
// frame) until it has nothing left to do or is told to stop, and taken back.
// Progress is one atomic word; the channel carries the engine, with an
// Apply's result built beside the window.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/workshop/state.hpp"

namespace quillmere::app {

struct JobStep {
    std::optional<convert::Engine> engine;  // when the job is over
    std::uint64_t cost = 0;
};

// One step; the engine handed back when the job is over.
JobStep step_job(Job& job);

// An Apply's result built from its finished engine over the target's copy
// of the drawing; none for another job, or when the apply is not complete.
std::optional<BuiltResult> build_result(const convert::Engine& engine, const std::optional<ApplyTarget>& target);

// The body of a "quillmere-work" thread.
void run_job_thread(Sender<JobEnd> sender, Job job, std::shared_ptr<WorkerShared> shared);

// Builds the job for a request already handed to the engine and starts its
// runner; a failed start turns the workshop into its failed state.
void start_job(Workshop& workshop, EngineRequest request, convert::Engine engine,
               std::optional<ApplyTarget> target = std::nullopt);

enum class JobPoll : std::uint8_t { Running, WithEngine, WithoutEngine };
struct JobPollResult {
    JobPoll state = JobPoll::Running;
    std::optional<convert::Engine> engine;
    std::optional<BuiltResult> built = std::nullopt;
};
// Drives or polls the running job once; asks the frame for the next repaint.
JobPollResult poll_job(Workshop& workshop, ui::Tick* frame);

// Tears the runner down, keeping its last progress.
void end_job(Workshop& workshop);

// The running job's progress as (steps, bound).
std::pair<std::uint32_t, std::uint32_t> job_progress(const ConversionRunner& runner);

// Drops the engine, the job (abandoning it), both requests, the stop flag and
// the token, and shows the message. A failed workshop never works again.
void fail_workshop(Workshop& workshop, std::string message);

}  // namespace quillmere::app
