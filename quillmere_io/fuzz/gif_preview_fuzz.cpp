// Fuzz target for the export preview's GIF read-back: any bytes give a
// player whose canvas keeps the screen's size through its frames, or an
// error with a message, never a crash.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "quillmere_io/gif/decode.hpp"
#include "quillmere_text/error_message.hpp"

namespace {

using namespace quillmere::io;

// A looping animation never ends: this many frames show enough of it.
constexpr int frames_played = 64;

void check(const GifError& error) {
    std::string text;
    quillmere::text::fmt_error(text, to_error_message(error));
    if (text.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto player = open_gif_preview(std::make_shared<const Bytes>(data, data + size));
    if (!player) {
        check(player.error());
        return 0;
    }
    const Picture& canvas = player->canvas;
    const std::uint64_t canvas_bytes = std::uint64_t{canvas.width} * canvas.height * 4;
    if (canvas.width == 0 || canvas.height == 0 || canvas.pixels.size() != canvas_bytes) std::abort();
    for (int i = 0; i < frames_played; ++i) {
        auto shown = decode_gif(*player);
        if (!shown) {
            check(shown.error());
            break;
        }
        if (canvas.pixels.size() != canvas_bytes || player->delay_ms == 0) std::abort();
        if (!*shown) break;
    }
    return 0;
}
