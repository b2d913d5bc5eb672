#pragma once
// The GIF encoder and decoder behind opaque boxes, so that the dialogs'
// headers stay clear of the io GIF headers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/picture.hpp"

namespace quillmere::app {

struct GifDecoder;  // io::GifPlayer
struct GifDecoderDelete {
    void operator()(GifDecoder* decoder) const;
};
using GifDecoderBox = std::unique_ptr<GifDecoder, GifDecoderDelete>;

// Reads the header and shows the first frame; the error's text otherwise.
std::expected<GifDecoderBox, std::string> open_gif_decoder(io::SharedBytes bytes);
// True when a new frame is on the canvas, false at the end of a file that does not loop.
std::expected<bool, std::string> decode_next_frame(GifDecoder& decoder);
const io::Picture& decoder_canvas(const GifDecoder& decoder);
std::uint32_t decoder_delay_ms(const GifDecoder& decoder);

struct GifEncoding;  // io::GifExport
struct GifEncodingDelete {
    void operator()(GifEncoding* encoding) const;
};
using GifEncodingBox = std::unique_ptr<GifEncoding, GifEncodingDelete>;

// With a pool, the frames are indexed over its threads; the encoding holds
// the pool for as long as it lives, whichever thread it ends on.
std::expected<GifEncodingBox, std::string> prepare_gif_encoding(std::shared_ptr<const core::Document> document,
                                                                std::uint32_t scale, bool looping,
                                                                std::shared_ptr<core::WorkerPool> pool = nullptr);
// The encoder's own step count, 2 x frames + 1.
std::uint32_t encoding_steps(const GifEncoding& encoding);
struct EncodedGif {
    std::vector<std::uint8_t> bytes;
    bool timing_adjusted = false;
};
// One encoder step: the finished file, none while more remain, or the error's text.
std::expected<std::optional<EncodedGif>, std::string> encode_gif_step(GifEncoding& encoding);

}  // namespace quillmere::app
