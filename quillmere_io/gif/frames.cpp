/*
 * Turns RGBA frames into indexed, LZW-compressed images and writes them through giflib into a
 * buffer of limited size. A frame passes from prepare_gif_frame, which picks its colour table and
 * rectangle and maps pixels to indices, to compression, then into the encoder's queue and at last
 * to GifWriter. Preparing and compressing can run as pool tasks, while delays are given out and
 * images written in frame order by the calling thread, so the timing of threads does not change
 * the bytes. One ColorTable must serve a frame's indices, code size and palette alike.
 */
#include "quillmere_io/gif/frames.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "quillmere_io/gif/lzw.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::io {

namespace {

using K = GifError::Kind;

// Bit 24 is set in every key, so that black gets 16,777,216 rather than 0, which marks an empty
// slot in keys_. The colour bytes fill the bits below it, so different colours have different
// keys: 1, 2, 3 gives 16,843,267.
std::uint32_t color_key(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 16'777'216u + (std::uint32_t{r} << 16) + (std::uint32_t{g} << 8) + b;
}

// Entries padded with black to the next power of two, at least 2.
struct ColorMap {
    ColorMapObject* map = nullptr;
    explicit ColorMap(const std::vector<std::uint8_t>& rgb) {
        const int entries = static_cast<int>(rgb.size() / 3);
        // giflib makes colour maps of power-of-two sizes only: 5 entries take 3 bits and become 8,
        // an empty palette becomes 2.
        const int size = 1 << GifBitSize(std::max(entries, 2));
        std::vector<GifColorType> colors(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (int i = 0; i < entries; ++i) {
            const auto at = static_cast<std::size_t>(i) * 3;
            colors[static_cast<std::size_t>(i)] = GifColorType{rgb[at], rgb[at + 1], rgb[at + 2]};
        }
        map = GifMakeMapObject(size, colors.data());
    }
    ColorMap(const ColorMap&) = delete;
    ColorMap& operator=(const ColorMap&) = delete;
    ~ColorMap() { GifFreeMapObject(map); }
};

// giflib's output callback; a return other than length makes giflib report a failed write.
// BoundedOutput notes the overflow, which lets fault_of tell a full buffer from other errors.
int write_output(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<BoundedOutput*>(gif->UserData);
    if (length <= 0) return 0;
    return out->write({data, static_cast<std::size_t>(length)}) ? length : 0;
}

// Closing also writes the GIF's trailer through write_output, so the BoundedOutput must still
// exist when a handle is destroyed. An error is dropped here; GifWriter::finish closes the handle
// by itself in order to see it.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

GifWriteFault fault_of(GifFileType* gif, const BoundedOutput& out) {
    return GifWriteFault{out.overflowed, gif != nullptr ? gif->Error : 0};
}

GifHandle open_writer(BoundedOutput& out, int& error) {
    return GifHandle(EGifOpen(&out, write_output, &error));
}

// The index of a pixel, or the internal fault that stops the indexing.
std::expected<std::uint8_t, GifFault> pixel_index(const ColorTable& table, const std::uint8_t* px) {
    // Alpha 0 alone means clear, whatever colour lies beneath; alpha 1 to 255 is looked up by its
    // colour as if opaque.
    if (px[3] == 0) {
        if (!table.transparent) return std::unexpected(GifFault::MissingTransparencyEntry);
        return *table.transparent;
    }
    const auto index = table.find(px[0], px[1], px[2]);
    if (!index) return std::unexpected(GifFault::MissingExactColor);
    return *index;
}

// LZW data of indices rows, each row repeated `scale` times across and down:
// what the writer puts after the image descriptor and the colour table.
GifResult<std::vector<std::uint8_t>> compress(const std::vector<std::uint8_t>& palette, std::uint32_t scale,
                                              const std::vector<std::uint8_t>& rows, std::uint32_t row_width) {
    LzwEncoder lzw(lzw_code_size(palette.size() / 3));
    // At scale 1 the rows go to the encoder as they are.
    std::vector<std::uint8_t> line(scale > 1 ? static_cast<std::size_t>(row_width) * scale : 0);
    const std::size_t source_rows = rows.size() / row_width;
    if (scale == 1) {
        lzw.put(rows);
    } else {
        for (std::size_t y = 0; y < source_rows; ++y) {
            // At scale 3 the row 5 7 becomes 5 5 5 7 7 7 and goes to the encoder three times.
            const std::uint8_t* src = rows.data() + y * row_width;
            for (std::uint32_t x = 0; x < row_width; ++x) {
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x) * scale, scale, src[x]);
            }
            for (std::uint32_t copy = 0; copy < scale; ++copy) lzw.put(line);
        }
    }
    auto bytes = lzw.finish();
    if (bytes.size() > max_gif_bytes) return std::unexpected(GifError::FileTooLarge);
    return bytes;
}

