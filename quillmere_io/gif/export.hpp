#pragma once
// The whole animation as a GIF with exact colours, in steps: a scan of every
// frame for one shared palette, then one image per run of identical frames.
#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_io/gif/frames.hpp"

namespace quillmere::io {

// What the scan learns of one frame against the one before it, worked out
// on the pool while the frames after it come.
struct GifFrameFacts {
    bool repeat = false;  // the same as the frame before: nothing more is learnt
    std::vector<std::array<std::uint8_t, 3>> colours;  // as frame_colours
    bool clear = false;  // some pixel has alpha 0
    std::uint64_t changed_pixels = 0;
    std::uint64_t opaque_pixels = 0;
};

struct GifScanning {
    std::shared_ptr<GifFrameFacts> facts;
    std::unique_ptr<core::WorkerTask> task;
};

struct GifScan {
    ColorTable table;
    bool shared_palette = true;  // false once a 257th colour was met
    std::uint64_t next_frame = 0;
    bool transparency = false;  // some frame has a pixel with alpha 0
    // The frame fetched last, for the next one to be compared with.
    std::shared_ptr<const GifFrame> last;
    // For the size estimate: the first frame, and the pixels at scale 1 the
    // images will hold, without transparency (the first frame whole, then
    // what changed) and with it (the pixels not transparent).
    std::shared_ptr<const GifFrame> first;
    std::uint64_t changed_pixels = 0;
    std::uint64_t opaque_pixels = 0;
    // Frames being scanned on the pool, oldest first; their facts are taken
    // in frame order, so the table is the one a single pass makes.
    std::deque<GifScanning> scanning;
    std::vector<bool> repeats;  // of the frames taken, as GifEncoder's
};

// An export whose estimate passes the largest file by more than a quarter
// is refused before its images are written: the estimate may be off, never
// by that much.
inline constexpr std::uint64_t gif_estimate_limit = max_gif_bytes + max_gif_bytes / 4;

struct GifExport {
    enum class Stage : std::uint8_t { Scanning, Encoding, Finished };
    Stage stage = Stage::Scanning;
    std::optional<GifScan> scan;
    std::optional<GifEncoder> encoder;
    std::uint32_t scale = 1;
    bool looping = false;
    std::shared_ptr<const core::Document> document;
    // Handed to every composition of this export; boxed so that the export moves freely.
    std::unique_ptr<core::LiveCache> cache;
    std::uint32_t steps_done = 0;
    std::uint32_t steps_total = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    core::WorkerPool* pool = nullptr;  // outlives the job
};

struct GifProgress {
    std::uint64_t work = 0;  // pixels handled
};
struct GifFinished {
    std::vector<std::uint8_t> bytes;
    bool inexact = false;  // some delay differs from its frame's time
};
using GifStep = std::variant<GifProgress, GifFinished>;

// With a pool, the frames are indexed over its threads; the bytes are the same.
GifResult<GifExport> prepare_gif_export(std::shared_ptr<const core::Document> document, std::uint32_t scale,
                                        bool looping, core::WorkerPool* pool = nullptr);

// One step; the export is finished after the bytes or an error.
GifResult<GifStep> export_gif(GifExport& job);

// The frame at scale 1 and its time; export_gif renders them from the
// drawing. The frame is shared with the images made from it, never copied.
struct GifSourceFrame {
    std::shared_ptr<const GifFrame> pixels;
    std::uint64_t duration_ms = 0;
};
using GifFrameSource = std::function<GifResult<GifSourceFrame>(std::uint64_t frame)>;

// export_gif over any frames of the export's frame count, for measuring the
// encoder on pixels of one's own.
GifResult<GifStep> export_gif_frames(GifExport& job, std::uint64_t frame_count, const GifFrameSource& source);

}  // namespace quillmere::io
