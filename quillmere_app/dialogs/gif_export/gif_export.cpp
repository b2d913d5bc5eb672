/*
 * Prepares the whole GIF on a worker thread and follows that work from the UI, frame by frame. A
 * job goes through stages: encoder steps, one step that reopens the finished bytes for the player,
 * then a spent stage. The tab draws its settings, then compares them with the current request. A
 * change drops the preview and stops the running job; the next one starts once the settings have
 * held for a frame and the stopped job has ended. The result comes back through a channel as a
 * preview or an error text.
 */
#include "quillmere_app/dialogs/gif_export/gif_export.hpp"

#include <imgui.h>

#include <algorithm>
#include <limits>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/dialogs/export.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

using core::saturating_add;

GifStepResult step_stage(GifExportJob& job) {
    // Taking the stage out leaves the job spent, so a path that puts no stage back, a failure
    // included, ends it; a further step then reaches the last return.
    auto stage = std::exchange(job.stage, GifFinishedStage{});
    if (auto* encoding = std::get_if<GifEncodingBox>(&stage)) {
        auto step = encode_gif_step(**encoding);
        if (!step) return GifFailed{std::move(step.error())};
        if (*step) {
            job.stage = GifReadBack{std::move((*step)->bytes), (*step)->timing_adjusted};
            return GifPending{};
        }
        // Not finished: the encoder goes back, or the next step would find the job spent.
        job.stage = std::move(*encoding);
        return GifPending{};
    }
    if (auto* read_back = std::get_if<GifReadBack>(&stage)) {
        // Decoder and preview share one buffer, so the bytes decoded are the very bytes the
        // preview holds.
        auto bytes = std::make_shared<const io::Bytes>(std::move(read_back->bytes));
        auto decoder = open_gif_decoder(bytes);
        if (!decoder) return GifFailed{std::move(decoder.error())};
        auto preview = new_gif_preview(std::move(*decoder), std::move(bytes), read_back->timing_adjusted);
        if (!preview) return GifFailed{std::move(preview.error())};
        return std::move(*preview);
    }
    return GifFailed{text::current_text(DialogTextKind::GifAlreadyPrepared)};
}

}  // namespace

GifExportState new_gif_export_state(std::shared_ptr<const core::Document> document, bool looping,
                                    std::shared_ptr<core::WorkerPool> pool) {
    GifExportState state;
    state.document = std::move(document);
    state.pool = std::move(pool);
    state.looping = looping;
    return state;
}

GifExportJob new_gif_export_job(GifEncodingBox encoder) {
    // For 5 frames the encoder counts 2 x 5 + 1 = 11 steps, and reading the file back makes 12.
    const std::uint32_t total = saturating_add(encoding_steps(*encoder), std::uint32_t{1});
    return GifExportJob{std::move(encoder), 0, total};
}

GifStepResult gif_export_step(GifExportJob& job) {
    GifStepResult result = step_stage(job);
    // The step that yields the preview counts too, so the count can reach the total; a failed step
    // leaves it where it was.
    if (!std::holds_alternative<GifFailed>(result)) job.done = saturating_add(job.done, std::uint32_t{1});
    return result;
}

std::expected<GifJobHandle, std::string> spawn_gif_export(GifExportJob job) {
    auto step = [](GifExportJob& j) -> StepResult<GifJobOutcome> {
        GifStepResult result = gif_export_step(j);
        if (auto* preview = std::get_if<GifPreview>(&result)) return GifJobOutcome(std::move(*preview));
        if (auto* failed = std::get_if<GifFailed>(&result)) return GifJobOutcome(std::unexpected(failed->text));
        return std::nullopt;
    };
    auto count = [](const GifExportJob& j) { return Progress{j.done, j.total}; };
    auto shared = std::make_shared<JobShared>();
    // Stored before the thread starts, so progress read right after the spawn already has the real
    // total.
    shared->progress.store(pack_progress(job.done, job.total));
    auto [sender, receiver] = make_channel<GifJobOutcome>();
    // The job owns its encoder through a unique pointer and cannot be copied; behind shared
    // pointers, it and the sender leave the closure copyable.
    auto body = [sender = std::make_shared<Sender<GifJobOutcome>>(std::move(sender)),
                 job = std::make_shared<GifExportJob>(std::move(job)), shared, step, count]() mutable {
        run_job_body<GifExportJob, GifJobOutcome>(std::move(*sender), std::move(*job), shared, step, count);
        // Released as the body ends, not whenever the closure itself is destroyed.
        sender.reset();
        job.reset();
    };
    auto started = spawn_named_thread(std::string(work_thread_name), std::move(body));
    if (!started) return std::unexpected(started.error());
    return GifJobHandle{WorkHandle<GifJobOutcome>(std::move(receiver), shared), shared};
}

ExportJobPoll poll_export_job(GifJobHandle& handle, ui::Tick* frame) {
    auto poll = handle.work.poll(frame);
    switch (poll.state) {
    case Poll<GifJobOutcome>::State::Running: return ExportJobRunning{};
    case Poll<GifJobOutcome>::State::Stopped: return ExportJobDisconnected{};
    case Poll<GifJobOutcome>::State::Finished: break;
    }
    if (!*poll.message) return std::move(poll.message->error());
    return std::move(**poll.message);
}