// A local table of one frame's own colours, as the scan builds the shared one.
GifResult<ColorTable> local_table(const GifFrame& frame, bool export_transparency, core::WorkerPool* pool) {
    const bool transparent = export_transparency && has_transparent_pixel(frame);
    ColorTable table;
    if (!table.add_opaque(frame.pixels, nullptr, pool)) return std::unexpected(GifError::too_many_colors(transparent));
    if (transparent) {
        if (table.count() == ColorTable::max_colors) return std::unexpected(GifError::too_many_colors(true));
        // The index is read before append_black raises the count: after 3 colours, at 0 to 2, the
        // clear entry is 3.
        table.transparent = static_cast<std::uint8_t>(table.count());
        table.append_black();
    } else if (table.count() == 0) {
        table.append_black();
    }
    return table;
}

std::uint64_t area(const GifRect& r) { return std::uint64_t{r.width} * r.height; }

}  // namespace

bool has_transparent_pixel(const GifFrame& frame) {
    // In blocks without an early way out, which the compiler can do many
    // pixels at a time.
    constexpr std::size_t block = 256;
    const std::uint8_t* px = frame.pixels.data();
    const std::size_t pixels = frame.pixels.size() / 4;
    for (std::size_t start = 0; start < pixels; start += block) {
        const std::size_t end = std::min(pixels, start + block);
        bool any = false;
        for (std::size_t i = start; i < end; ++i) any |= px[i * 4 + 3] == 0;
        if (any) return true;
    }
    return false;
}

GifError GifError::too_many_colors(bool transparent) {
    GifError e(Kind::TooManyColors);
    e.transparent = transparent;
    return e;
}

GifError GifError::codec(std::string message) {
    GifError e;
    e.kind = Kind::Codec;
    e.message = std::move(message);
    return e;
}

GifError GifError::internal(GifFault what) {
    GifError e;
    e.kind = Kind::Internal;
    e.what = what;
    return e;
}

// BadScale, Codec and Internal carry a value into the message, and TooManyColors chooses by its
// transparent flag. A kind outside the list ends in text::fail.
text::ErrorMessage to_error_message(const GifError& error) {
    using M = text::ErrorMessageKind;
    switch (error.kind) {
        case K::BadScale: return text::ErrorMessage::gif_bad_scale(max_gif_scale);
        case K::TooLarge: return M::GifTooLarge;
        case K::TooManyColors: return error.transparent ? M::GifTooManyColorsTransparent : M::GifTooManyColors;
        case K::FileTooLarge: return M::GifFileTooLarge;
        case K::OutOfMemory: return M::GifOutOfMemory;
        case K::PlaybackTooLarge: return M::GifPlaybackTooLarge;
        case K::PlaybackSize: return M::GifPlaybackSize;
        case K::NoImages: return M::GifNoImages;
        case K::UnsupportedDisposal: return M::GifUnsupportedDisposal;
        case K::OutsideCanvas: return M::GifOutsideCanvas;
        case K::Finished: return M::GifFinished;
        case K::Codec: return text::ErrorMessage::gif_codec(error.message);
        case K::Internal: return text::ErrorMessage::gif_internal(error.what);
    }
    text::fail();
}

// Returns the slot that holds the key, or the empty one where it belongs. The product wraps at 32
// bits and its top nine bits, 0 to 511, give the first slot to try: black's key starts at 354.
// Slots taken by other keys are stepped over one by one, so the table must keep an empty slot for
// the search to end.
std::size_t ColorTable::slot_of(std::uint32_t key) const {
    std::size_t slot = static_cast<std::uint32_t>(key * 2'654'435'761u) >> 23;
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) % slots;
    return slot;
}

std::optional<std::uint8_t> ColorTable::find(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    const std::uint32_t key = color_key(r, g, b);
    const std::size_t slot = slot_of(key);
    if (keys_[slot] != key) return std::nullopt;
    return indices_[slot];
}

// Gives each new colour the next index, in order of arrival. False means that the table is full
// and unchanged; a colour already present is found before that test, so a full table still accepts
// it.
bool ColorTable::add(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint32_t key = color_key(r, g, b);
    const std::size_t slot = slot_of(key);
    if (keys_[slot] == key) return true;
    if (count_ == max_colors) return false;
    keys_[slot] = key;
    indices_[slot] = static_cast<std::uint8_t>(count_);
    palette_.insert(palette_.end(), {r, g, b});
    ++count_;
    return true;
}

