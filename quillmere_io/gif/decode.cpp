/*
 * Reads GIF images one at a time through giflib from bytes in memory and composes them on a canvas
 * for playback. Opening reads ahead to the first image descriptor, so the screen size and any loop
 * count before it are known before a frame is drawn. Each decode_gif call then decodes one image,
 * checks it against the canvas, carries out the previous frame's clearing and draws. At the
 * trailer a looping animation reopens the same bytes with a fresh reader, while another kind stays
 * ended.
 */
#include "quillmere_io/gif/decode.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "quillmere_io/gif/indices.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::io {

namespace {

using K = GifError::Kind;

// The read position giflib advances through read_input; it never passes the end of the bytes.
struct Source {
    SharedBytes bytes;
    std::size_t at = 0;
};

// Called by giflib for more input. Near the end it hands over fewer bytes than asked, then 0, and
// giflib reports the shortfall as its own read error.
int read_input(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t left = source->bytes->size() - source->at;
    const std::size_t n = std::min(left, static_cast<std::size_t>(length));
    // Empty bytes may have no buffer at all.
    if (n == 0) return 0;
    std::memcpy(out, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

GifError reader_error(int code) {
    const char* text = GifErrorString(code);
    return GifError::codec(text != nullptr ? text : "unknown GIF reader error");
}

// The block starts with its length, so the 11 characters of the name begin at index 1. The length
// is tested first, which keeps the comparison inside the block.
bool is_netscape(const GifByteType* block) {
    static constexpr char name[] = "NETSCAPE2.0";
    return block != nullptr && block[0] == 11 && std::memcmp(block + 1, name, 11) == 0;
}

}  // namespace

// Kept on the heap behind a unique_ptr because giflib holds a pointer to the source member. Moving
// a GifReader moves only the owner, and that address stays valid.
struct GifReader::State {
    Source source;
    GifFileType* gif = nullptr;
    std::optional<GraphicsControlBlock> control;  // for the next image
    std::optional<int> loop_count;
    bool descriptor_read = false;  // the first image descriptor, read on opening

    // Runs before the members are destroyed, so the source outlives the giflib handle. The handle
    // is still null when opening failed.
    ~State() {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }

    GifError error() const { return reader_error(gif->Error); }

    GifResult<void> read_extension() {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::unexpected(error());
        bool netscape = code == APPLICATION_EXT_FUNC_CODE && is_netscape(block);
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock gcb{};
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) return std::unexpected(error());
            control = gcb;
        }
        bool first_sub = true;
        // Sub-blocks are read until giflib gives null, even when their content is not used;
        // otherwise the next record would be looked for in the middle of this one.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::unexpected(error());
            if (block != nullptr && netscape && first_sub && block[0] >= 3 && block[1] == 1) {
                // The count is little-endian: a sub-block of 3, 1, 10, 1 gives 10 + 256 = 266, and
                // 3, 1, 0, 0 gives 0, which means endless.
                loop_count = block[2] | (block[3] << 8);
            }
            first_sub = false;
        }
        return {};
    }

    // Reads records up to the next image descriptor; false at the trailer.
    GifResult<bool> to_descriptor() {
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::unexpected(error());
            switch (type) {
                case EXTENSION_RECORD_TYPE:
                    if (auto read = read_extension(); !read) return std::unexpected(read.error());
                    break;
                case IMAGE_DESC_RECORD_TYPE:
                    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(error());
                    return true;
                case TERMINATE_RECORD_TYPE: return false;
                default: return std::unexpected(reader_error(D_GIF_ERR_WRONG_RECORD));
            }
        }
    }
};

GifReader::GifReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here rather than in the header because State must be complete where its unique_ptr may
// delete it. A moved-from reader has no state, so it may only be assigned to or destroyed.
GifReader::GifReader(GifReader&&) noexcept = default;
GifReader& GifReader::operator=(GifReader&&) noexcept = default;
GifReader::~GifReader() = default;

std::uint16_t GifReader::screen_width() const { return static_cast<std::uint16_t>(state_->gif->SWidth); }
std::uint16_t GifReader::screen_height() const { return static_cast<std::uint16_t>(state_->gif->SHeight); }
// With no count read the optional is empty and compares unequal to 0, so such a file plays once,
// as does one with a count of 5.
bool GifReader::looping() const { return state_->loop_count == 0; }

