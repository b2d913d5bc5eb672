#pragma once
// The canvas shows the current frame as one texture, "canvas", and the onion
// skin as another, "onion-skin". Each pass brings them up to date from the
// session's damage: only the damaged 32 x 32-cell tiles are rendered again
// and written into the existing texture in place. Drawings too large for one
// texture are rendered reduced by a whole divisor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_app/ui/texture.hpp"
#include "quillmere_app/ui/texture_memory.hpp"
#include "quillmere_core/damage.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_render/render.hpp"
#include "quillmere_render/reduced.hpp"

namespace quillmere::app {

// The picture's smaller levels down to one texel, each the mean of 2 x 2
// texels of the one before (of 2 x 1 or 1 x 2 once a side is one): given
// with a texture's image, the driver need not make them.
std::vector<render::Picture> smaller_levels(const render::Picture& picture, core::WorkerPool* pool);

// At most this many texels in one frame texture.
inline constexpr std::uint64_t max_frame_texels = 33'554'432;

// The damage trackers of the session's views.
inline constexpr std::size_t canvas_tracker = 0;
inline constexpr std::size_t onion_tracker = 1;
inline constexpr std::size_t floating_tracker = 3;

// What a texture was rendered for; any difference renders it whole again.
// How it is sampled is no part of it: that changes without a render.
struct RenderKey {
    std::optional<std::size_t> solo;
    std::optional<std::size_t> live_layer;  // always none for the onion skin
    std::uint32_t width = 0;                // frame pixels at full size
    std::uint32_t height = 0;
    std::uint32_t divisor = 1;
    bool square = false;
    std::uint8_t frames_before = 0;  // onion skin only
    std::uint8_t frames_after = 0;
    std::uint64_t drawing = 0;  // the session's identity: another drawing's frame is of no use
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

struct TextureSlot {
    std::optional<ui::TextureId> texture;
    std::optional<RenderKey> key;
    ui::TextureOptions options;  // how the texture is sampled now
    ui::LevelSize size;          // of its first level: the memory it holds
    std::uint64_t drawing = 0;   // the session whose whole frame it was last given
};

// Composed data kept between passes while the session, palette and font
// stay the same.
struct RenderCacheKey {
    std::uint64_t session = 0;
    core::Palette palette;
    core::FontHandle font;
};
struct RenderCache {
    std::optional<RenderCacheKey> key;
    std::unique_ptr<core::LiveCache> live = std::make_unique<core::LiveCache>();
    // The last whole frame's pixels once uploaded: the next whole frame of
    // that size renders into them (playback renders one every step).
    render::Picture recycled;
};

// A whole frame rendered on a worker thread of its own, from a
// copy of the drawing; the canvas texture shows what it showed until the
// frame is ready.
struct FrameJob;
struct WorkerRender {
    std::shared_ptr<FrameJob> job;
    RenderKey key;
    core::Damage since;  // taken while it rendered; drawn once it has finished
};
// Frames still rendering, waited for when the textures go away: their
// threads use the pool.
class WorkerJobs {
public:
    WorkerJobs() = default;
    WorkerJobs(WorkerJobs&&) noexcept = default;
    WorkerJobs& operator=(WorkerJobs&& other) noexcept;
    ~WorkerJobs();
    void add(std::shared_ptr<FrameJob> job);
    // The frame still awaited by the canvas stays its to take; the others'
    // pixels are freed on their pools.
    void forget_finished(const FrameJob* awaited);

private:
    void wait_all();
    std::vector<std::shared_ptr<FrameJob>> running_;
};

// The first frame that finishes, or the first of a drawing opened over another,
// goes to the graphics card a band of rows at a time, into a texture of its
// own that the canvas shows once every band is in: making that texture and
// filling it in one pass would hold a frame far too long. Later frames of
// the same drawing and size go into the texture's own memory in one pass,
// which costs less than making a second texture.
struct Band {
    std::size_t level = 0;
    std::uint32_t row = 0;
    std::uint32_t rows = 0;
    friend bool operator==(const Band&, const Band&) = default;
};
struct BandCursor {
    std::size_t level = 0;
    std::uint32_t row = 0;
};
// The bands that follow the cursor, level after level, of at most this many
// texels in all (one row at least); none once every level is in.
std::vector<Band> next_bands(std::span<const ui::LevelSize> sizes, BandCursor& cursor, std::uint64_t texels);

// The memory to fault in on a worker thread for a whole frame of this size,
// with its smaller levels, that will go into a texture holding memory for
// `now`: none when the driver keeps textures elsewhere, when the memory is
// there already, or when the texture is too small for its page faults to
// cost a frame.
std::uint64_t prefault_bytes(const ui::Textures& gpu, ui::LevelSize now, ui::LevelSize next);
inline constexpr std::uint64_t prefault_least = std::uint64_t{1} << 25;

// Texels a pass sends of a finished frame.
inline constexpr std::uint64_t frame_band_texels = std::uint64_t{1} << 22;

struct BandUpload {
    std::vector<render::Picture> levels;  // the frame's own first
    ui::TextureId texture;
    ui::TextureOptions options;  // how it is sampled now
    BandCursor cursor;
    bool made_now = false;  // the driver spent this pass making its memory
    RenderKey key;
    core::Damage since;  // taken while it went up; drawn once it shows
};

struct FrameTextures {
    TextureSlot onion;
    TextureSlot canvas;
    RenderCache cache;
    // Set when the floating paste's tracker held damage; its overlay
    // rebuilds its textures and clears the flag.
    bool floating_refresh = false;
    std::optional<WorkerRender> on_worker;
    std::optional<BandUpload> band_upload;
    WorkerJobs jobs;
    // The canvas texture's smaller levels came with its image; pieces then
    // bring theirs too, as far as they reach.
    bool own_levels = false;
    // Pieces drawn while zoomed in went into the first level alone: their
    // tiles are drawn again with their levels once those are sampled.
    core::Damage stale_levels = core::Damage::None{};
};

struct OnionSwitches {
    bool show = false;
    std::uint8_t frames_before = 0;
    std::uint8_t frames_after = 0;
};

// The onion skin of a rectangle around the current frame, reduced by the
// divisor like the frame, placed in texels. The timeline provides it.
struct OnionRequest {
    std::uint64_t frame = 0;
    core::ComposeRect rect;
    bool square = false;
    std::uint32_t divisor = 1;
    std::uint8_t frames_before = 0;
    std::uint8_t frames_after = 0;
    std::optional<std::size_t> solo;
    core::WorkerPool* pool = nullptr;
};
using OnionBuilder = std::function<render::RenderResult<render::ReducedImage>(
    const core::Document&, const OnionRequest&, core::LiveCache*)>;
// The render library's onion skin as the frame textures call it.
const OnionBuilder& onion_skin_builder();

// What one pass hands to frame_textures besides the session.
struct FramePass {
    ui::Textures* textures = nullptr;
    std::uint64_t session_identity = 0;
    float zoom = 1.0f;
    std::optional<bool> preview_square;  // the cell shape of a size preview
    std::optional<std::size_t> solo;
    const OnionBuilder* onion = nullptr;
    core::WorkerPool* pool = nullptr;  // for whole-frame renders
    // Damage of more than this many texels, outside live-layer edits, is
    // rendered as a whole frame on a worker thread, over this pool, which its
    // thread keeps alive.
    std::optional<std::uint64_t> worker_texels;
    std::shared_ptr<core::WorkerPool> worker_render_pool;
    std::uint64_t band_texels = frame_band_texels;
};

// Frames of more texels than this render on a worker thread in the
// application, while an animation plays as at any other time: a frame of
// four million texels with its effects and levels held the window for a
// twentieth of a second, and a busy machine must slow the pictures, not the
// window.
inline constexpr std::uint64_t worker_frame_texels = std::uint64_t{1} << 20;

// The frame painter's answer for one damage.
struct NoPixels {};
struct WholeFrame {
    render::Picture picture;
};
struct FramePieces {
    std::vector<render::ReducedImage> pieces;  // each placed in texels
};
struct RenderFailed {
    render::RenderError error;
};
using FramePixels = std::variant<NoPixels, WholeFrame, render::ReducedImage, FramePieces, RenderFailed>;

// The pieces of a damage in their order: the rectangle first, then the runs
// of the tile mask. Each rectangle is in cells, not yet clipped.
struct PieceWalk {
    std::optional<core::Damage::Rect> rect;
    core::TileMask mask{};
};
PieceWalk piece_walk(const core::Damage& damage);
std::optional<core::ComposeRect> next_render_piece(PieceWalk& walk);

// Clips to the drawing; none for an empty rectangle.
std::optional<core::ComposeRect> clip_piece(core::ComposeRect rect, std::uint32_t columns, std::uint32_t rows);

// The smallest divisor that keeps each side within the largest texture side
// and the whole within max_frame_texels.
std::uint32_t frame_divisor(std::uint32_t width, std::uint32_t height, std::uint32_t max_side);

// Nearest magnification, linear minification, clamped, mipmaps only when the
// texture is shown smaller than its texels.
ui::TextureOptions frame_texture_options(std::uint32_t divisor, float zoom);

// Renders what the damage covers of the frame.
// A whole frame is rendered over the pool when there is one, into the
// recycled picture's buffer when one is given.
FramePixels render_frame_pixels(const core::Document& document, bool square, std::uint32_t divisor,
                                std::uint64_t frame, const core::Damage& damage, std::optional<std::size_t> solo,
                                std::optional<std::size_t> live_layer, core::LiveCache* cache,
                                core::WorkerPool* pool = nullptr, render::Picture* recycled = nullptr);

// Brings both textures up to date; the frame's full pixel size, or none
// when the frame cannot be rendered.
std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_textures(FrameTextures& textures, OnionSwitches onion,
                                                                      const FramePass& pass, core::Session& session);

// Frees both textures.
void release_frame_textures(FrameTextures& textures, ui::Textures& gpu);

}  // namespace quillmere::app
