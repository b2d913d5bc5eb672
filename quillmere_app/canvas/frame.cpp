/*
 * Keeps the canvas and onion skin textures in step with the drawing and renders again only what
 * its damage covers. frame_textures runs once per pass: it takes the session's damage, chooses a
 * divisor, and then either renders at once or starts a FrameJob on a worker thread, whose frame is
 * fetched in a later pass and may go up in bands. Damage that arrives meanwhile is merged into a
 * since value and drawn over that frame once it is in the texture. Render keys tell when a texture
 * or a job belongs to other settings. The job's mutex guards the hand-over between the threads.
 */
#include "quillmere_app/canvas/frame.hpp"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/ui/wake.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_render/onion.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

using core::ComposeRect;
using core::Damage;

using core::ceil_div;

render::ComposeOptions compose_options(std::optional<std::size_t> solo, std::optional<std::size_t> live_layer,
                                       core::LiveCache* cache) {
    return render::ComposeOptions{solo, live_layer, cache};
}

// One rectangle of the frame at scale 1, placed at its pixel position, or
// reduced by the divisor at the position the reduction gives.
render::RenderResult<render::ReducedImage> render_piece(const core::Document& document, std::uint64_t frame,
                                                        ComposeRect rect, bool square, std::uint32_t divisor,
                                                        const render::CellBox& box, const render::ComposeOptions& options) {
    // At scale 1 the texel position is the cell position times the box size: column 3 with a box 8
    // wide starts at texel 24. The reduced path reports its own position, which upload relies on.
    if (divisor < 2) {
        auto picture = render::render_frame(document, frame, rect, render::RenderOptions{1, square}, options);
        if (!picture) return std::unexpected(picture.error());
        return render::ReducedImage{rect.x * box.width, rect.y * box.height, std::move(*picture)};
    }
    return render::render_reduced(document, frame, rect, square, divisor, options);
}

// A new tracker starts as Everything, so whoever first reads it treats the whole drawing as
// changed.
void grow_trackers(core::Session& session, std::size_t count) {
    while (session.damage.size() < count) session.damage.emplace_back(Damage::Everything{});
}

// Taking leaves None behind, so a change is handed out once. The index is not checked:
// grow_trackers has to run first.
Damage take_tracker(core::Session& session, std::size_t index) {
    return std::exchange(session.damage[index], Damage::None{});
}

// The shared-font test is the cheap way out. Only fonts held separately are compared by content,
// so an equal font loaded anew does not throw the cache away.
bool cache_key_holds(const RenderCacheKey& key, std::uint64_t session, const core::Document& document) {
    if (key.session != session || key.palette != document.palette) return false;
    if (key.font.shares_with(document.font)) return true;
    return key.font && document.font && core::font_eq(*key.font, *document.font);
}

// Clears the texture and its size but leaves the key, the options and the drawing. refresh_onion
// counts on that, as it sets the key before it calls this.
void free_slot(TextureSlot& slot, ui::Textures& gpu) {
    if (slot.texture) gpu.destroy(*slot.texture);
    slot.texture.reset();
    slot.size = {};
}

void upload(ui::Textures& gpu, ui::TextureId id, const render::ReducedImage& piece) {
    gpu.update(id, piece.x, piece.y, piece.picture.width, piece.picture.height, piece.picture.pixels);
}

// Zooming across the texture's own size turns mipmaps on or off: the pixels
// stay, only the sampling changes.
void keep_options(TextureSlot& slot, ui::Textures& gpu, ui::TextureOptions options) {
    // The options are noted even when the slot has no texture yet.
    if (slot.texture && slot.options != options) gpu.set_options(*slot.texture, options);
    slot.options = options;
}

// Rebuilds the whole onion skin, or writes the damaged parts of it.
void refresh_onion(FrameTextures& textures, const RenderKey& key, ui::TextureOptions options,
                   const std::optional<Damage>& m, const FramePass& pass, const core::Session& session) {
    // The damage is read without a check, so it must hold a value; frame_textures calls this only
    // when it does.
    TextureSlot& slot = textures.onion;
    ui::Textures& gpu = *pass.textures;
    const core::Document& document = session.document;
    OnionRequest request{session.current_frame, {}, key.square, key.divisor, key.frames_before, key.frames_after,
                         key.solo, pass.pool};
    auto build = [&](ComposeRect rect) -> render::RenderResult<render::ReducedImage> {
        if (!pass.onion || !*pass.onion) return std::unexpected(render::RenderError::Empty);
        request.rect = rect;
        return (*pass.onion)(document, request, textures.cache.live.get());
    };
    // A missing texture, another key or full damage calls for a rebuild; otherwise the damaged
    // pieces are written into the texture in place.
    const bool whole = !slot.texture || slot.key != key || m->is<Damage::Everything>();
    if (whole) {
        slot.key = key;
        auto image = build(ComposeRect{0, 0, document.width, document.height});
        // The old texture goes even if the new image failed. The slot then stays empty, and the
        // missing texture makes the next refresh build the whole skin again.
        free_slot(slot, gpu);
        if (!image) return;
        const render::Picture& p = image->picture;
        slot.texture = gpu.create(p.width, p.height, p.pixels, options, "onion-skin");
        slot.options = options;
        // The pixels are in the texture by now, and freeing a large picture is left to a worker.
        core::free_on_worker(pass.pool, std::move(*image));
        return;
    }
    PieceWalk walk = piece_walk(*m);
    while (auto rect = next_render_piece(walk)) {
        auto clipped = clip_piece(*rect, document.width, document.height);
        if (!clipped) continue;
        // A piece that cannot be rendered keeps what the texture showed.
        if (auto image = build(*clipped)) upload(gpu, *slot.texture, *image);
    }
    keep_options(slot, gpu, options);
}