GifResult<bool> GifReader::next_image(Image& image) {
    State& s = *state_;
    // The first call after opening uses the descriptor already read there. Reading on to another
    // would skip the first image.
    if (!s.descriptor_read) {
        auto found = s.to_descriptor();
        if (!found) return std::unexpected(found.error());
        if (!*found) return false;
    }
    s.descriptor_read = false;
    GifFileType* gif = s.gif;
    const GifImageDesc& desc = gif->Image;
    // An image's own color table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) return std::unexpected(GifError::codec("no color table available for current frame"));
    image.rect = GifRect{static_cast<std::uint32_t>(desc.Left), static_cast<std::uint32_t>(desc.Top),
                         static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height)};
    const std::uint64_t pixels = std::uint64_t{image.rect.width} * image.rect.height;
    // Checked before the buffer grows, as the sizes come from the file. A 4096x4096 image needs
    // 83,886,080 by this measure and is refused, though a canvas of that size is allowed.
    if (pixels * 5 > playback_memory_limit) {
        return std::unexpected(GifError::codec("frame needs more memory than the reader allows"));
    }
    const int transparent = s.control ? s.control->TransparentColor : NO_TRANSPARENT_COLOR;
    image.disposal = s.control ? static_cast<std::uint8_t>(s.control->DisposalMode) : 0;
    image.delay_cs = s.control ? static_cast<std::uint16_t>(s.control->DelayTime) : 0;
    // A control block applies to one image only. Left in place, its transparency, disposal and
    // delay would carry over to a next image that has none.
    s.control.reset();

    image.rgba.resize(pixels * 4);  // every pixel is written below
    std::vector<GifPixelType> line(image.rect.width);
    const auto decode_row = [&](std::uint32_t y) -> GifResult<void> {
        if (!line.empty() && DGifGetLine(gif, line.data(), static_cast<int>(line.size())) == GIF_ERROR) {
            return std::unexpected(s.error());
        }
        std::uint8_t* out = image.rgba.data() + std::size_t{y} * image.rect.width * 4;
        for (const GifPixelType index : line) {
            gif_index_rgba(*map, transparent, index, out);
            out += 4;
        }
        return {};
    };
    // Interlaced rows arrive pass by pass, not top to bottom. decode_row takes the target row, so
    // each lands in its final place in the buffer.
    if (desc.Interlace) {
        for (std::size_t pass = 0; pass < gif_interlace_start.size(); ++pass) {
            for (std::uint32_t y = gif_interlace_start[pass]; y < image.rect.height; y += gif_interlace_step[pass]) {
                if (auto row = decode_row(y); !row) return std::unexpected(row.error());
            }
        }
    } else {
        for (std::uint32_t y = 0; y < image.rect.height; ++y) {
            if (auto row = decode_row(y); !row) return std::unexpected(row.error());
        }
    }
    return true;
}

GifResult<GifReader> open_gif_playback(SharedBytes bytes) {
    if (!bytes) text::fail("GIF playback without bytes");
    // Owned from the start, so each early return below also closes the giflib handle.
    auto state = std::make_unique<GifReader::State>();
    state->source.bytes = std::move(bytes);
    int error = 0;
    state->gif = DGifOpen(&state->source, read_input, &error);
    if (state->gif == nullptr) return std::unexpected(reader_error(error));
    auto found = state->to_descriptor();
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(GifError::codec("file does not contain any image data"));
    state->descriptor_read = true;
    return GifReader(std::move(state));
}

