/*
 * Wraps the io library's GIF player and export job in heap objects that callers hold through
 * owning pointers, and turns io errors into text in the current language. A decoder is opened on
 * its first frame and then advanced in place, so its canvas and delay describe the frame last
 * decoded. An encoding is prepared once and then stepped until a step yields the file.
 */
#include "quillmere_app/dialogs/gif_export/codec.hpp"

#include "quillmere_io/gif/export.hpp"
#include "quillmere_io/gif/decode.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

struct GifDecoder {
    io::GifPlayer player;
};
struct GifEncoding {
    std::shared_ptr<core::WorkerPool> pool;  // declared first: the job ends before it
    io::GifExport job;
};

// The deletes stand here because both types are complete only here; the header just declares them.
void GifDecoderDelete::operator()(GifDecoder* decoder) const { delete decoder; }
void GifEncodingDelete::operator()(GifEncoding* encoding) const { delete encoding; }

namespace {

std::string gif_text(const io::GifError& error) {
    return text::current_text(io::to_error_message(error));
}

}  // namespace

std::expected<GifDecoderBox, std::string> open_gif_decoder(io::SharedBytes bytes) {
    auto player = io::open_gif_preview(std::move(bytes));
    if (!player) return std::unexpected(gif_text(player.error()));
    // A file whose first frame does not decode fails here, so the first decode_next_frame on a box
    // moves on to the second frame.
    auto first = io::decode_gif(*player);
    if (!first) return std::unexpected(gif_text(first.error()));
    return GifDecoderBox(new GifDecoder{std::move(*player)});
}

std::expected<bool, std::string> decode_next_frame(GifDecoder& decoder) {
    auto shown = io::decode_gif(decoder.player);
    if (!shown) return std::unexpected(gif_text(shown.error()));
    return *shown;
}

const io::Picture& decoder_canvas(const GifDecoder& decoder) { return decoder.player.canvas; }
std::uint32_t decoder_delay_ms(const GifDecoder& decoder) { return decoder.player.delay_ms; }

std::expected<GifEncodingBox, std::string> prepare_gif_encoding(std::shared_ptr<const core::Document> document,
                                                                std::uint32_t scale, bool looping,
                                                                std::shared_ptr<core::WorkerPool> pool) {
    auto job = io::prepare_gif_export(std::move(document), scale, looping, pool.get());
    if (!job) return std::unexpected(gif_text(job.error()));
    // The job was given only the raw pool pointer, so the owning one is stored beside it.
    return GifEncodingBox(new GifEncoding{std::move(pool), std::move(*job)});
}

std::uint32_t encoding_steps(const GifEncoding& encoding) { return encoding.job.steps_total; }

std::expected<std::optional<EncodedGif>, std::string> encode_gif_step(GifEncoding& encoding) {
    auto step = io::export_gif(encoding.job);
    if (!step) return std::unexpected(gif_text(step.error()));
    if (auto* finished = std::get_if<io::GifFinished>(&*step))
        return EncodedGif{std::move(finished->bytes), finished->inexact};
    // An empty optional inside a good result means more steps remain, which keeps it apart from an
    // error.
    return std::optional<EncodedGif>{};
}

}  // namespace quillmere::app