// The texels a damage covers, reduced by the divisor.
std::uint64_t damage_texels(const Damage& damage, const core::Document& document, const render::CellBox& box,
                            std::uint32_t divisor) {
    const std::uint64_t columns = document.width;
    const std::uint64_t rows = document.height;
    std::uint64_t cells = 0;
    // Everything has no pieces to walk, so its cells are counted here and the loop below adds
    // none.
    if (damage.is<Damage::Everything>()) cells = columns * rows;
    PieceWalk walk = piece_walk(damage);
    while (auto rect = next_render_piece(walk)) {
        if (auto clipped = clip_piece(*rect, document.width, document.height))
            cells += std::uint64_t{clipped->width} * clipped->height;
    }
    // The sums are 64-bit, so large drawings do not overflow. Full damage on 80 x 50 cells with an
    // 8 x 16 box and divisor 2 is 4000 * 128 / 4 = 128000 texels.
    return cells * box.width * box.height / (std::uint64_t{divisor} * divisor);
}

void put_whole(TextureSlot& slot, ui::Textures& gpu, const render::Picture& picture, ui::TextureOptions options) {
    if (!slot.texture)
        slot.texture = gpu.create(picture.width, picture.height, picture.pixels, options, "canvas");
    else
        gpu.replace(*slot.texture, picture.width, picture.height, picture.pixels, options);
    slot.options = options;
    // The size is kept so that holds_memory_for can later tell whether a new frame fits this
    // texture.
    slot.size = {picture.width, picture.height};
}

// A row of texels, each the mean of the 2 x 2 below it in two rows above,
// rounded as any other mean: the loop most levels spend their time in.
void halve_row(std::uint8_t* out, const std::uint8_t* top, const std::uint8_t* bottom, std::uint32_t width) {
    // Each output texel reads two neighbours, four bytes apart, from both rows. Adding 2 before
    // the division rounds to the nearest: 1, 2, 2, 2 sum to 7 and give 2, not 1.
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* a = top + std::size_t{x} * 8;
        const std::uint8_t* b = bottom + std::size_t{x} * 8;
        for (std::uint32_t c = 0; c < 4; ++c)
            out[std::size_t{x} * 4 + c] = static_cast<std::uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2u) / 4u);
    }
}

// The next smaller level: each texel the mean of sx x sy texels above.
render::Picture halved(const render::Picture& above, std::uint32_t sx, std::uint32_t sy, core::WorkerPool* pool) {
    render::Picture level;
    // The division drops a remainder, so a picture 5 wide gives a level 2 wide whose texels do not
    // read the last column.
    level.width = above.width / sx;
    level.height = above.height / sy;
    level.pixels.resize(std::size_t{level.width} * level.height * 4);
    const std::uint32_t count = sx * sy;
    // Each task writes only its own rows of the level and reads the finished one above, so the
    // threads need no lock.
    core::parallel_for(pool, level.height, render::rows_per_piece(level.height, pool),
                       [&](std::size_t begin, std::size_t end) {
                           for (std::size_t y = begin; y < end; ++y) {
                               std::uint8_t* out = level.pixels.data() + y * level.width * 4;
                               if (sx == 2 && sy == 2) {
                                   const std::uint8_t* top = above.pixels.data() + 2 * y * above.width * 4;
                                   halve_row(out, top, top + std::size_t{above.width} * 4, level.width);
                                   continue;
                               }
                               // The general path serves a side that has already shrunk to one
                               // texel, where the step in that direction is 1. Adding half the
                               // count rounds as halve_row does.
                               for (std::uint32_t x = 0; x < level.width; ++x) {
                                   for (std::uint32_t c = 0; c < 4; ++c) {
                                       std::uint32_t sum = 0;
                                       for (std::uint32_t dy = 0; dy < sy; ++dy) {
                                           const std::size_t row = (y * sy + dy) * above.width;
                                           for (std::uint32_t dx = 0; dx < sx; ++dx)
                                               sum += above.pixels[(row + std::size_t{x} * sx + dx) * 4 + c];
                                       }
                                       *out++ = static_cast<std::uint8_t>((sum + count / 2) / count);
                                   }
                               }
                           }
                       });
    return level;
}

// How many texels of a side make one of the next smaller level's: a side
// of one stays one.
std::uint32_t level_step(std::uint32_t side) { return side > 1 ? 2 : 1; }

}  // namespace

// Returns the levels below the picture, largest first, down to 1 x 1. A 6 x 3 picture gives 3 x 1
// and then 1 x 1; a 1 x 1 picture gives none.
std::vector<render::Picture> smaller_levels(const render::Picture& picture, core::WorkerPool* pool) {
    std::vector<render::Picture> levels;
    while (true) {
        // This may refer into the vector that grows below. It holds because halved has finished
        // reading before push_back can move the elements.
        const render::Picture& above = levels.empty() ? picture : levels.back();
        if (above.width <= 1 && above.height <= 1) return levels;
        levels.push_back(halved(above, level_step(above.width), level_step(above.height), pool));
    }
}