namespace {

// Does no bounds check: the rectangle must lie within the canvas, which show_next has verified
// before storing it. On a canvas 10 wide, a rectangle at left 2, top 1 starts at byte (1 * 10 + 2)
// * 4 = 48.
void clear_rect(Picture& canvas, const GifRect& rect) {
    for (std::uint32_t y = 0; y < rect.height; ++y) {
        std::uint8_t* row = canvas.pixels.data() + ((std::size_t{rect.top} + y) * canvas.width + rect.left) * 4;
        std::fill_n(row, std::size_t{rect.width} * 4, std::uint8_t{0});
    }
}

void draw_image(Picture& canvas, const GifReader::Image& image) {
    const GifRect& r = image.rect;
    for (std::uint32_t y = 0; y < r.height; ++y) {
        const std::uint8_t* src = image.rgba.data() + std::size_t{y} * r.width * 4;
        std::uint8_t* dst = canvas.pixels.data() + ((std::size_t{r.top} + y) * canvas.width + r.left) * 4;
        for (std::uint32_t x = 0; x < r.width; ++x, src += 4, dst += 4) {
            // Pixels with alpha 0 are skipped, so what earlier frames drew there stays visible.
            if (src[3] != 0) std::memcpy(dst, src, 4);
        }
    }
}

// Steps 2 to 8 of a frame: refused frames leave the canvas as it was.
GifResult<bool> show_next(GifPlayer& player) {
    auto read = player.reader.next_image(player.image);
    if (!read) return std::unexpected(read.error());
    if (!*read) return false;
    const GifReader::Image& frame = player.image;
    if (frame.disposal == 3) return std::unexpected(GifError::UnsupportedDisposal);
    // Touching the edge is allowed: on a canvas 10 wide, left 8 with width 2 fits, while width 3
    // reaches 11 and is refused.
    if (std::uint64_t{frame.rect.left} + frame.rect.width > player.canvas.width ||
        std::uint64_t{frame.rect.top} + frame.rect.height > player.canvas.height) {
        return std::unexpected(GifError::OutsideCanvas);
    }
    // The previous frame is cleared only now, when its successor is ready, so it stays on the
    // canvas for its whole delay. Both refusals come before this point.
    if (player.pending_clear) {
        clear_rect(player.canvas, *player.pending_clear);
        player.pending_clear.reset();
    }
    draw_image(player.canvas, frame);
    if (frame.disposal == 2) player.pending_clear = frame.rect;
    // Turns hundredths of a second into milliseconds, with at least one hundredth: 0 gives 10 ms
    // and 5 gives 50 ms.
    player.delay_ms = std::max<std::uint32_t>(frame.delay_cs, 1) * 10;
    player.shown = true;
    return true;
}

}  // namespace

GifResult<GifPlayer> open_gif_preview(SharedBytes bytes) {
    if (!bytes) text::fail("GIF preview without bytes");
    if (bytes->size() > max_playback_bytes) return std::unexpected(GifError::PlaybackTooLarge);
    auto reader = open_gif_playback(bytes);
    if (!reader) return std::unexpected(reader.error());
    const std::uint32_t width = reader->screen_width();
    const std::uint32_t height = reader->screen_height();
    if (width == 0 || height == 0 || std::uint64_t{width} * height > max_playback_pixels) {
        return std::unexpected(GifError::PlaybackSize);
    }
    // Read before the reader is moved into the player below. It reflects only the extensions ahead
    // of the first image descriptor.
    const bool looping = reader->looping();
    Picture canvas{width, height, Bytes(std::size_t{width} * height * 4, 0)};
    // The values follow the field order of GifPlayer, so the two must change together. The canvas
    // starts fully transparent, and no frame is shown until decode_gif is called.
    return GifPlayer{std::move(*reader), std::move(canvas), std::move(bytes), std::nullopt, {}, 0, looping, false, false};
}

GifResult<bool> decode_gif(GifPlayer& player) {
    if (player.at_end) return false;
    auto shown = show_next(player);
    if (!shown || *shown) return shown;
    // Reached when a caller carries on after refused frames: a lone frame with disposal 3 gives
    // UnsupportedDisposal first and NoImages on the next call.
    if (!player.shown) return std::unexpected(GifError::NoImages);
    if (!player.looping) {
        player.at_end = true;
        return false;
    }
    // The reader only moves forward, so a new loop needs a new one. Assigning it below closes the
    // old handle.
    auto reader = open_gif_playback(player.bytes);
    if (!reader) return std::unexpected(reader.error());
    player.reader = std::move(*reader);
    std::fill(player.canvas.pixels.begin(), player.canvas.pixels.end(), std::uint8_t{0});
    // The canvas was just wiped, so a clear left over from the last frame of the previous loop has
    // nothing to do.
    player.pending_clear.reset();
    player.shown = false;
    // Shows the first frame in the same call, so the caller sees no gap between loops. The
    // reopened reader already holds an image descriptor, so this can't end at the trailer again.
    return show_next(player);
}

}  // namespace quillmere::io