namespace {

// What a piece of pixels brings to a table: its colours in the order first
// met, each with the pixel that brought it, and its first clear pixel.
struct ColoursMet {
    std::vector<std::pair<std::size_t, std::array<std::uint8_t, 3>>> added;
    std::optional<std::size_t> first_clear;
};

// Works on pixels begin to end - 1 with tables of its own, so pieces can run on different threads.
// Positions count from the start of rgba, not of the piece.
ColoursMet colours_met(std::span<const std::uint8_t> rgba, std::size_t begin, std::size_t end) {
    ColoursMet met;
    ColorTable seen;
    std::array<std::uint32_t, ColorTable::known_slots> known{};
    for (std::size_t p = begin; p < end; ++p) {
        const std::uint8_t* px = &rgba[p * 4];
        if (px[3] == 0) {
            if (!met.first_clear) met.first_clear = p;
            continue;
        }
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, px, 4);
        // One pixel value is kept per slot and a collision overwrites it, which costs a lookup in
        // `seen` but loses nothing.
        std::uint32_t& slot = known[ColorTable::known_slot(pixel)];
        if (slot == pixel) continue;
        slot = pixel;
        if (seen.find(px[0], px[1], px[2])) continue;
        // Noted before add is tried, so a piece with 300 colours lists 257 of them. The extra one
        // is what makes add_all or add_opaque fail in its turn.
        met.added.push_back({p, {px[0], px[1], px[2]}});
        // More colours than any table holds: the table stops here at the latest.
        if (!seen.add(px[0], px[1], px[2])) break;
    }
    return met;
}

}  // namespace

std::vector<std::array<std::uint8_t, 3>> frame_colours(const GifFrame& frame) {
    ColoursMet met = colours_met(frame.pixels, 0, frame.pixels.size() / 4);
    std::vector<std::array<std::uint8_t, 3>> colours;
    colours.reserve(met.added.size());
    for (const auto& [at, c] : met.added) colours.push_back(c);
    return colours;
}

// On false the colours before the one that did not fit stay in the table.
bool ColorTable::add_all(std::span<const std::array<std::uint8_t, 3>> colours) {
    for (const auto& c : colours) {
        if (!add(c[0], c[1], c[2])) return false;
    }
    return true;
}

// False means that a colour did not fit; the ones before it stay. `transparent` may be null; it is
// set to true but not reset, so the caller starts it at false.
bool ColorTable::add_opaque(std::span<const std::uint8_t> rgba, bool* transparent, core::WorkerPool* pool) {
    if (pool != nullptr) {
        // The pieces' colours are added in their order, so the table is the one a single pass makes.
        constexpr std::size_t piece = 65'536;
        const std::size_t pixels = rgba.size() / 4;
        // Rounded up: 200,000 pixels make 4 pieces, the last of 3,392. Each run fills its own
        // element, found from where it begins.
        std::vector<ColoursMet> pieces((pixels + piece - 1) / piece);
        pool->run(pixels, piece,
                  [&](std::size_t begin, std::size_t end) { pieces[begin / piece] = colours_met(rgba, begin, end); });
        for (const ColoursMet& met : pieces) {
            for (const auto& [at, c] : met.added) {
                if (add(c[0], c[1], c[2])) continue;
                // A clear pixel counts if it lies before the pixel that stopped the table, where a
                // single pass would have met it.
                if (transparent && met.first_clear && *met.first_clear < at) *transparent = true;
                return false;
            }
            if (transparent && met.first_clear) *transparent = true;
        }
        return true;
    }
    // Pixels already added, kept by a hash of their four bytes: a rendered
    // frame holds few colours, so nearly every pixel ends at this test.
    // An opaque pixel is never 0, the empty mark.
    std::array<std::uint32_t, known_slots> known{};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, &rgba[i], 4);
        if (rgba[i + 3] == 0) {
            if (transparent) *transparent = true;
            continue;
        }
        std::uint32_t& slot = known[known_slot(pixel)];
        if (slot == pixel) continue;
        if (!add(rgba[i], rgba[i + 1], rgba[i + 2])) return false;
        slot = pixel;
    }
    return true;
}

// The entry gets no key, so find cannot return it through this call: a real black keeps its own
// index and is not mistaken for the clear entry.
void ColorTable::append_black() {
    palette_.insert(palette_.end(), {0, 0, 0});
    ++count_;
    if (count_ > max_colors) text::fail("colour table past 256 entries");
}