namespace {

// The levels of a piece placed at (x, y) in a texture of width x height, for
// as long as each level of it is made of the piece's own texels alone.
std::vector<render::Picture> piece_levels(const render::ReducedImage& piece, std::uint32_t width,
                                          std::uint32_t height) {
    std::vector<render::Picture> levels;
    std::uint32_t x = piece.x;
    std::uint32_t y = piece.y;
    const render::Picture* above = &piece.picture;
    // The position has to be even on both axes, and the size even unless the piece reaches the
    // texture's edge; otherwise a smaller texel would mix in neighbours the piece does not hold. A
    // piece of 8 x 8 at (8, 8) in a 64 x 64 texture gives 4 x 4 at (4, 4), 2 x 2 at (2, 2) and 1 x
    // 1 at (1, 1), and then ends.
    while (width >= 2 && height >= 2 && x % 2 == 0 && y % 2 == 0 &&
           (above->width % 2 == 0 || x + above->width == width) &&
           (above->height % 2 == 0 || y + above->height == height) && above->width >= 2 && above->height >= 2) {
        // Without a pool the work stays on the calling thread, since pieces are usually small.
        levels.push_back(halved(*above, 2, 2, nullptr));
        // The pointer is set anew after each push, because the vector may have moved its elements.
        above = &levels.back();
        x /= 2;
        y /= 2;
        width /= 2;
        height /= 2;
    }
    return levels;
}

// A piece into the texture, with its levels when the texture's came with it.
void upload_piece(const FrameTextures& textures, ui::Textures& gpu, const render::ReducedImage& piece,
                  std::uint32_t width, std::uint32_t height, bool with_levels) {
    const ui::TextureId id = *textures.canvas.texture;
    // Here only the full-size level is written. When the texture has levels of its own that are
    // not being sampled, frame_textures notes the damage in stale_levels and redraws it once they
    // are.
    if (!textures.own_levels || !with_levels) {
        upload(gpu, id, piece);
        return;
    }
    const std::vector<render::Picture> smaller = piece_levels(piece, width, height);
    std::vector<ui::TextureLevel> levels{{piece.picture.width, piece.picture.height, piece.picture.pixels}};
    for (const render::Picture& level : smaller) levels.push_back({level.width, level.height, level.pixels});
    gpu.update_levels(id, piece.x, piece.y, levels);
}

}  // namespace

const OnionBuilder& onion_skin_builder() {
    // Built on the first call and shared afterwards. No live layer is passed on, so the skin is
    // composed without one.
    static const OnionBuilder builder = [](const core::Document& document, const OnionRequest& request,
                                           core::LiveCache* cache) {
        const render::OnionRender settings{request.rect, request.square, request.divisor,
                                           render::ComposeOptions{request.solo, std::nullopt, cache}, request.pool};
        return render::onion_skin(document, request.frame, settings, request.frames_before, request.frames_after);
    };
    return builder;
}

// One frame's work, shared between the thread that asks for it and the worker. The inputs are
// filled in before the thread starts; the outputs may be read once done is seen true under the
// mutex. Both sides hold it by shared pointer, so neither can free it under the other.
struct FrameJob {
    core::Document document;  // a copy: it shares the cells
    bool square = false;
    std::uint32_t divisor = 1;
    std::uint64_t frame = 0;
    std::optional<std::size_t> solo;
    std::shared_ptr<core::WorkerPool> pool;
    core::LiveCache cache;  // its own: a cache serves one composition at a time
    std::mutex mutex;       // guards done and result
    std::condition_variable ended;
    bool done = false;
    FramePixels result;
    std::vector<render::Picture> levels;  // below the frame's own, when made
    std::unique_ptr<ui::TextureMemory> memory;  // for its texture, when it needs new memory
};

// What a job produced, moved out of it so that it can be put into a texture or freed on its own.
struct FinishedFrame {
    FramePixels pixels;
    std::vector<render::Picture> levels;
    std::unique_ptr<ui::TextureMemory> memory;
};

