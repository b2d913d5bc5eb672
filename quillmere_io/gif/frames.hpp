#pragma once
// The per-image side of the GIF export: exact-colour tables, the bounded
// output, the writer over it, and the indexing and writing of one image with
// its changed rectangle and its delay.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/render.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

using text::GifFault;

struct GifError {
    enum class Kind : std::uint8_t {
        BadScale,
        TooLarge,
        TooManyColors,
        FileTooLarge,
        OutOfMemory,
        PlaybackTooLarge,
        PlaybackSize,
        NoImages,
        UnsupportedDisposal,
        OutsideCanvas,
        Finished,
        Codec,
        Internal,
    };
    using enum Kind;
    Kind kind = Kind::Finished;
    bool transparent = false;  // TooManyColors
    std::string message;       // Codec
    GifFault what = GifFault::LostState;  // Internal

    GifError(Kind k) : kind(k) {  // NOLINT: implicit for the plain kinds
        if (k == Kind::Codec || k == Kind::Internal) text::fail();
    }
    static GifError too_many_colors(bool transparent);
    static GifError codec(std::string message);
    static GifError internal(GifFault what);
    friend bool operator==(const GifError&, const GifError&) = default;

private:
    GifError() = default;
};

template <class T>
using GifResult = std::expected<T, GifError>;

text::ErrorMessage to_error_message(const GifError& error);

inline constexpr std::uint32_t max_gif_scale = 64;
inline constexpr std::uint64_t max_gif_bytes = 268'435'456;
inline constexpr std::uint64_t max_gif_side = 65'535;
inline constexpr std::uint64_t max_gif_pixels = 16'777'216;

// Frames are RGBA pictures at scale 1.
using GifFrame = render::Picture;

// Colour to index, exact, at most 256 colours, in the order first met.
class ColorTable {
public:
    static constexpr std::size_t slots = 512;
    static constexpr std::uint32_t max_colors = 256;