// Takes all of the data or nothing. The first test keeps limit - data.size() from wrapping; with a
// limit of 100 and 95 bytes held, 5 more fit and 6 do not.
bool BoundedOutput::write(std::span<const std::uint8_t> data) {
    if (data.size() > limit || bytes.size() > limit - data.size()) {
        overflowed = true;
        return false;
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return true;
}

// Overflow is tested first, because giflib knows it as a plain write error. GifErrorString returns
// null for a code it does not know.
GifError gif_encoding_error(const GifWriteFault& fault) {
    if (fault.overflow) return GifError::FileTooLarge;
    const char* text = GifErrorString(fault.code);
    return GifError::codec(text != nullptr ? text : "unknown GIF writer error");
}

// Held on the heap, so that the address giflib has for `out` stays the same when a GifWriter is
// moved. `out` stands before `gif`, so the handle is destroyed first and can still write its
// trailer.
struct GifWriter::State {
    BoundedOutput out;
    GifHandle gif;
};

GifWriter::GifWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
GifWriter::GifWriter(GifWriter&&) noexcept = default;
GifWriter& GifWriter::operator=(GifWriter&&) noexcept = default;
GifWriter::~GifWriter() = default;

// Writes the header, the global colour table and, if looping, the loop extension. A null palette
// gives a table of two black entries, for exports whose images bring their own.
std::expected<GifWriter, GifWriteFault> GifWriter::open(std::uint16_t width, std::uint16_t height,
                                                        const std::vector<std::uint8_t>* palette, bool looping) {
    auto state = std::make_unique<State>();
    int error = 0;
    state->gif = open_writer(state->out, error);
    if (!state->gif) return std::unexpected(GifWriteFault{false, error});
    GifFileType* gif = state->gif.get();
    // The extensions used here belong to GIF89a. The version must be set before the screen
    // descriptor, which writes the header.
    EGifSetGifVersion(gif, true);
    ColorMap map(palette != nullptr ? *palette : std::vector<std::uint8_t>{});
    if (map.map == nullptr) return std::unexpected(GifWriteFault{false, E_GIF_ERR_NOT_ENOUGH_MEM});
    if (EGifPutScreenDesc(gif, width, height, map.map->BitsPerPixel, 0, map.map) == GIF_ERROR) {
        return std::unexpected(fault_of(gif, state->out));
    }
    if (looping) {
        static constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static constexpr GifByteType loop[] = {1, 0, 0};  // sub-block 1, loop count 0: forever
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof name, name) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif) == GIF_ERROR) {
            return std::unexpected(fault_of(gif, state->out));
        }
    }
    return GifWriter(std::move(state));
}

// Writes one image with its delay in hundredths of a second. The image is left as it was, so
// write_oldest_image can put the same one several times.
std::expected<void, GifWriteFault> GifWriter::put_image(const Image& image, std::uint16_t delay_cs) {
    GifFileType* gif = state_->gif.get();
    const auto failed = [&] { return std::unexpected(fault_of(gif, state_->out)); };
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = image.disposal;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = image.transparent ? *image.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&gcb, extension);
    // A graphic control extension applies to the image after it, so it goes before the descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR) {
        return failed();
    }
    std::optional<ColorMap> local;
    if (image.local_palette) {
        local.emplace(*image.local_palette);
        if (local->map == nullptr) return std::unexpected(GifWriteFault{false, E_GIF_ERR_NOT_ENOUGH_MEM});
    }
    if (EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false,
                         local ? local->map : nullptr) == GIF_ERROR) {
        return failed();
    }
    // The descriptor wrote the code size; the compressed blocks follow as they are.
    const auto& lzw = image.lzw;
    // lzw[0] is the code size the data was made with, and giflib has just written its own as the
    // last byte. If they differed, a decoder would split the codes at the wrong widths.
    if (lzw.empty() || state_->out.bytes.empty() || state_->out.bytes.back() != lzw[0]) {
        text::fail("LZW code size differs from the writer's");
    }
    // The data is a chain of sub-blocks, each led by its length. In 8, 3, a, b, c, 0 the loop
    // starts at position 1, hands over 3, a, b, c, moves to 5 and stops at the 0.
    std::size_t at = 1;
    bool first = true;
    while (at < lzw.size() && lzw[at] != 0) {
        const int result = first ? EGifPutCode(gif, lzw[0], &lzw[at]) : EGifPutCodeNext(gif, &lzw[at]);
        if (result == GIF_ERROR) return failed();
        first = false;
        at += std::size_t{lzw[at]} + 1;
    }
    // A null block makes giflib write the zero that ends the chain.
    if (EGifPutCodeNext(gif, nullptr) == GIF_ERROR) return failed();
    return {};
}