namespace {

void run_frame_job(FrameJob& job) {
    // The texture's memory is touched here on the worker, which spares the pass that later makes
    // the texture from doing it.
    if (job.memory) job.memory->touch(job.pool.get());
    // With full damage the result is either a whole frame or a failure, never pieces.
    FramePixels pixels = render_frame_pixels(job.document, job.square, job.divisor, job.frame, Damage::Everything{},
                                             job.solo, std::nullopt, &job.cache, job.pool.get());
    // The copy of the drawing is let go as soon as it has been rendered, so its shared cells are
    // not held while the levels are made.
    job.document = core::Document{};
    // Made whatever the zoom: a view zoomed out later finds them ready.
    std::vector<render::Picture> levels;
    if (const auto* whole = std::get_if<WholeFrame>(&pixels)) levels = smaller_levels(whole->picture, job.pool.get());
    {
        // The levels are finished before the lock is taken. take_finished waits on this mutex from
        // the window's pass, so only moves happen under it.
        std::lock_guard lock(job.mutex);
        job.result = std::move(pixels);
        job.levels = std::move(levels);
        job.done = true;
    }
    // A wait_all that wakes here may drop its pointer at once; the thread's own pointer keeps the
    // job alive until this function returns.
    job.ended.notify_all();
    ui::wake_ui();
}

std::shared_ptr<FrameJob> start_frame_job(const core::Document& document, bool square, std::uint32_t divisor,
                                          std::uint64_t frame, std::optional<std::size_t> solo,
                                          std::shared_ptr<core::WorkerPool> pool, std::uint64_t memory_bytes) {
    auto job = std::make_shared<FrameJob>();
    // Taken here: the memory must come from the heap of the thread that makes
    // the texture.
    if (memory_bytes > 0) job->memory = std::make_unique<ui::TextureMemory>(static_cast<std::size_t>(memory_bytes));
    job->document = document;
    job->square = square;
    job->divisor = divisor;
    job->frame = frame;
    job->solo = solo;
    job->pool = std::move(pool);
    // The lambda holds the job by value, which keeps it alive for the thread. If no thread could
    // be started the result is null, and frame_textures renders the frame itself in the same pass.
    if (!spawn_named_thread(std::string(work_thread_name), [job] { run_frame_job(*job); })) return nullptr;
    return job;
}

// The finished frame, once.
std::optional<FinishedFrame> take_finished(FrameJob& job) {
    // The done flag stays set, so a second call would hand out emptied values. The caller drops
    // its on_worker entry as soon as it gets a frame.
    std::lock_guard lock(job.mutex);
    if (!job.done) return std::nullopt;
    return FinishedFrame{std::move(job.result), std::move(job.levels), std::move(job.memory)};
}

// A texture last given another drawing goes up as a first one would: filling
// it in one pass costs as much as making it.
bool holds_memory_for(const TextureSlot& slot, const render::Picture& picture, std::uint64_t drawing) {
    return slot.drawing == drawing && slot.size == ui::LevelSize{picture.width, picture.height};
}

// A whole frame with its smaller levels; true when it has them.
bool put_with_levels(TextureSlot& slot, ui::Textures& gpu, const render::Picture& picture,
                     std::span<const render::Picture> smaller, ui::TextureOptions options) {
    // A 1 x 1 frame has no smaller levels and goes up as a plain picture. The result becomes
    // own_levels, which decides whether later pieces must bring levels too.
    if (smaller.empty()) {
        put_whole(slot, gpu, picture, options);
        return false;
    }
    // Level 0 is the frame itself, and the rest follow from large to small as smaller_levels made
    // them.
    std::vector<ui::TextureLevel> levels{{picture.width, picture.height, picture.pixels}};
    for (const render::Picture& level : smaller) levels.push_back({level.width, level.height, level.pixels});
    if (!slot.texture) slot.texture = gpu.create_with_levels(levels, options, "canvas");
    else gpu.replace_levels(*slot.texture, levels, options);
    slot.options = options;
    slot.size = {picture.width, picture.height};
    return true;
}

// A whole frame from a worker thread, with the levels it brought.
bool put_finished(TextureSlot& slot, ui::Textures& gpu, const FinishedFrame& finished, ui::TextureOptions options) {
    // std::get throws if the job failed, so the caller has to check for a WholeFrame first.
    return put_with_levels(slot, gpu, std::get<WholeFrame>(finished.pixels).picture, finished.levels, options);
}

std::vector<ui::LevelSize> level_sizes(const std::vector<render::Picture>& levels) {
    std::vector<ui::LevelSize> sizes;
    for (const render::Picture& level : levels) sizes.push_back({level.width, level.height});
    return sizes;
}

// Makes a texture from the sizes alone; send_bands fills it over later passes. The frame comes
// first in the list, so a picture's index is also its texture level. The frame must be a
// WholeFrame.
BandUpload start_band_upload(ui::Textures& gpu, FinishedFrame finished, ui::TextureOptions options, const RenderKey& key,
                         Damage since) {
    BandUpload band_upload;
    // Holds the first bands back by one pass, so making the texture and filling it do not fall in
    // the same one.
    band_upload.made_now = true;
    band_upload.levels.push_back(std::move(std::get<WholeFrame>(finished.pixels).picture));
    for (render::Picture& level : finished.levels) band_upload.levels.push_back(std::move(level));
    band_upload.texture = gpu.create_levels(level_sizes(band_upload.levels), options, "canvas");
    band_upload.options = options;
    band_upload.key = key;
    band_upload.since = std::move(since);
    return band_upload;
}

// True once every band is in.
bool send_bands(BandUpload& band_upload, ui::Textures& gpu, std::uint64_t texels) {
    const std::vector<ui::LevelSize> sizes = level_sizes(band_upload.levels);
    // next_bands moves the cursor on, so each call carries on where the last one stopped. A band
    // covers full rows, which makes its pixels one unbroken run in the picture.
    for (const Band& band : next_bands(sizes, band_upload.cursor, texels)) {
        const render::Picture& picture = band_upload.levels[band.level];
        const std::size_t row_bytes = std::size_t{picture.width} * 4;
        gpu.update_level(band_upload.texture, static_cast<std::uint32_t>(band.level), 0, band.row, picture.width,
                         band.rows, std::span(picture.pixels).subspan(band.row * row_bytes, band.rows * row_bytes));
    }
    return band_upload.cursor.level >= band_upload.levels.size();
}

// Destroys only the texture being filled. The one in the canvas slot stays and can still be shown.
void drop_banded(FrameTextures& textures, ui::Textures& gpu, core::WorkerPool* pool) {
    if (!textures.band_upload) return;
    gpu.destroy(textures.band_upload->texture);
    core::free_on_worker(pool, std::move(textures.band_upload->levels));
    textures.band_upload.reset();
}

}  // namespace

