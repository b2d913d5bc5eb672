#pragma once
// Plays an exported GIF back for the export preview: a canvas of the
// logical screen with each frame drawn on it by its disposal, and the time
// each frame is shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillmere_io/gif/frames.hpp"
#include "quillmere_io/picture.hpp"

namespace quillmere::io {

inline constexpr std::uint64_t max_playback_bytes = 268'435'456;
inline constexpr std::uint64_t max_playback_pixels = 16'777'216;
inline constexpr std::uint64_t playback_memory_limit = 67'108'864;

// The reader over shared bytes, between images.
class GifReader {
public:
    GifReader(GifReader&&) noexcept;
    GifReader& operator=(GifReader&&) noexcept;
    ~GifReader();

    std::uint16_t screen_width() const;
    std::uint16_t screen_height() const;
    bool looping() const;  // a NETSCAPE2.0 loop count of 0 was read

    struct Image {
        GifRect rect;
        std::uint8_t disposal = 0;
        std::uint16_t delay_cs = 0;
        std::vector<std::uint8_t> rgba;  // rect.width x rect.height x 4
    };
    // Decodes the next image into `into`, reusing its buffer; false at the trailer.
    GifResult<bool> next_image(Image& into);

private:
    struct State;
    explicit GifReader(std::unique_ptr<State> state);
    friend GifResult<GifReader> open_gif_playback(SharedBytes bytes);
    std::unique_ptr<State> state_;
};

// A reader past the screen, the global table and the extensions before the
// first image descriptor.
GifResult<GifReader> open_gif_playback(SharedBytes bytes);

struct GifPlayer {
    GifReader reader;
    Picture canvas;  // the screen, RGBA
    SharedBytes bytes;
    std::optional<GifRect> pending_clear;  // the last frame's, when its disposal was 2
    GifReader::Image image;  // reused from frame to frame: a new buffer each time costs its page faults
    std::uint32_t delay_ms = 0;
    bool looping = false;
    bool shown = false;  // a frame was drawn since the reader (re)started
    bool at_end = false;
};

GifResult<GifPlayer> open_gif_preview(SharedBytes bytes);

// True when a new frame is on the canvas, false when a non-looping
// animation has ended.
GifResult<bool> decode_gif(GifPlayer& player);

}  // namespace quillmere::io