// Must be the last call, as the writer has no giflib handle afterwards. The handle is released
// first, because EGifCloseFile frees it and the deleter would close it again.
std::expected<std::vector<std::uint8_t>, GifWriteFault> GifWriter::finish() {
    int error = 0;
    GifFileType* gif = state_->gif.release();
    if (EGifCloseFile(gif, &error) == GIF_ERROR) return std::unexpected(GifWriteFault{state_->out.overflowed, error});
    return std::move(state_->out.bytes);
}

namespace {

// The indices of the rectangle's pixels, row after row, at scale 1.
GifResult<std::vector<std::uint8_t>> index_rect(const GifFrame& frame, const ColorTable& table, GifRect rect,
                                                core::WorkerPool* pool) {
    // An empty rectangle would also lead to a division by zero where the pieces are worked out
    // below.
    if (rect.width == 0 || rect.height == 0 || rect.left + rect.width > frame.width ||
        rect.top + rect.height > frame.height) {
        text::fail("GIF rectangle outside its frame");
    }
    std::vector<std::uint8_t> indices(area(rect));
    // Rows begin..end-1; the first fault among them in row order.
    const auto index_rows = [&](std::size_t begin, std::size_t end) -> std::optional<GifFault> {
        // The indices of opaque pixels met before, kept by a hash of their four
        // bytes as in add_opaque; an opaque pixel is never 0, the empty mark.
        std::array<std::uint32_t, ColorTable::known_slots> known{};
        std::array<std::uint8_t, ColorTable::known_slots> known_index{};
        for (std::size_t y = begin; y < end; ++y) {
            // The source steps by the frame's width, the output by the rectangle's. In a frame 10
            // wide, row 1 of a rectangle at left 2, top 3 starts at pixel (3 + 1) * 10 + 2 = 42,
            // byte 168.
            const std::uint8_t* px = frame.pixels.data() + ((rect.top + y) * frame.width + rect.left) * 4;
            std::uint8_t* out = indices.data() + y * rect.width;
            for (std::uint32_t x = 0; x < rect.width; ++x, px += 4) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, px, 4);
                const std::size_t slot = ColorTable::known_slot(pixel);
                // Clear pixels skip the shortcut, as one of four zero bytes would match an empty
                // slot and take index 0.
                if (px[3] != 0 && known[slot] == pixel) {
                    out[x] = known_index[slot];
                    continue;
                }
                const auto index = pixel_index(table, px);
                if (!index) return index.error();
                out[x] = *index;
                if (px[3] != 0) {
                    known[slot] = pixel;
                    known_index[slot] = *index;
                }
            }
        }
        return std::nullopt;
    };
    // On a pool, rows in pieces of about 64 K pixels; the first fault is
    // that of the first piece with one.
    const std::size_t chunk = pool ? std::max<std::size_t>(1, 65'536 / rect.width) : rect.height;
    std::vector<std::optional<GifFault>> faults((rect.height + chunk - 1) / chunk);
    core::parallel_for(pool, rect.height, chunk,
                       [&](std::size_t begin, std::size_t end) { faults[begin / chunk] = index_rows(begin, end); });
    for (const auto& fault : faults)
        if (fault) return std::unexpected(GifError::internal(*fault));
    return indices;
}

// The image of the rectangle from its indices.
GifResult<GifImage> compress_image(const ColorTable& table, PaletteUse use, std::uint32_t scale, GifRect rect,
                                   std::uint8_t disposal, std::vector<std::uint8_t>& indices) {
    GifImage image;
    image.left = static_cast<std::uint16_t>(rect.left * scale);
    image.top = static_cast<std::uint16_t>(rect.top * scale);
    image.width = static_cast<std::uint16_t>(rect.width * scale);
    image.height = static_cast<std::uint16_t>(rect.height * scale);
    // A Global image carries no palette, so its indices must come from the table whose palette
    // GifWriter::open was given.
    if (use == PaletteUse::Local) image.local_palette = table.palette();
    image.transparent = table.transparent;
    image.disposal = disposal;
    auto lzw = compress(table.palette(), scale, indices, rect.width);
    if (!lzw) return std::unexpected(lzw.error());
    image.lzw = std::move(*lzw);
    return image;
}

}  // namespace

GifResult<GifImage> index_gif_frame(const GifFrame& frame, const ColorTable* table, PaletteUse use,
                                    std::uint32_t scale, GifRect rect, std::uint8_t disposal,
                                    core::WorkerPool* pool) {
    if (table == nullptr) return std::unexpected(GifError::internal(GifFault::MissingPalette));
    auto indices = index_rect(frame, *table, rect, pool);
    if (!indices) return std::unexpected(indices.error());
    return compress_image(*table, use, scale, rect, disposal, *indices);
}

