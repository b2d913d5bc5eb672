#pragma once
// The reference picture block at the end of a project file: its placement,
// then its PNG bytes as base64 lines. Reading decodes the PNG a batch of rows
// at a time so that a large picture does not hold up one step.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

inline constexpr std::uint64_t max_reference_png_bytes = 33'554'432;
inline constexpr std::uint32_t max_reference_side = 8192;
inline constexpr std::uint64_t max_reference_pixels = 16'777'216;
inline constexpr std::uint32_t reference_rows_per_step = 128;
inline constexpr std::size_t base64_piece_bytes = 768;

// Base64 with "=" padding only in the last group; appends to out.
bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out);
void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t count);

struct PngRowReader;
struct PngRowReaderDeleter {
    void operator()(PngRowReader* reader) const;
};

struct ReferenceProgress {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t shown_width = 1;
    std::uint8_t opacity = 100;
    bool visible = true;
    std::uint64_t png_line = 0;
    std::uint64_t declared = 0;
    std::vector<std::uint8_t> png;
    // Once every byte is there.
    std::unique_ptr<PngRowReader, PngRowReaderDeleter> reader;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rows_done = 0;
    std::vector<std::uint8_t> rgba;
    std::optional<core::Reference> finished;
};

// The "reference" and "png" lines.
std::expected<ReferenceProgress, FormatError> read_reference_lines(TextLines& lines);
// Base64 lines up to the limit, then the picture's header, then its rows;
// Done once the picture is in progress.finished. Adds to extra_work as the
// rows are decoded.
std::expected<StepStatus, FormatError> read_reference_step(ReferenceProgress& progress, TextLines& lines,
                                                           std::size_t byte_limit, std::uint64_t& extra_work);

// The PNG the block stores: the picture's own encoding when the reader takes
// it back, else the pixels encoded afresh; none when no PNG within the
// reader's limits can hold the picture.
std::optional<core::SharedBytes> storable_png(const core::Reference& reference);
void write_reference_block(std::string& out, const core::Reference& reference, const std::vector<std::uint8_t>& png);

// RGBA, 8 bits a sample, not interlaced: the only form the reader takes.
std::optional<std::vector<std::uint8_t>> encode_rgba_png(const std::uint8_t* rgba, std::uint32_t width,
                                                         std::uint32_t height);

}  // namespace quillmere::io
