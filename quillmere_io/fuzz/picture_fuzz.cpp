// Fuzz target for picture import: any bytes give pictures within their
// limits or an error with a message, never a crash or a wrong-sized buffer.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quillmere_io/image_import.hpp"

namespace {

using namespace quillmere::io;

// A refusal must be explainable: an error without a text counts as a failure of the reader.
void check(const PictureError& error) {
    if (picture_error_text(error).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Both readers get the same bytes independently, and one may refuse what the other accepts, so
    // neither result is compared with the other.
    if (const auto fitted = read_picture(bytes)) {
        const StoredPicture& p = fitted->picture;
        if (p.width == 0 || p.height == 0 || p.width > max_stored_side || p.height > max_stored_side) std::abort();
        // Widening the width first keeps the product in 64 bits, so a wrapped size can't match a
        // short buffer by chance.
        if (!p.pixels || p.pixels->size() != std::uint64_t{p.width} * p.height * 4) std::abort();
        if (!p.png || p.png->size() > max_stored_png_bytes) std::abort();
        // The flag must be set exactly when the stored size differs from the decoded one: 200x100
        // stored as 100x50 needs true.
        if (fitted->scaled != (p.width != fitted->decoded_width || p.height != fitted->decoded_height)) std::abort();
    } else {
        check(fitted.error());
    }
    if (const auto frames = read_picture_frames(bytes)) {
        if (frames->empty() || frames->size() > max_picture_frames) std::abort();
        for (const PictureFrame& frame : *frames) {
            if (!frame.pixels || frame.pixels->size() != std::uint64_t{frame.width} * frame.height * 4) std::abort();
            if (frame.delay_ms == 0) std::abort();
        }
    } else {
        check(frames.error());
    }
    return 0;
}
