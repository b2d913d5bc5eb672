/*
 * Runs a decoder on its own thread and passes copies of its canvas to the player through a queue
 * guarded by one mutex. The worker borrows a canvas, waiting while none can be lent, fills it,
 * queues it with its start time and wakes the UI. The player takes the latest frame due at its
 * position, which frees canvases and rouses the worker. Both sides share ownership of the state,
 * so dropping the feed just raises a flag, and the worker leaves at its next check.
 */
#include "quillmere_app/dialogs/gif_preview/feed.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/ui/wake.hpp"

namespace quillmere::app {

// With frames ready at 0, 100 and 200 ms and a position of 150, two are due: the first gives up
// its canvas, the second is shown and the third stays queued.
bool FeedQueue::take_due(double at_ms, FeedFrame& shown) {
    // Noted even when nothing is due, because lend() judges by it whether a ready frame is over.
    position_ms = at_ms;
    std::size_t due = 0;
    while (due < ready.size() && static_cast<double>(ready[due].start_ms) <= at_ms) ++due;
    if (due == 0) return false;
    for (std::size_t i = 0; i + 1 < due; ++i) spare.push_back(std::move(ready[i].canvas.pixels));
    std::vector<std::uint8_t> before = std::move(shown.canvas.pixels);
    shown = std::move(ready[due - 1]);
    ready.erase(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(due));
    // Only the taken frame leaves the count; the canvases of passed frames moved from ready to
    // spare and are still held.
    --held;
    // The canvas shown before may come from an earlier playing: kept only within the budget.
    if (!before.empty() && held < budget) {
        spare.push_back(std::move(before));
        ++held;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> FeedQueue::lend() {
    if (!spare.empty()) {
        std::vector<std::uint8_t> canvas = std::move(spare.back());
        spare.pop_back();
        return canvas;
    }
    if (held < budget) {
        ++held;
        // Empty but already counted; the worker sizes it when it copies the pixels in.
        return std::vector<std::uint8_t>{};
    }
    // A frame already over is passed by the one about to come.
    if (!ready.empty() && static_cast<double>(ready.front().end_ms()) <= position_ms) {
        // The count stays as it is: the canvas passes from ready to the worker.
        std::vector<std::uint8_t> canvas = std::move(ready.front().canvas.pixels);
        ready.pop_front();
        return canvas;
    }
    return std::nullopt;
}

std::size_t feed_canvases(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t small_canvas = 16u << 20;
    // At 4 bytes a pixel, 2048 x 2048 is exactly 16 MiB and gets 3 canvases; one more row gets 1.
    // Widening first keeps the product out of 32 bits.
    return std::uint64_t{width} * height * 4 <= small_canvas ? 3 : 1;
}

struct GifFrameFeed::Shared {
    std::mutex mutex;
    std::condition_variable room;  // a canvas came back, the player moved on, or stop
    FeedQueue queue;
    std::optional<std::string> failure;
    bool finished = false;
    bool stop = false;
};

namespace {

using Shared = GifFrameFeed::Shared;

void finish(Shared& shared, std::optional<std::string> failure) {
    {
        std::lock_guard lock(shared.mutex);
        shared.failure = std::move(failure);
        shared.finished = true;
    }
    // Woken after the lock is released, so the UI does not run into a mutex still held here.
    ui::wake_ui();
}

// Hands the decoder's canvas over as the frame at `start_ms`; false when told to stop.
bool publish(Shared& shared, const GifDecoder& decoder, std::uint64_t start_ms) {
    const io::Picture& canvas = decoder_canvas(decoder);
    std::vector<std::uint8_t> pixels;
    {
        std::unique_lock lock(shared.mutex);
        std::optional<std::vector<std::uint8_t>> lent;
        // The test itself borrows the canvas, under the lock; stop is tested first, so a stopped
        // feed lends nothing.
        shared.room.wait(lock, [&] { return shared.stop || (lent = shared.queue.lend()).has_value(); });
        if (shared.stop) return false;
        pixels = std::move(*lent);
    }
    // Copied without the lock, so a large canvas does not hold up the player; stop may be raised
    // meanwhile and is tested again below.
    pixels.assign(canvas.pixels.begin(), canvas.pixels.end());  // the same size: no new pages
    {
        std::lock_guard lock(shared.mutex);
        if (shared.stop) return false;
        shared.queue.ready.push_back(
            FeedFrame{io::Picture{canvas.width, canvas.height, std::move(pixels)}, start_ms, decoder_delay_ms(decoder)});
    }
    ui::wake_ui();
    return true;
}

bool stopped(Shared& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.stop;
}

void run_feed(Shared& shared, GifDecoder& decoder) {
    std::uint64_t start_ms = 0;
    for (;;) {
        if (!publish(shared, decoder, start_ms)) return;
        // Read before the next decode replaces it. Delays of 100 and 50 ms put the first three
        // frames at 0, 100 and 150.
        const std::uint32_t delay = decoder_delay_ms(decoder);
        if (stopped(shared)) return;
        auto shown = decode_next_frame(decoder);
        if (!shown) return finish(shared, std::move(shown.error()));
        if (!*shown) return finish(shared, std::nullopt);
        start_ms += delay;
    }
}

std::shared_ptr<Shared> new_shared(const GifDecoder& decoder) {
    auto shared = std::make_shared<Shared>();
    const io::Picture& canvas = decoder_canvas(decoder);
    shared->queue.budget = feed_canvases(canvas.width, canvas.height);
    return shared;
}

}  // namespace

std::expected<GifFrameFeed, std::string> GifFrameFeed::start(GifDecoderBox decoder) {
    auto shared = new_shared(*decoder);
    // The shared pointer keeps the box's deleter and makes the closure copyable.
    auto body = [shared, decoder = std::shared_ptr<GifDecoder>(std::move(decoder))] { run_feed(*shared, *decoder); };
    auto started = spawn_named_thread(std::string(work_thread_name), std::move(body));
    if (!started) return std::unexpected(started.error());
    return GifFrameFeed(std::move(shared));
}

std::expected<GifFrameFeed, std::string> GifFrameFeed::start(io::SharedBytes bytes) {
    auto shared = std::make_shared<Shared>();
    auto body = [shared, bytes = std::move(bytes)] {
        auto decoder = open_gif_decoder(bytes);
        // The feed has already been returned by now, so an error in opening reaches the player
        // through failure(), not through start().
        if (!decoder) return finish(*shared, std::move(decoder.error()));
        {
            // Unlike in the other start, the player may already be using the queue, so the budget
            // is set under the lock.
            std::lock_guard lock(shared->mutex);
            const io::Picture& canvas = decoder_canvas(**decoder);
            shared->queue.budget = feed_canvases(canvas.width, canvas.height);
        }
        run_feed(*shared, **decoder);
    };
    auto started = spawn_named_thread(std::string(work_thread_name), std::move(body));
    if (!started) return std::unexpected(started.error());
    return GifFrameFeed(std::move(shared));
}

GifFrameFeed& GifFrameFeed::operator=(GifFrameFeed&& other) noexcept {
    if (this != &other) {
        // The old worker must be told first: replacing the pointer alone could leave it waiting
        // for room forever.
        stop();
        shared_ = std::move(other.shared_);
    }
    return *this;
}

GifFrameFeed::~GifFrameFeed() { stop(); }

void GifFrameFeed::stop() {
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the mutex, so a worker between its test and its sleep cannot miss the
        // notification.
        shared_->stop = true;
    }
    shared_->room.notify_all();
    shared_.reset();
}

bool GifFrameFeed::take_due(double position_ms, FeedFrame& shown) {
    bool taken = false;
    {
        std::lock_guard lock(shared_->mutex);
        taken = shared_->queue.take_due(position_ms, shown);
    }
    // Notified even when nothing was taken: the new position may have put a ready frame in the
    // past, whose canvas can then be lent.
    shared_->room.notify_all();
    return taken;
}

std::optional<std::uint64_t> GifFrameFeed::next_start() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->queue.ready.empty()) return std::nullopt;
    return shared_->queue.ready.front().start_ms;
}

bool GifFrameFeed::finished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->finished && shared_->queue.ready.empty();
}

bool GifFrameFeed::worker_done() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

std::optional<std::string> GifFrameFeed::failure() const {
    std::lock_guard lock(shared_->mutex);
    // Held back while decoded frames remain, so the player can still show them before the error.
    if (!shared_->queue.ready.empty()) return std::nullopt;
    return shared_->failure;
}

}  // namespace quillmere::app
