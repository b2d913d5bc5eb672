#pragma once
// The conversion workshop's state while it is open: the source, the settings
// with the user's replacements, the engine or the job that holds it, the
// requests waiting for the engine, the preview's result and the small states
// of the panels. The App keeps at most one in its workshop slot.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/canvas/reference/reference.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_core/session/conversion.hpp"

namespace quillmere::app {

// Held weakly by the workshop and strongly by every job.
struct JobToken {};
using SharedJobToken = std::shared_ptr<JobToken>;

// Jobs on worker threads, or stepped on the UI thread within a budget of
// cost units per frame.
struct WorkMode {
    std::optional<std::uint64_t> ui_steps;  // none: threads
    friend bool operator==(const WorkMode&, const WorkMode&) = default;
};

// One decoded picture of a source.
struct SourcePicture {
    convert::SharedBytes pixels;  // RGBA
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t duration = 100;  // milliseconds
};

struct WorkshopSource {
    enum class Kind : std::uint8_t { ReferencePicture, PictureFile, PastedImage };
    Kind kind = Kind::ReferencePicture;
    std::filesystem::path path;  // PictureFile
    std::vector<SourcePicture> pictures;  // PictureFile and PastedImage
    // The conversion's largest lists, made ready while the pictures were
    // decoded; the engine takes them when they fit its sample grid.
    std::shared_ptr<convert::GridLists> lists;
};

// Everything that decides a conversion result; copied whole when handed to
// the engine or kept for comparison.
struct ConvertRequest {
    std::vector<convert::Replacement> replacements;
    convert::ConvertSettings settings;
};
bool convert_request_eq(const ConvertRequest& a, const ConvertRequest& b);

struct PreviewRequest {
    convert::EngineSettings settings;
};
struct ApplyRequest {
    ConvertRequest request;
};
struct PrepareRequest {
    ConvertRequest request;
};
using EngineRequest = std::variant<PreviewRequest, ApplyRequest, PrepareRequest>;

// What an Apply's job needs of the drawing to build and check its result
// beside the window: a copy of the drawing as it was when the job started
// (cheap: its buffers are shared), its font and state, the layer's name and
// the source durations.
struct ApplyTarget {
    core::Document document;
    core::FontHandle font;
    core::DrawingState state;
    std::string layer_name;
    std::vector<std::uint32_t> durations;
};

// An Apply's result built where the job ran, for the drawing's state it
// names: ready to be written, or why it cannot be.
struct BuiltResult {
    core::DrawingState state;
    core::FontHandle font;
    std::expected<core::PreparedConversion, core::DocumentError> result;
};

// What a job hands back: the engine and, for an Apply, its result when the
// engine finished it.
struct JobEnd {
    convert::Engine engine;
    std::optional<BuiltResult> built;
};

// One run of the engine.
struct Job {
    SharedJobToken token;
    std::optional<convert::Engine> engine;  // never present again once handed back
    std::uint32_t steps = 0;
    std::uint32_t bound = 0;  // never decreases
    std::shared_ptr<std::atomic<bool>> stop;
    std::optional<ApplyTarget> target = std::nullopt;  // an Apply's
};

// What a worker thread shares with the UI thread.
struct WorkerShared {
    std::atomic<std::uint64_t> progress{0};  // steps << 32 | bound, written by the worker
    std::atomic<bool> abandoned{false};      // set by the UI when it gives the job up
};

struct OnUiThread {
    std::uint64_t budget = 1;
    Job job;
};
struct OnWorker {
    Receiver<JobEnd> receiver;
    std::shared_ptr<WorkerShared> shared;
};
struct FinishedJob {
    std::uint32_t steps = 0;
    std::uint32_t bound = 0;
};
using ConversionRunner = std::variant<OnUiThread, OnWorker, FinishedJob>;

struct RunningJob {
    ConversionRunner runner;
    EngineRequest request;
};

struct PreviewState {
    convert::FrameShades selection;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    convert::SharedFrameRanking ranking;
    convert::SharedPalette colours;
    std::uint64_t frame = 0;  // the drawing frame it stands for
    std::uint64_t colours_added = 0;
    bool fine = false;
};

struct PreparedResult {
    ConvertRequest request;
    std::optional<std::uint64_t> count;  // colours an apply adds, when known
};

// The settings block kept across openings through the preferences.
struct WorkshopSettings {
    ConvertRequest request;
    std::uint64_t shown_frame = 0;
    convert::ConvertLocks locks;
    std::uint8_t remembered_count = 16;
};

struct PreviewTexture {
    ui::TextureId texture;
    std::uint32_t width = 0;  // full pixel size of the rendered preview
    std::uint32_t height = 0;
    std::uint32_t divisor = 1;
    bool square = false;
};

struct GlyphSummary {
    std::string text;
    std::optional<std::vector<core::GlyphId>> ramp_members;  // sorted, no repeats
    bool ramp_mode = false;
    std::optional<std::vector<core::GlyphId>> ramp;
    convert::GlyphSet banned;
    convert::GlyphSet favourite;
};

struct SavedView {
    ui::Point pan;
    float zoom = 1.0f;
};

struct Workshop {
    // Engine and jobs. Failed: no engine ever again.
    bool failed = false;
    WorkMode work_mode;
    std::optional<EngineRequest> next_request;
    std::optional<EngineRequest> held_preview;
    std::optional<RunningJob> running_job;
    std::weak_ptr<JobToken> job_token;
    std::optional<convert::Engine> engine;
    std::shared_ptr<std::atomic<bool>> stop_flag;

