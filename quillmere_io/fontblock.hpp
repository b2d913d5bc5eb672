#pragma once
// Bitmap fonts as text: the font block (inside every project file) and the
// font file "quillface 1", written, and read at once or in bounded steps.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_core/font.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

inline constexpr std::uint32_t newest_font_version = 1;

// A font whose glyph blocks are still being read.
struct FontInProgress {
    core::FontHandle font;
    std::uint64_t remaining = 0;  // glyph blocks still to read
};

enum class StepStatus : std::uint8_t { Done, NotFinished };

// The FontError of the document model as the message a reader reports.
ErrorMessage font_error_message(const core::FontError& error);

void write_font_block(std::string& out, const core::Font& font);
// "quillface 1", then the font block.
std::string write_font_text(const core::Font& font);

// The "font" line.
std::expected<FontInProgress, FormatError> read_font_header(TextLines& lines);
// Glyph blocks until none is left or the next one starts at or past the limit.
std::expected<StepStatus, FormatError> read_glyph_block(FontInProgress& font, TextLines& lines,
                                                        std::size_t byte_limit);

std::expected<core::FontHandle, FormatError> parse_font_text(std::string_view text);

struct FontReadState {
    std::shared_ptr<const std::string> text;
    TextLines lines;
    std::optional<FontInProgress> building;
    bool finished = false;
    // For the progress display.
    std::uint32_t steps_done = 0;
    std::uint32_t steps_expected = 0;
};

FontReadState new_font_read_state(std::shared_ptr<const std::string> text);

// One step: the font, none while not finished, or the error.
std::expected<std::optional<core::FontHandle>, FormatError> parse_font_file_step(FontReadState& state);

}  // namespace quillmere::io