std::vector<Band> next_bands(std::span<const ui::LevelSize> sizes, BandCursor& cursor, std::uint64_t texels) {
    std::vector<Band> bands;
    std::uint64_t left = texels;
    while (cursor.level < sizes.size()) {
        const ui::LevelSize size = sizes[cursor.level];
        // A finished level is stepped over even when no budget is left. The cursor thus passes the
        // last level in the same call that sends its last row, and send_bands sees at once that it
        // is done.
        if (size.width == 0 || cursor.row >= size.height) {
            ++cursor.level;
            cursor.row = 0;
            continue;
        }
        // With a budget of 3000 texels and a level of 100 x 50, the first call takes 30 rows. The
        // next takes the remaining 20 and has 1000 texels left, enough for 20 rows of the 50 wide
        // level below.
        std::uint64_t rows = std::min<std::uint64_t>(left / size.width, size.height - cursor.row);
        // The first band gets at least one row, or a budget smaller than one row would never
        // finish the upload.
        if (bands.empty()) rows = std::max<std::uint64_t>(rows, 1);
        if (rows == 0) break;
        bands.push_back(Band{cursor.level, cursor.row, static_cast<std::uint32_t>(rows)});
        // The forced row may cost more than is left, so the subtraction stops at 0 instead of
        // wrapping.
        left -= std::min(left, rows * size.width);
        cursor.row += static_cast<std::uint32_t>(rows);
    }
    return bands;
}

std::uint64_t prefault_bytes(const ui::Textures& gpu, ui::LevelSize now, ui::LevelSize next) {
    // Nothing is needed when textures do not live in main memory, or when the texture already has
    // the next frame's size and its memory can be used again.
    if (!gpu.textures_in_memory() || now == next) return 0;
    std::uint64_t bytes = 0;
    // The levels' sizes as smaller_levels makes them.
    for (ui::LevelSize level = next;;) {
        // Four bytes a texel over all levels: 4 x 4 gives 64 + 16 + 4 = 84 bytes.
        bytes += std::uint64_t{level.width} * level.height * 4;
        if (level.width <= 1 && level.height <= 1) break;
        level = {level.width / level_step(level.width), level.height / level_step(level.height)};
    }
    // Below the threshold the answer is 0, and start_frame_job then takes no memory in advance.
    return bytes >= prefault_least ? bytes : 0;
}

// The jobs held so far are waited for before the list is replaced; otherwise their threads would
// run on with nobody left to wait for them.
WorkerJobs& WorkerJobs::operator=(WorkerJobs&& other) noexcept {
    wait_all();
    running_ = std::move(other.running_);
    return *this;
}

// Blocks until the threads have delivered, so no job is still rendering once its owner is gone.
WorkerJobs::~WorkerJobs() { wait_all(); }

void WorkerJobs::add(std::shared_ptr<FrameJob> job) { running_.push_back(std::move(job)); }

void WorkerJobs::forget_finished(const FrameJob* awaited) {
    // Drops the finished jobs from the list. The awaited one keeps its result, because
    // frame_textures still holds it and calls take_finished right afterwards; the others' frames
    // are freed on a worker.
    std::erase_if(running_, [&](const std::shared_ptr<FrameJob>& job) {
        std::lock_guard lock(job->mutex);
        if (!job->done) return false;
        if (job.get() != awaited)
            core::free_on_worker(job->pool.get(), FinishedFrame{std::move(job->result), std::move(job->levels), std::move(job->memory)});
        return true;
    });
}

void WorkerJobs::wait_all() {
    for (const std::shared_ptr<FrameJob>& job : running_) {
        std::unique_lock lock(job->mutex);
        // The predicate is tested before sleeping, so a job that ended earlier does not block. The
        // wait relies on run_frame_job setting done whether or not the render succeeded.
        job->ended.wait(lock, [&] { return job->done; });
    }
    running_.clear();
}

// None and Everything both give an empty walk, so callers have to treat Everything on their own.
PieceWalk piece_walk(const Damage& damage) {
    PieceWalk walk;
    if (const auto* rect = std::get_if<Damage::Rect>(&damage.value)) walk.rect = *rect;
    if (const auto* tiles = std::get_if<Damage::Tiles>(&damage.value)) walk.mask = tiles->mask;
    return walk;
}

std::optional<ComposeRect> next_render_piece(PieceWalk& walk) {
    if (walk.rect) {
        // A plain rectangle is handed out once and then cleared, after which the empty mask ends
        // the walk.
        const Damage::Rect r = *walk.rect;
        walk.rect.reset();
        return ComposeRect{r.x, r.y, r.width, r.height};
    }
    const auto first = std::find_if(walk.mask.begin(), walk.mask.end(), [](std::uint32_t row) { return row != 0; });
    if (first == walk.mask.end()) return std::nullopt;
    const auto d = static_cast<std::uint32_t>(first - walk.mask.begin());
    const std::uint32_t row = *first;
    // Finds the lowest run of set bits in the first row that has any. For the row 0110 the run
    // starts at bit 1 and is 2 long, so the mask is 0110 again.
    const auto e = static_cast<std::uint32_t>(std::countr_zero(row));
    const auto f = static_cast<std::uint32_t>(std::countr_one(row >> e));
    // Shifting a 32-bit value by 32 is undefined, so a full row gets its mask directly.
    const std::uint32_t run = f == 32 ? 0xFFFF'FFFFu : ((1u << f) - 1u) << e;
    std::uint32_t rows = 0;
    // The run grows downwards while the rows below have all its bits, and those bits are cleared.
    // The first row matches by construction, so each call removes at least one tile and the walk
    // ends.
    for (std::uint32_t y = d; y < core::damage_tile_rows && (walk.mask[y] & run) == run; ++y) {
        walk.mask[y] &= ~run;
        ++rows;
    }
    const std::uint32_t side = core::damage_tile_side;
    // From tiles to cells. The last tiles may reach past the drawing, so callers pass the result
    // through clip_piece.
    return ComposeRect{side * e, side * d, side * f, side * rows};
}