    // Source.
    WorkshopSource source;  // kept to build the engine again when the drawing changed
    std::string label;
    std::string layer_name;
    std::vector<convert::SourceFrame> frames;
    std::vector<std::uint32_t> durations;
    std::uint32_t picture_width = 0;
    std::uint32_t picture_height = 0;
    std::optional<convert::Placement> placement;
    // The drawing the workshop was opened for: a result is applied only to it.
    std::uint64_t editor_number = 0;
    core::FontHandle font;

    // Settings.
    ConvertRequest request;
    std::uint64_t shown_frame = 0;
    convert::ConvertLocks locks;
    std::uint8_t remembered_count = 16;
    bool has_block_glyphs = true;

    // Results.
    std::optional<PreviewState> preview;
    // Arrived while an Apply waited: selected and shown only if the
    // workshop stays open after it.
    std::optional<PreviewState> waiting_preview;
    std::optional<PreparedResult> prepared;
    std::optional<std::string> message;

    // Shade details.
    std::optional<convert::Shade> selected_shade;
    std::uint64_t shade_cell_count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shade_positions;
    std::vector<convert::RankedCandidate> shade_candidates;
    std::vector<core::GlyphId> nearby_shapes;
    std::optional<convert::GlyphAtlas> shade_atlas;
    std::optional<ui::TextureId> shade_highlight;

    // Textures and caches of the window; released with the workshop.
    std::optional<PreviewTexture> preview_texture;
    // The source picture while compare is held, uploaded again only for another frame.
    ReferenceTextureSlot source_cache;
    ReferenceTextureSlot reference_cache;
    std::optional<GlyphSummary> summary_cache;
    bool sheet_open = false;
    bool sheet_shown = false;  // the sheet's popup was drawn in the last frame
    GlyphCache sheet_glyphs;
    GlyphCache shade_glyphs;

    std::uint64_t opening_frame = 0;
    SavedView saved_view;
    bool just_opened = true;
    bool slider_held = false;
    bool compare_held = false;
};

// The App's workshop slot.
struct WorkshopSlot {
    WorkMode work_mode;
    SharedJobToken job_token = std::make_shared<JobToken>();
    std::optional<Workshop> workshop;
    bool open = false;
};

// The workshop has an engine and an Apply waits or runs.
bool apply_pending(const Workshop& workshop);

}  // namespace quillmere::app
