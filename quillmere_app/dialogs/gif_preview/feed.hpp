#pragma once
// Decodes the player's GIF ahead of it on a worker thread, into a few
// canvases reused from frame to frame. The player takes the newest decoded
// frame that is due; it never decodes, so a frame slower to decode than its
// delay makes fewer pictures a second, never a longer frame of the window.
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/dialogs/gif_export/codec.hpp"
#include "quillmere_io/picture.hpp"

namespace quillmere::app {

// A decoded frame and where it sits on the animation's time line, counted
// in milliseconds from the first frame of this playing.
struct FeedFrame {
    io::Picture canvas;
    std::uint64_t start_ms = 0;
    std::uint32_t delay_ms = 0;
    std::uint64_t end_ms() const { return start_ms + delay_ms; }
};

// The frames between the worker and the player, and the canvases they lend
// each other. No locking of its own: the feed holds it under its mutex.
struct FeedQueue {
    std::deque<FeedFrame> ready;                   // decoded, not taken, in time order
    std::vector<std::vector<std::uint8_t>> spare;  // canvases to decode into again
    std::size_t budget = 1;                        // canvases held beside the one shown
    std::size_t held = 0;                          // ready, spare and lent to the worker
    double position_ms = 0;                        // the player's last place on the time line

    // The newest ready frame begun by `position_ms` is swapped into `shown`;
    // the frames it passes and the canvas shown before go back as spare.
    bool take_due(double position_ms, FeedFrame& shown);
    // A canvas for the next decoded frame: a spare one, a new one within the
    // budget, else that of the oldest ready frame when it is already over.
    std::optional<std::vector<std::uint8_t>> lend();
};

// How many canvases the feed lends around the one the player shows: a
// few frames ahead for small animations, one for those whose canvas is large.
std::size_t feed_canvases(std::uint32_t width, std::uint32_t height);

class GifFrameFeed {
public:
    // The worker starts from a decoder already showing its first frame, or
    // opens the bytes itself; the system's error text when no thread can be had.
    static std::expected<GifFrameFeed, std::string> start(GifDecoderBox decoder);
    static std::expected<GifFrameFeed, std::string> start(io::SharedBytes bytes);
    GifFrameFeed(GifFrameFeed&&) noexcept = default;
    GifFrameFeed& operator=(GifFrameFeed&& other) noexcept;
    GifFrameFeed(const GifFrameFeed&) = delete;
    GifFrameFeed& operator=(const GifFrameFeed&) = delete;
    // Tells the worker to stop; never waits for it.
    ~GifFrameFeed();

    // The newest decoded frame begun by `position_ms` is swapped into `shown`.
    bool take_due(double position_ms, FeedFrame& shown);
    // The start of the next decoded frame past the one shown, when one is ready.
    std::optional<std::uint64_t> next_start() const;
    // No frame is ready and none will come: the end of a file that does not
    // loop, or a failure.
    bool finished() const;
    // The worker has decoded all it will: later frames are ready or none come.
    bool worker_done() const;
    // The failure's text once every frame before it was taken.
    std::optional<std::string> failure() const;

    struct Shared;

private:
    explicit GifFrameFeed(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void stop();
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillmere::app