std::optional<ComposeRect> clip_piece(ComposeRect rect, std::uint32_t columns, std::uint32_t rows) {
    // The start is tested before the subtraction, which would wrap for a piece beyond the edge.
    // With 50 columns, a piece at 48 that is 16 wide keeps 2.
    const std::uint32_t width = rect.x < columns ? std::min(rect.width, columns - rect.x) : 0;
    const std::uint32_t height = rect.y < rows ? std::min(rect.height, rows - rect.y) : 0;
    if (width == 0 || height == 0) return std::nullopt;
    return ComposeRect{rect.x, rect.y, width, height};
}

std::uint32_t frame_divisor(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
    // A limit of 0 counts as 1; no side could ever fit into 0, and the loop would not end.
    const std::uint64_t j = std::max<std::uint32_t>(max_side, 1);
    // With i as large as both sides each side is one texel, so this ends.
    for (std::uint64_t i = 1;; ++i) {
        // Takes the smallest divisor at which both sides and the total fit. For 10000 x 3000 and a
        // side limit of 4096, 2 still leaves 5000 and 3 gives 3334 x 1000, provided the total is
        // within its own limit.
        const std::uint64_t w = ceil_div(width, i);
        const std::uint64_t h = ceil_div(height, i);
        if (w <= j && h <= j && w * h <= max_frame_texels) return static_cast<std::uint32_t>(i);
    }
}

ui::TextureOptions frame_texture_options(std::uint32_t divisor, float zoom) {
    // A texel of the reduced frame spans divisor * zoom screen pixels. Divisor 2 at zoom 0.4 gives
    // 0.8, less than one pixel, so the smaller levels are sampled; frame_textures reads that back
    // as a mipmap value other than 2.
    const bool smaller = static_cast<float>(divisor) * zoom < 1.0f;
    return ui::TextureOptions{0, 1, 0, static_cast<std::uint8_t>(smaller ? 1 : 2)};
}

