#pragma once
// Reading PNG, JPEG and GIF files into RGBA pictures: one picture fitted for
// a reference, or every frame of an animation for conversion. Every limit is
// checked before the buffer it bounds is made; codec failures come back as
// errors, never as exceptions or jumps.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_io/picture.hpp"

namespace quillmere::core {
class WorkerPool;
}

namespace quillmere::io {

inline constexpr std::uint64_t png_allocation_limit = 134'217'728;
inline constexpr std::uint64_t gif_memory_limit = 268'435'456;
inline constexpr std::size_t max_picture_frames = 1'000;
inline constexpr std::uint64_t max_animation_bytes = 268'435'456;
inline constexpr std::uint32_t default_frame_delay_ms = 100;

// One frame for conversion, in file order.
struct PictureFrame {
    SharedBytes pixels;  // width x height x 4, RGBA
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t delay_ms = default_frame_delay_ms;
};

enum class PictureFormat : std::uint8_t { Png, Jpeg, Gif };

// By the first bytes; a recognised file over 64 MiB is refused as too big.
PictureResult<PictureFormat> sniff_picture_format(std::span<const std::uint8_t> bytes);

// The pool, when given, makes the picture's fresh memory ready over its
// threads; the pixels are the same without it.
PictureResult<Picture> read_png_pixels(std::span<const std::uint8_t> bytes, core::WorkerPool* pool = nullptr);
// Turned upright by the EXIF orientation when the file has one. With a pool,
// a large JPEG is decoded over it: a sequential one in bands, a progressive
// one in sets of scans, then in bands. The pixels are the same without it.
PictureResult<Picture> read_jpeg_pixels(std::span<const std::uint8_t> bytes, core::WorkerPool* pool = nullptr);

// From this many pixels on, and in at most this many bands.
inline constexpr std::uint64_t banded_jpeg_pixels = std::uint64_t{1} << 20;
inline constexpr unsigned jpeg_bands = 4;
// The first row of each band of a picture `height` rows tall, in groups of
// `group` rows: shorter bands further down, whose decoders first pass over
// more rows.
std::vector<std::uint32_t> jpeg_band_starts(std::uint32_t height, std::uint32_t group, unsigned bands);
// The scans of a progressive JPEG (numbered in file order) in at most
// `most` sets that fill different coefficients, each set decoded by a
// decoder of its own over a pool; none when the file is not one to share
// out so (a sequential one, one chain of scans, tables changed between
// scans, anything but well-formed segments up to the end marker).
std::vector<std::vector<std::size_t>> jpeg_scan_sets(std::span<const std::uint8_t> bytes, std::size_t most);

// The orientation 1 to 8 of the first orientation entry of an EXIF block
// (the TIFF data after "Exif\0\0"); none when the block, the entry or its
// value is missing or malformed, which means upright.
std::optional<std::uint8_t> exif_orientation(std::span<const std::uint8_t> exif);

// The picture as it shows upright; orientation 1 (or any other value)
// returns it unchanged.
PictureResult<Picture> apply_orientation(Picture picture, std::uint8_t orientation);

// A frame as the GIF holds it: its rectangle on the screen, its pixels with
// the colour table applied (the transparent index with alpha 0), its delay
// in centiseconds and its disposal method.
struct GifImportFrame {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;  // width x height x 4
    std::uint16_t delay = 0;
    std::uint8_t disposal = 0;
};

// An open GIF, read up to its first image.
class GifImport {
public:
    GifImport(GifImport&&) noexcept;
    GifImport& operator=(GifImport&&) noexcept;
    ~GifImport();

    std::uint32_t screen_width() const;
    std::uint32_t screen_height() const;

    // The next frame, or none at the end of the file.
    PictureResult<std::optional<GifImportFrame>> next_frame();

    struct State;

private:
    explicit GifImport(std::unique_ptr<State> state);
    friend PictureResult<GifImport> open_gif_import(std::span<const std::uint8_t> bytes);
    std::unique_ptr<State> state_;
};

// The bytes must stay alive and unchanged while the import is used.
PictureResult<GifImport> open_gif_import(std::span<const std::uint8_t> bytes);

// A PNG, a JPEG or the first frame of a GIF, fitted for a reference picture.
PictureResult<FittedPicture> read_picture(std::span<const std::uint8_t> bytes, core::WorkerPool* pool = nullptr);

// Every frame at its decoded size: one for a PNG or JPEG, each frame of a GIF
// composed onto its screen.
PictureResult<std::vector<PictureFrame>> read_picture_frames(std::span<const std::uint8_t> bytes,
                                                             core::WorkerPool* pool = nullptr);

// Clipboard pixels as one frame.
PictureResult<std::vector<PictureFrame>> picture_from_rgba(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> pixels);

}  // namespace quillmere::io