// Rounds the running total rather than each frame, so that errors do not add up: three frames of
// 33 ms get 3, 4 and 3 hundredths. A delay is at least 2, so short frames run ahead: two of 10 ms
// take 4 hundredths, and a following 100 ms then gets 12 - 4 = 8 to catch up.
std::uint64_t GifClock::next_delay(std::uint64_t d) {
    total_ms += d;
    const std::uint64_t target = (total_ms + 5) / 10;
    std::uint64_t delay = target > written_cs ? target - written_cs : 0;
    delay = std::max<std::uint64_t>(delay, 2);
    written_cs += delay;
    return delay;
}

// A GIF delay has 16 bits, so 70,000 becomes 65,535 and 4,465. 65,536 is cut into 65,534 and 2,
// since 65,535 would leave a part of 1, below GifClock's minimum. A delay of 0 gives no parts.
std::vector<std::uint16_t> split_delay(std::uint64_t delay_cs) {
    std::vector<std::uint16_t> parts;
    while (delay_cs > 0) {
        const std::uint64_t part = delay_cs == 65'536 ? 65'534 : std::min<std::uint64_t>(delay_cs, 65'535);
        parts.push_back(static_cast<std::uint16_t>(part));
        delay_cs -= part;
    }
    return parts;
}

namespace {

// The smallest rectangle holding the row spans given to it.
struct GrowingBox {
    // The limits start inside out, so the first row sets them all. right and bottom are inclusive,
    // hence the + 1 in rect: row 2 from 3 to 5 and row 4 from 1 to 4 give left 1, top 2, width 5,
    // height 3.
    std::uint32_t left = std::numeric_limits<std::uint32_t>::max(), right = 0;
    std::uint32_t top = std::numeric_limits<std::uint32_t>::max(), bottom = 0;
    bool any = false;

    void add(std::uint32_t y, std::uint32_t first, std::uint32_t last) {
        any = true;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    std::optional<GifRect> rect() const {
        if (!any) return std::nullopt;
        return GifRect{left, top, right - left + 1, bottom - top + 1};
    }
};

}  // namespace

std::optional<GifRect> opaque_bounds(const GifFrame& frame) {
    // Each row from both ends to its first opaque pixel, as for changes.
    GrowingBox box;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.pixels.data() + std::size_t{y} * frame.width * 4;
        std::uint32_t first = 0;
        while (first < frame.width && row[std::size_t{first} * 4 + 3] == 0) ++first;
        // A row that passes this has an opaque pixel, which is what stops the search from the
        // right.
        if (first == frame.width) continue;
        std::uint32_t last = frame.width - 1;
        while (row[std::size_t{last} * 4 + 3] == 0) --last;
        box.add(y, first, last);
    }
    return box.rect();
}

// Empty when the frames are equal. All four bytes of a pixel count, so clear pixels with different
// colours beneath are a change.
std::optional<GifRect> changed_bounds(const GifFrame& frame, const GifFrame& previous) {
    if (previous.width != frame.width || previous.height != frame.height ||
        previous.pixels.size() != frame.pixels.size()) {
        text::fail("GIF frames of different sizes");
    }
    // Each row from both ends to its first change: the pixels between
    // cannot widen the box.
    GrowingBox box;
    const std::size_t row_bytes = std::size_t{frame.width} * 4;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* a = frame.pixels.data() + y * row_bytes;
        const std::uint8_t* b = previous.pixels.data() + y * row_bytes;
        // Equal rows must be skipped: the two searches below have no bound of their own and rely
        // on meeting a differing pixel.
        if (std::memcmp(a, b, row_bytes) == 0) continue;
        std::uint32_t first = 0;
        while (std::memcmp(a + std::size_t{first} * 4, b + std::size_t{first} * 4, 4) == 0) ++first;
        std::uint32_t last = frame.width - 1;
        while (std::memcmp(a + std::size_t{last} * 4, b + std::size_t{last} * 4, 4) == 0) --last;
        box.add(y, first, last);
    }
    return box.rect();
}