FramePixels render_frame_pixels(const core::Document& document, bool square, std::uint32_t divisor,
                                std::uint64_t frame, const Damage& damage, std::optional<std::size_t> solo,
                                std::optional<std::size_t> live_layer, core::LiveCache* cache,
                                core::WorkerPool* pool, render::Picture* recycled) {
    if (damage.is<Damage::None>()) return NoPixels{};
    if (!document.font) text::fail("a drawing always has a font");
    const render::ComposeOptions options = compose_options(solo, live_layer, cache);
    const render::CellBox box = render::cell_box(*document.font, square);
    // Full damage yields one whole frame. The recycled picture is offered only at divisor 1, where
    // the frame is rendered without a reduction.
    if (damage.is<Damage::Everything>()) {
        const ComposeRect all{0, 0, document.width, document.height};
        if (divisor == 1) {
            auto picture =
                render::render_frame(document, frame, all, render::RenderOptions{1, square}, options, pool, recycled);
            if (!picture) return RenderFailed{picture.error()};
            return WholeFrame{std::move(*picture)};
        }
        auto reduced = render::render_reduced(document, frame, all, square, divisor, options, pool);
        if (!reduced) return RenderFailed{reduced.error()};
        return WholeFrame{std::move(reduced->picture)};
    }
    if (const auto* rect = std::get_if<Damage::Rect>(&damage.value); rect && divisor == 1) {
        // Clipped like every piece: a rectangle reaching past the drawing
        // would fail the render.
        auto clipped = clip_piece(ComposeRect{rect->x, rect->y, rect->width, rect->height}, document.width,
                                  document.height);
        // Damage wholly outside the drawing is an empty list of pieces and not a failure, since a
        // failure would make frame_textures give up the texture.
        if (!clipped) return FramePieces{};
        auto piece = render_piece(document, frame, *clipped, square, divisor, box, options);
        if (!piece) return RenderFailed{piece.error()};
        return std::move(*piece);
    }
    FramePieces out;
    PieceWalk walk = piece_walk(damage);
    // Tiles, and a rectangle at a larger divisor, come through here. One failed piece discards
    // those already rendered, so a half-updated frame is not reported as good.
    while (auto rect = next_render_piece(walk)) {
        auto clipped = clip_piece(*rect, document.width, document.height);
        if (!clipped) continue;
        auto piece = render_piece(document, frame, *clipped, square, divisor, box, options);
        if (!piece) return RenderFailed{piece.error()};
        out.pieces.push_back(std::move(*piece));
    }
    return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_textures(FrameTextures& textures, OnionSwitches onion,
                                                                      const FramePass& pass, core::Session& session) {
    if (!pass.textures) text::fail("the frame textures need the texture manager");
    ui::Textures& gpu = *pass.textures;
    const std::uint32_t j = std::max<std::uint32_t>(gpu.max_side(), 1);
    // Taking the damage empties it in the session, so from here on each change has to be drawn,
    // merged into a since value or kept in stale_levels, or it would never show.
    Damage d = core::take_damage(session);
    grow_trackers(session, 4);
    // The flag is only raised here; nothing in this function clears it.
    if (!take_tracker(session, floating_tracker).is<Damage::None>()) textures.floating_refresh = true;

    const core::Document& document = session.document;
    if (!document.font) text::fail("a drawing always has a font");
    // A live layer is the current one when it has a live effect and an overlay is active. Its
    // frames are rendered in this pass and not given to a worker.
    const bool live = core::overlay_active(session) &&
                      core::has_live_effect(document, static_cast<std::size_t>(session.current_layer), std::nullopt);
    const std::optional<std::size_t> live_layer =
        live ? std::optional(static_cast<std::size_t>(session.current_layer)) : std::nullopt;
    const bool square = pass.preview_square.value_or(render::document_square(document));
    const render::CellBox box = render::cell_box(*document.font, square);
    const std::uint32_t w = box.width * document.width;
    const std::uint32_t h = box.height * document.height;
    const std::uint32_t divisor = frame_divisor(w, h, j);
    const ui::TextureOptions options = frame_texture_options(divisor, pass.zoom);

    // The onion skin waits while a live layer is edited; its damage stays.
    const RenderKey onion_key{pass.solo, std::nullopt, w, h, divisor, square, onion.frames_before,
                              onion.frames_after, pass.session_identity};
    std::optional<Damage> onion_damage;
    const bool onion_waits = live && textures.onion.texture && textures.onion.key == onion_key;
    // While the skin waits, its tracker is not taken, so the changes add up there and are drawn
    // once the live edit ends.
    if (onion.show && !onion_waits) {
        grow_trackers(session, 2);
        onion_damage = take_tracker(session, onion_tracker);
    }

    // The onion counts are left at 0, so changing how many neighbours show does not redraw the
    // canvas.
    const RenderKey canvas_key{pass.solo, live_layer, w, h, divisor, square, 0, 0, pass.session_identity};
    // A frame rendering on a worker thread for another key is of no use now.
    if (textures.on_worker && textures.on_worker->key != canvas_key) textures.on_worker.reset();
    textures.jobs.forget_finished(textures.on_worker ? textures.on_worker->job.get() : nullptr);
    if (textures.band_upload && textures.band_upload->key != canvas_key) drop_banded(textures, gpu, pass.pool);
    // With no texture and none on its way, or with other settings, piecewise damage has nothing
    // valid to be drawn onto.
    if ((!textures.canvas.texture && !textures.on_worker && !textures.band_upload) || textures.canvas.key != canvas_key)
        d = Damage::Everything{};
    textures.canvas.key = canvas_key;

    RenderCache& cache = textures.cache;
    // Cached live results depend on the palette, the font and the session, so a change in one of
    // them starts an empty cache.
    if (!cache.key || !cache_key_holds(*cache.key, pass.session_identity, document)) {
        cache.key = RenderCacheKey{pass.session_identity, document.palette, document.font};
        cache.live = std::make_unique<core::LiveCache>();
    }

    // What changes while a frame renders on a worker thread is drawn over it
    // once it has finished.
    std::optional<FinishedFrame> finished;
    if (textures.on_worker) {
        WorkerRender& on_worker = *textures.on_worker;
        // While the job runs, new damage is only collected, and the texture goes on showing the
        // older frame. When the frame arrives, the collected damage becomes this pass's damage.
        on_worker.since = core::merge_damage(on_worker.since, d);
        d = Damage::None{};
        finished = take_finished(*on_worker.job);
        if (finished) {
            // Its levels are made from the drawing as it was when it started.
            textures.stale_levels = Damage::None{};
            d = on_worker.since;
            textures.on_worker.reset();
        }
    }
    TextureSlot& slot = textures.canvas;
    // A texture without memory for the frame (the first, or another
    // drawing's) is made anew: the bands follow over the next passes.
    if (finished && std::holds_alternative<WholeFrame>(finished->pixels) && !finished->levels.empty() &&
        (!slot.texture ||
         !holds_memory_for(slot, std::get<WholeFrame>(finished->pixels).picture, pass.session_identity))) {
        Damage since = std::exchange(d, Damage::None{});
        // Moved out first because start_band_upload takes over the rest of the finished frame. It
        // is opened just before the texture is made.
        const std::unique_ptr<ui::TextureMemory> memory = std::move(finished->memory);
        if (memory) memory->open();
        textures.band_upload = start_band_upload(gpu, std::move(*finished), options, canvas_key, std::move(since));
        finished.reset();
    }
    if (textures.band_upload) {
        BandUpload& band_upload = *textures.band_upload;
        // Pieces cannot be drawn into a half-filled texture: a later band, made from the older
        // frame, would overwrite them.
        band_upload.since = core::merge_damage(band_upload.since, d);
        d = Damage::None{};
        // Its memory is made in the pass it finished in; the bands follow.
        if (!std::exchange(band_upload.made_now, false) && send_bands(band_upload, gpu, pass.band_texels)) {
            // The old texture is freed only when the new one is complete, so the canvas has
            // something to show during the upload.
            free_slot(slot, gpu);
            slot.texture = band_upload.texture;
            slot.options = band_upload.options;
            slot.size = {band_upload.levels.front().width, band_upload.levels.front().height};
            slot.drawing = band_upload.key.drawing;
            textures.own_levels = true;
            textures.stale_levels = Damage::None{};
            // What changed since the frame was started is now drawn over it, further down in this
            // pass.
            d = std::move(band_upload.since);
            // The texture let go (the last drawing's, or of another size) left its memory in the heap.
            core::free_on_worker_and_give_back(pass.pool, std::move(band_upload.levels));
            textures.band_upload.reset();
        }
    }
    const bool sampled_levels = options.mipmap != 2;
    // The smaller levels are about to be sampled, so areas whose levels lag behind are drawn again
    // with their levels. While a frame is on its way this is put off.
    if (sampled_levels && !textures.on_worker && !textures.band_upload)
        d = core::merge_damage(std::move(d), std::exchange(textures.stale_levels, Damage::None{}));
    // Damage above the limit is rendered as a whole frame on a worker, so the window does not wait
    // for it.
    if (!live && pass.worker_texels && damage_texels(d, document, box, divisor) > *pass.worker_texels) {
        const ui::LevelSize next{static_cast<std::uint32_t>(ceil_div(w, divisor)),
                                 static_cast<std::uint32_t>(ceil_div(h, divisor))};
        // Another drawing's texture holds no memory for this one's frame.
        const ui::LevelSize held = slot.drawing == pass.session_identity ? slot.size : ui::LevelSize{};
        if (auto job = start_frame_job(document, square, divisor, session.current_frame, pass.solo, pass.worker_render_pool,
                                       prefault_bytes(gpu, held, next))) {
            // The job has its own copy of the drawing as it is now, so the damage in hand is
            // covered and since starts at None. If no thread started, d is untouched and is
            // rendered below.
            textures.on_worker = WorkerRender{job, canvas_key, Damage::None{}};
            textures.jobs.add(std::move(job));
            d = Damage::None{};
        }
    }
    // Whole tiles keep the pieces' levels their own.
    if (const auto* rect = std::get_if<Damage::Rect>(&d.value);
        rect && textures.own_levels && sampled_levels && !finished) {
        Damage::Tiles tiles;
        core::add_rect_to_tiles(tiles.mask, *rect);
        d = tiles;
    }
    // Pieces drawn now will update the full-size level only, so their area is remembered for the
    // time the levels are sampled. Full damage is left out because it brings new levels.
    if (textures.own_levels && !sampled_levels && !d.is<Damage::Everything>())
        textures.stale_levels = core::merge_damage(std::move(textures.stale_levels), d);
    // With the damage emptied above this returns NoPixels, and the uploads further down have
    // nothing to do.
    FramePixels p = render_frame_pixels(document, square, divisor, session.current_frame, d, pass.solo, live_layer,
                                        cache.live.get(), pass.pool, &cache.recycled);

    if (!onion.show) {
        // Hiding the skin frees its texture and its key, so showing it again builds it from
        // scratch.
        free_slot(textures.onion, gpu);
        textures.onion.key.reset();
    } else if (onion_damage) {
        refresh_onion(textures, onion_key, options, onion_damage, pass, session);
    } else {
        keep_options(textures.onion, gpu, options);
    }

    // The worker's frame goes up before the pieces in p, which hold the changes made since it was
    // started; the other way round it would cover them. Frames that go up in bands have left
    // finished empty by now.
    if (finished && std::holds_alternative<WholeFrame>(finished->pixels)) {
        if (finished->memory) finished->memory->open();
        textures.own_levels = put_finished(slot, gpu, *finished, options);
        slot.drawing = pass.session_identity;
        finished->memory.reset();
    }
    // Read before finished is moved away on the next line.
    const bool finished_failed = finished && std::holds_alternative<RenderFailed>(finished->pixels);
    // Uploaded: freeing the frame and its levels here would stall the window.
    if (finished) core::free_on_worker(pass.pool, std::move(*finished));
    // After a failure the slot is left without a texture or a key and nothing is on its way, so
    // the next pass treats the whole drawing as damaged and tries again.
    if (std::holds_alternative<RenderFailed>(p) || finished_failed) {
        textures.on_worker.reset();
        drop_banded(textures, gpu, pass.pool);
        textures.own_levels = false;
        textures.stale_levels = Damage::None{};
        free_slot(slot, gpu);
        slot.key.reset();
        return std::nullopt;
    }
    // Rounded up like the sizes in frame_divisor, so a partial texel at the right or bottom edge
    // counts as part of the texture.
    const auto texels_across = static_cast<std::uint32_t>(ceil_div(w, divisor));
    const auto texels_down = static_cast<std::uint32_t>(ceil_div(h, divisor));
    if (auto* whole = std::get_if<WholeFrame>(&p)) {
        // Its levels come with it, whatever the zoom: the driver making them
        // the first time compiles a shader for a tenth of a second.
        std::vector<render::Picture> smaller = smaller_levels(whole->picture, pass.pool);
        textures.own_levels = put_with_levels(slot, gpu, whole->picture, smaller, options);
        textures.stale_levels = Damage::None{};
        slot.drawing = pass.session_identity;
        core::free_on_worker(pass.pool, std::move(smaller));
        // The uploaded picture is kept as the buffer the next full render may use again, and the
        // one kept before it is freed on a worker.
        core::free_on_worker(pass.pool, std::exchange(cache.recycled, std::move(whole->picture)));
    } else if (auto* piece = std::get_if<render::ReducedImage>(&p)) {
        upload_piece(textures, gpu, *piece, texels_across, texels_down, sampled_levels);
    } else if (auto* pieces = std::get_if<FramePieces>(&p)) {
        for (const render::ReducedImage& each : pieces->pieces)
            upload_piece(textures, gpu, each, texels_across, texels_down, sampled_levels);
    }
    // A texture that shows an older frame until one finishes is not sampled
    // anew: its levels would be made for nothing.
    if (!textures.on_worker && !textures.band_upload) keep_options(slot, gpu, options);
    // The size is in texels before the division, so callers get the same numbers whichever divisor
    // was used.
    return std::pair{w, h};
}

void release_frame_textures(FrameTextures& textures, ui::Textures& gpu) {
    // A job still running is not waited for here; it stays in the jobs list. The keys are reset at
    // the end, so the next pass renders the whole frame and skin again.
    textures.on_worker.reset();
    drop_banded(textures, gpu, nullptr);
    textures.own_levels = false;
    textures.stale_levels = Damage::None{};
    free_slot(textures.canvas, gpu);
    free_slot(textures.onion, gpu);
    textures.canvas.key.reset();
    textures.onion.key.reset();
}

}  // namespace quillmere::app
