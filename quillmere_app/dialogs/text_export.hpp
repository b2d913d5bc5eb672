#pragma once
// The TXT tab of the export dialog: the frame's plain text, made once when
// the dialog opens, with its lines found once so that the preview lays out
// only the rows in view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_io/export_text.hpp"

namespace quillmere::app {

// Byte offsets into the text; the line feed belongs to no line.
struct TextLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct TextExportText {
    std::vector<TextLine> lines;
    std::shared_ptr<const std::string> text;  // exactly what the command carries
    TextLine widest;                          // (0, 0) without lines
    std::uint64_t missing = 0;                // cells written as "?"
};
struct TextExportFailure {
    std::string message;
};
using TextExportState = std::variant<TextExportText, TextExportFailure>;

// Split at every line feed; a final line feed starts no empty last line.
std::vector<TextLine> split_text_lines(std::string_view text);
// The line with the most characters (scalar values); the last of equals.
TextLine widest_text_line(std::string_view text, const std::vector<TextLine>& lines);
// None from the export means the frame could not be composed.
TextExportState text_export_state(std::optional<io::PlainText> exported);

// Draws the tab; whether Export can write now.
bool text_export_tab(const TextExportState& state, bool& scroll_reset);

}  // namespace quillmere::app
