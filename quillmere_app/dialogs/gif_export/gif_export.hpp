#pragma once
// The GIF tab of the export dialog: the whole file is prepared on a worker
// as soon as the tab shows, and again whenever the scale or the loop choice
// changes, so that Export hands over exactly the bytes the player shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "quillmere_app/dialogs/gif_preview/gif_preview.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::app {

struct GifSettings {
    std::uint32_t scale = 1;
    bool looping = true;
    friend bool operator==(const GifSettings&, const GifSettings&) = default;
};

// What a preparation sends once: the preview, or a failure text.
using GifJobOutcome = std::expected<GifPreview, std::string>;
// Dropping the handle raises the stop flag and lets go of the channel.
struct GifJobHandle {
    WorkHandle<GifJobOutcome> work;
    std::shared_ptr<JobShared> shared;  // so that a cancel can raise stop while still polling
    void stop() const { shared->stop.store(true, std::memory_order_release); }
};

struct GifExportState {
    std::optional<GifPreview> preview;  // made for the current request only
    std::optional<GifJobHandle> job;
    std::optional<GifJobHandle> stopping;  // told to stop, not ended yet
    std::optional<std::string> message;
    std::optional<GifSettings> request;
    std::optional<GifSettings> started;
    std::shared_ptr<const core::Document> document;
    std::shared_ptr<core::WorkerPool> pool;  // for the preparations' indexing; may be none
    bool looping = true;
    bool changed = false;  // debounce: the request changed since the last frame
};

GifExportState new_gif_export_state(std::shared_ptr<const core::Document> document, bool looping,
                                    std::shared_ptr<core::WorkerPool> pool = nullptr);

// The encoder's bytes waiting to be read back.
struct GifReadBack {
    std::vector<std::uint8_t> bytes;
    bool timing_adjusted = false;
};
struct GifFinishedStage {};
struct GifExportJob {
    std::variant<GifEncodingBox, GifReadBack, GifFinishedStage> stage;
    std::uint32_t done = 0;
    std::uint32_t total = 0;  // 2 x frames + 2
};
// A job for the encoder's state: its own steps and one to read the file back.
GifExportJob new_gif_export_job(GifEncodingBox encoder);

struct GifPending {};
struct GifFailed {
    std::string text;
};
using GifStepResult = std::variant<GifPending, GifPreview, GifFailed>;
GifStepResult gif_export_step(GifExportJob& job);

// Starts a preparation on a "quillmere-work" thread; the system's error text
// when the thread cannot be made.
std::expected<GifJobHandle, std::string> spawn_gif_export(GifExportJob job);

struct ExportJobRunning {};
struct ExportJobDisconnected {};
using ExportJobPoll = std::variant<ExportJobRunning, GifPreview, std::string, ExportJobDisconnected>;
// While running it asks for a repaint in 40 ms.
ExportJobPoll poll_export_job(GifJobHandle& handle, ui::Tick* frame);
// The running job becomes the stopping one; one already stopping is dropped.
void cancel_export_job(GifExportState& state);
// Leaving the tab: nothing of this visit stays but the message.
void leave_gif_tab(GifExportState& state);

// Steps 3 to 5 of the tab: the request for these settings, the stopping
// job, the poll or start of the preparation.
void update_gif_request(GifExportState& state, GifSettings wanted, ui::Tick& frame);

// Draws the GIF tab below its scale row; whether Export can write now.
bool gif_export_tab(GifExportState& state, std::uint32_t& scale, std::uint32_t width_px, std::uint32_t height_px,
                    ui::Tick& frame, ui::Textures* textures, std::optional<ui::TextureId> checkerboard);

}  // namespace quillmere::app