    // None when the colour is not in the table.
    std::optional<std::uint8_t> find(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    // False, changing nothing, when the colour is new and the table is full.
    bool add(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Adds every colour of the pixels whose alpha is not 0, in row order;
    // false at the first one that does not fit. With `transparent`, tells
    // whether a pixel of alpha 0 came before that point. With a pool, the
    // pixels are read over its threads, with the same table.
    bool add_opaque(std::span<const std::uint8_t> rgba, bool* transparent = nullptr,
                    core::WorkerPool* pool = nullptr);
    // Adds the colours in their order; false at the first that does not fit.
    bool add_all(std::span<const std::array<std::uint8_t, 3>> colours);
    // Appends a colour outside the lookup, for the transparent entry and the
    // single black of an empty table.
    void append_black();

    std::uint32_t count() const { return count_; }
    const std::vector<std::uint8_t>& palette() const { return palette_; }  // r, g, b per entry

    std::optional<std::uint8_t> transparent;

    // A small direct-mapped memo of pixels seen, in front of the lookup.
    static constexpr std::size_t known_slots = 1024;
    static std::size_t known_slot(std::uint32_t pixel) { return (pixel * 2'654'435'761u) >> 22; }

private:
    std::size_t slot_of(std::uint32_t key) const;

    std::array<std::uint32_t, slots> keys_{};  // 0: empty
    std::array<std::uint8_t, slots> indices_{};
    std::vector<std::uint8_t> palette_;
    std::uint32_t count_ = 0;
};

// The colours of a frame's pixels whose alpha is not 0, in the order first
// met, and no more than one past a full table: added to a table in their
// order, they give the table add_opaque gives.
std::vector<std::array<std::uint8_t, 3>> frame_colours(const GifFrame& frame);

// Frames of `frame_bytes` worked on by the pool at once: one for each thread
// and one more, so that the pool stays busy while the oldest is taken, within
// a budget of memory (one at least); none without threads.
std::size_t gif_frames_in_flight(const core::WorkerPool* pool, std::size_t frame_bytes);

// A growing byte buffer that refuses a write taking it past the limit.
struct BoundedOutput {
    std::vector<std::uint8_t> bytes;
    std::uint64_t limit = max_gif_bytes;
    bool overflowed = false;  // a write was refused

    bool write(std::span<const std::uint8_t> data);
};

// What the writer reported: a refused write of the bounded output, or one
// of its own error codes.
struct GifWriteFault {
    bool overflow = false;
    int code = 0;
};

GifError gif_encoding_error(const GifWriteFault& fault);

// The writer over a bounded output; it owns both.
class GifWriter {
public:
    // "GIF89a", the screen, the palette as global table (two blacks when
    // none) and, when looping, the NETSCAPE2.0 loop count 0.
    static std::expected<GifWriter, GifWriteFault> open(std::uint16_t width, std::uint16_t height,
                                                        const std::vector<std::uint8_t>* palette, bool looping);
    GifWriter(GifWriter&&) noexcept;
    GifWriter& operator=(GifWriter&&) noexcept;
    ~GifWriter();

    struct Image {
        std::uint16_t left = 0;
        std::uint16_t top = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::optional<std::vector<std::uint8_t>> local_palette;  // r, g, b per entry
        std::optional<std::uint8_t> transparent;
        std::uint8_t disposal = 1;
        std::vector<std::uint8_t> lzw;  // code size, sub-blocks, terminator
    };
    std::expected<void, GifWriteFault> put_image(const Image& image, std::uint16_t delay_cs);
    // The trailer, then the bytes.
    std::expected<std::vector<std::uint8_t>, GifWriteFault> finish();

private:
    struct State;
    explicit GifWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The image of a rectangle of a frame with its indices LZW-compressed.
using GifImage = GifWriter::Image;

struct GifRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const GifRect&, const GifRect&) = default;
};

// The palette comes with the image (local) or is the file's global table.
enum class PaletteUse : std::uint8_t { Global, Local };

// With a pool, the rows are indexed over its threads; the image is the same.
GifResult<GifImage> index_gif_frame(const GifFrame& frame, const ColorTable* table, PaletteUse use,
                                    std::uint32_t scale, GifRect rect, std::uint8_t disposal,
                                    core::WorkerPool* pool = nullptr);

// The running total of times against written delays, so that delays do not
// drift from the drawing's timing.
struct GifClock {
    std::uint64_t total_ms = 0;
    std::uint64_t written_cs = 0;

    // The delay in centiseconds for a frame of d milliseconds, at least 2.
    std::uint64_t next_delay(std::uint64_t d);
};

// How a delay longer than one image can carry is spread over copies.
std::vector<std::uint16_t> split_delay(std::uint64_t delay_cs);

// Whether some pixel of the frame has alpha 0.
bool has_transparent_pixel(const GifFrame& frame);
// Bounding boxes at scale 1; none when no pixel qualifies.
std::optional<GifRect> opaque_bounds(const GifFrame& frame);
std::optional<GifRect> changed_bounds(const GifFrame& frame, const GifFrame& previous);

// A frame's image before compression: its table when local, its rectangle
// and their indices, and the whole frame's when the rectangle must earn its
// place against it. A fault found here is reported when the frame is written.
struct GifPreparedFrame {
    std::optional<ColorTable> local;
    GifRect rect;
    GifResult<std::vector<std::uint8_t>> indices = std::vector<std::uint8_t>{};
    GifRect whole_rect;
    std::optional<GifResult<std::vector<std::uint8_t>>> whole;
};

// An image compressed on the pool ahead of the writer, and the delay it is
// written with; the writer takes the images in the order they were given.
struct GifQueuedImage {
    std::uint64_t delay_cs = 0;
    std::shared_ptr<GifResult<GifImage>> image;
    std::unique_ptr<core::WorkerTask> task;  // none when the image came with its fault
};

struct GifEncoder {
    GifWriter writer;
    ColorTable shared;
    bool shared_palette = true;  // false when the scan gave it up
    // Shared with the images being made from them.
    std::shared_ptr<const GifFrame> previous;
    std::shared_ptr<const GifFrame> pending;
    std::uint64_t next_frame = 0;
    std::uint64_t pending_ms = 0;
    GifClock clock;
    bool transparency = false;  // some frame has a pixel with alpha 0
    bool inexact = false;
    core::WorkerPool* pool = nullptr;  // for the images; outlives the encoder
    // The pending frame's image, begun when the frame came.
    std::unique_ptr<GifQueuedImage> pending_image;
    std::deque<std::unique_ptr<GifQueuedImage>> queued;  // oldest first
    // Frame k is the same as frame k - 1, as the scan found: the frames come
    // again as the scan saw them.
    std::vector<bool> repeats;
    // The first frame's image, made by the estimate: it is not made again.
    std::optional<GifImage> first_image;
};

// What preparing a frame reads of the encoder.
struct GifPalettePlan {
    ColorTable shared;
    bool shared_palette = true;
    bool transparency = false;
};

// A frame's image in two halves: begun when the frame comes, prepared
// against the frame written before it (none for the first) and compressed
// on the pool, several images at once (without a pool, at its writing);
// then written with the pending time as one image, or several copies for a
// long delay, once the images before it are: the same bytes either way.
GifPreparedFrame prepare_gif_frame(const GifPalettePlan& plan, const GifFrame& frame, const GifFrame* previous,
                                   core::WorkerPool* pool);
std::unique_ptr<GifQueuedImage> start_gif_image(GifEncoder& encoder, std::shared_ptr<const GifFrame> frame,
                                                std::shared_ptr<const GifFrame> previous, std::uint32_t scale);
GifResult<void> write_gif_image(GifEncoder& encoder, std::unique_ptr<GifQueuedImage> image);
// Writes every image still being compressed; the first fault among them.
GifResult<void> write_queued_images(GifEncoder& encoder);

// The bytes the images of an export will take, judged before they are
// written: the first frame indexed at the export's scale, as the encoder
// would write it, gives what a pixel at scale 1 costs, times the pixels of
// every image to come (`image_pixels`, at scale 1). With `first_image`, the
// first frame's image as the encoder writes it is kept there.
GifResult<std::uint64_t> estimate_gif_bytes(const GifEncoder& encoder, const GifFrame& first, std::uint32_t scale,
                                            std::uint64_t image_pixels,
                                            std::optional<GifImage>* first_image = nullptr);

}  // namespace quillmere::io