void cancel_export_job(GifExportState& state) {
    // Dropping a handle raises its stop flag and lets go of its channel.
    if (!state.job) return;
    state.stopping.reset();  // stopped and dropped at once
    // The handle is kept after the stop is raised, since polling it is how the UI learns that the
    // worker has ended.
    state.job->stop();
    state.stopping = std::move(state.job);
    // Moving from an optional leaves it engaged, so it is emptied by hand.
    state.job.reset();
}

// With the request cleared, the next visit's first request skips the one-frame wait. A job stopped
// here stays in `stopping`, and that visit waits for it to end.
void leave_gif_tab(GifExportState& state) {
    state.request.reset();
    state.started.reset();
    state.changed = false;
    state.preview.reset();
    cancel_export_job(state);
}

// Dragging the scale from 4 to 6 over two frames sets the request to 5, then to 6, and both calls
// return at the debounce. The third frame still finds 6 and starts the work, unless a stopped job
// is running.
void update_gif_request(GifExportState& state, GifSettings wanted, ui::Tick& frame) {
    if (!state.request || *state.request != wanted) {
        state.changed = state.request.has_value();  // the first request of a visit is not debounced
        state.request = wanted;
        state.started.reset();
        state.preview.reset();
        state.message.reset();
        cancel_export_job(state);
    }
    bool busy = false;
    if (state.stopping) {
        // Whatever a stopped job still delivers is thrown away, even a finished preview, as it
        // belongs to an older request. While it runs, the poll asks for repaints, so the wait goes
        // on without user input.
        if (std::holds_alternative<ExportJobRunning>(poll_export_job(*state.stopping, &frame))) busy = true;
        else state.stopping.reset();
    }
    if (!state.request) return;
    if (state.started == state.request) {
        // Started but without a job means the attempt is over: its preview or message stands, and
        // a failure is not tried again for the same settings.
        if (!state.job) return;
        ExportJobPoll polled = poll_export_job(*state.job, &frame);
        if (auto* preview = std::get_if<GifPreview>(&polled)) {
            state.preview = std::move(*preview);
            state.job.reset();
        } else if (auto* failed = std::get_if<std::string>(&polled)) {
            state.message = std::move(*failed);
            state.job.reset();
        } else if (std::holds_alternative<ExportJobDisconnected>(polled)) {
            state.message = text::current_text(DialogTextKind::GifUnfinished);
            state.job.reset();
        }
        return;
    }
    if (state.changed) {
        // Wait until the settings stay put for a frame (a dragged scale).
        state.changed = false;
        frame.repaint_after(0);
        return;
    }
    if (busy) return;
    // Marked before anything is prepared, so an error below is not met again on every frame.
    state.started = state.request;
    auto encoder = prepare_gif_encoding(state.document, state.request->scale, state.request->looping, state.pool);
    if (!encoder) {
        state.message = std::move(encoder.error());
        return;
    }
    auto handle = spawn_gif_export(new_gif_export_job(std::move(*encoder)));
    if (!handle) {
        state.message = text::current_text(DialogText::gif_start_failed(handle.error()));
        return;
    }
    state.job = std::move(*handle);
    frame.repaint_after(0);
}

bool gif_export_tab(GifExportState& state, std::uint32_t& scale, std::uint32_t width_px, std::uint32_t height_px,
                    ui::Tick& frame, ui::Textures* textures, std::optional<ui::TextureId> checkerboard) {
    export_scale_rows(scale, width_px, height_px);
    ImGui::Checkbox(text::current_text(DialogTextKind::Loop).c_str(), &state.looping);
    // Runs after the widgets, so a change made in this frame drops the old preview before it could
    // be drawn.
    update_gif_request(state, GifSettings{scale, state.looping}, frame);

    if (state.preview) {
        gif_player(state, frame, textures, checkerboard);
        // The player is handed the whole state, so the preview is looked for again before its
        // fields are read.
        if (state.preview) {
            dialog_label(text::current_text(DialogText::bytes(state.preview->bytes ? state.preview->bytes->size() : 0)),
                         true);
            dialog_weak_label(text::current_text(DialogTextKind::ExactPixels), true);
            if (state.preview->timing_adjusted) dialog_label(text::current_text(DialogTextKind::TimingAdjusted), true);
        }
    }
    if (state.message) {
        dialog_label(*state.message, true);
    } else if (state.job) {
        const Progress progress = state.job->work.progress();
        dialog_label(text::current_text(DialogText::preparing_gif_progress(progress.done, progress.total)), true);
    } else if (state.request && !state.preview) {
        // No job yet: the settings must hold for a frame, or a stopped job must end first.
        dialog_label(text::current_text(DialogTextKind::PreparingGif), true);
    }
    return state.preview.has_value();
}

}  // namespace quillmere::app