namespace {

GifPalettePlan palette_plan(const GifEncoder& encoder) {
    return GifPalettePlan{encoder.shared, encoder.shared_palette, encoder.transparency};
}

// The rectangle's image, or the whole frame's when its data is no longer;
// `rect_bytes` takes the size of the rectangle's data.
GifResult<GifImage> compress_prepared(const ColorTable& table, PaletteUse use, std::uint32_t scale,
                                      std::uint8_t disposal, GifPreparedFrame& prepared,
                                      std::size_t* rect_bytes = nullptr) {
    auto image = compress_image(table, use, scale, prepared.rect, disposal, *prepared.indices);
    if (!image) return std::unexpected(image.error());
    // Taken before the whole frame may replace the image, since the estimate divides it by the
    // rectangle's area.
    if (rect_bytes != nullptr) *rect_bytes = image->lzw.size();
    if (prepared.whole) {
        if (!*prepared.whole) return std::unexpected(prepared.whole->error());
        auto full = compress_image(table, use, scale, prepared.whole_rect, disposal, **prepared.whole);
        if (!full) return std::unexpected(full.error());
        if (full->lzw.size() <= image->lzw.size()) image = std::move(full);
    }
    return image;
}

}  // namespace

// Compresses the first frame and scales the bytes per pixel of its rectangle up to image_pixels:
// 5,000 bytes for 10,000 pixels make 500,000 for 1,000,000. first_image, if given, receives the
// image, which may be the whole frame's.
GifResult<std::uint64_t> estimate_gif_bytes(const GifEncoder& encoder, const GifFrame& first, std::uint32_t scale,
                                            std::uint64_t image_pixels, std::optional<GifImage>* first_image) {
    // The first frame prepared as the encoder prepares it: its rectangle is
    // the whole frame, or the opaque pixels' bounds with transparency.
    const GifPalettePlan plan = palette_plan(encoder);
    GifPreparedFrame prepared = prepare_gif_frame(plan, first, nullptr, encoder.pool);
    if (!prepared.indices) return std::unexpected(prepared.indices.error());
    const ColorTable& table = prepared.local ? *prepared.local : plan.shared;
    const PaletteUse use = prepared.local ? PaletteUse::Local : PaletteUse::Global;
    std::size_t rect_bytes = 0;
    // With transparency each image is cleared after its time (disposal 2); otherwise it stays for
    // the next one to change (disposal 1).
    auto image = compress_prepared(table, use, scale, plan.transparency ? 2 : 1, prepared, &rect_bytes);
    if (!image) return std::unexpected(image.error());
    if (first_image != nullptr) *first_image = std::move(*image);
    const long double per_pixel = static_cast<long double>(rect_bytes) / static_cast<long double>(area(prepared.rect));
    const long double bytes = per_pixel * static_cast<long double>(image_pixels);
    // Converting a floating value beyond the integer's range is undefined, so the result stops at
    // the maximum.
    if (bytes >= static_cast<long double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(bytes);
}

// An error of the table or of the rectangle's indexing comes back in `indices`, which callers must
// test before they use the rest.
GifPreparedFrame prepare_gif_frame(const GifPalettePlan& encoder, const GifFrame& frame, const GifFrame* previous,
                                   core::WorkerPool* pool) {
    GifPreparedFrame prepared;
    if (!encoder.shared_palette) {
        auto table = local_table(frame, encoder.transparency, pool);
        if (!table) {
            prepared.indices = std::unexpected(table.error());
            return prepared;
        }
        prepared.local = std::move(*table);
    }
    const ColorTable& table = prepared.local ? *prepared.local : encoder.shared;
    const GifRect whole{0, 0, frame.width, frame.height};
    std::optional<GifRect> rect;
    // With transparency the canvas is cleared between images, so the rectangle follows from this
    // frame alone and must hold all its opaque pixels. Otherwise the earlier picture stays, and
    // what changed is enough.
    if (encoder.transparency) {
        rect = opaque_bounds(frame);
    } else if (previous == nullptr) {
        rect = whole;
    } else {
        rect = changed_bounds(frame, *previous);
    }
    // A fully clear frame still needs an image to carry its delay, so it gets one pixel at the top
    // left.
    prepared.rect = rect.value_or(GifRect{0, 0, 1, 1});
    prepared.indices = index_rect(frame, table, prepared.rect, pool);
    if (!prepared.indices) return prepared;
    const std::uint64_t frame_area = area(whole);
    // A rectangle of at least half the frame must earn its place against the whole.
    if (area(prepared.rect) < frame_area && 2 * area(prepared.rect) >= frame_area) {
        // In a frame of 100 by 100, a rectangle of 60 by 90 is tried against the whole (2 * 5,400
        // >= 10,000), one of 40 by 100 is not (2 * 4,000).
        prepared.whole_rect = whole;
        prepared.whole = index_rect(frame, table, whole, pool);
    }
    return prepared;
}

namespace {

// The queue must not be empty. The image is removed first, so that index 0 below is the one after
// it, and is read after the wait, once its task has written it. A null task means that it was
// ready when queued.
GifResult<void> write_oldest_image(GifEncoder& encoder) {
    std::unique_ptr<GifQueuedImage> oldest = std::move(encoder.queued.front());
    encoder.queued.pop_front();
    if (oldest->task) {
        // The writer would only wait: it compresses the images behind.
        core::work_while_waiting(*oldest->task, [&](std::size_t i) -> const core::WorkerTask* {
            return i < encoder.queued.size() ? encoder.queued[i]->task.get() : nullptr;
        });
        try {
            oldest->task->wait();
        } catch (const std::bad_alloc&) {
            return std::unexpected(GifError::OutOfMemory);
        }
    }
    const GifResult<GifImage>& image = *oldest->image;
    if (!image) return std::unexpected(image.error());
    // A delay too long for one image puts the same image again for each part.
    for (const std::uint16_t part : split_delay(oldest->delay_cs)) {
        auto put = encoder.writer.put_image(*image, part);
        if (!put) return std::unexpected(gif_encoding_error(put.error()));
    }
    return {};
}

}  // namespace

// How many tasks may stay outstanding while more frames come; 0 makes the caller finish each one
// at once. With 8 threads, frames of 4,000,000 bytes would fit 67 times into the 256 MiB, so the
// cap of 9 holds; of 100,000,000 bytes 2 are allowed, and of 300,000,000 still 1.
std::size_t gif_frames_in_flight(const core::WorkerPool* pool, std::size_t frame_bytes) {
    if (pool == nullptr || pool->size() < 2) return 0;
    constexpr std::size_t budget = std::size_t{256} << 20;
    const std::size_t fit = frame_bytes > 0 ? budget / frame_bytes : budget;
    return std::clamp<std::size_t>(fit, 1, pool->size() + 1);
}

std::unique_ptr<GifQueuedImage> start_gif_image(GifEncoder& encoder, std::shared_ptr<const GifFrame> frame,
                                                std::shared_ptr<const GifFrame> previous, std::uint32_t scale) {
    auto queued = std::make_unique<GifQueuedImage>();
    // The first frame has no previous one, and its image may be there already from the size
    // estimate. It is queued without a task.
    if (previous == nullptr && encoder.first_image) {
        queued->image = std::make_shared<GifResult<GifImage>>(std::move(*encoder.first_image));
        encoder.first_image.reset();
        return queued;
    }
    // An error stands here until the task overwrites it, so an image not yet made cannot pass for
    // a real one.
    queued->image = std::make_shared<GifResult<GifImage>>(std::unexpected(GifError::internal(GifFault::LostState)));
    // The task holds what it reads: the export may move between steps.
    auto plan = std::make_shared<const GifPalettePlan>(palette_plan(encoder));
    queued->task = std::make_unique<core::WorkerTask>(
        encoder.pool, [image = queued->image, plan = std::move(plan), frame = std::move(frame),
                       previous = std::move(previous), scale] {
            // No pool is passed on, since the images themselves are what runs side by side.
            GifPreparedFrame prepared = prepare_gif_frame(*plan, *frame, previous.get(), nullptr);
            if (!prepared.indices) {
                *image = std::unexpected(prepared.indices.error());
                return;
            }
            const PaletteUse use = prepared.local ? PaletteUse::Local : PaletteUse::Global;
            const ColorTable& table = prepared.local ? *prepared.local : plan->shared;
            *image = compress_prepared(table, use, scale, plan->transparency ? 2 : 1, prepared);
        });
    return queued;
}

// Gives the image its delay and queues it, then writes the oldest ones beyond the limit. The clock
// adds up over the calls, so they must come in frame order, with pending_ms still holding this
// image's time.
GifResult<void> write_gif_image(GifEncoder& encoder, std::unique_ptr<GifQueuedImage> image) {
    const std::uint64_t d = encoder.pending_ms;
    image->delay_cs = encoder.clock.next_delay(d);
    // 33 ms written as 3 hundredths is 30 ms, which marks the whole export as inexact.
    if (image->delay_cs * 10 != d) encoder.inexact = true;
    encoder.queued.push_back(std::move(image));
    const std::size_t frame_bytes = encoder.pending ? encoder.pending->pixels.size() : 0;
    while (encoder.queued.size() > gif_frames_in_flight(encoder.pool, frame_bytes)) {
        if (auto written = write_oldest_image(encoder); !written) return written;
    }
    return {};
}

// Writes the remaining images, oldest first, and stops at the first error. It has to run before
// GifWriter::finish, or the queued images would be missing from the file.
GifResult<void> write_queued_images(GifEncoder& encoder) {
    while (!encoder.queued.empty()) {
        if (auto written = write_oldest_image(encoder); !written) return written;
    }
    return {};
}

}  // namespace quillmere::io
