#pragma once
// One frame as plain text: a line per cell row, a character per cell, the
// glyph's own character where it has a visible one. Colours play no part.
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_core/document.hpp"

namespace quillmere::io {

struct PlainText {
    std::string text;                 // UTF-8, each line ended by a line feed
    std::uint64_t substitutions = 0;  // cells written as "?"
    friend bool operator==(const PlainText&, const PlainText&) = default;
};

// None when the frame cannot be composed.
std::optional<PlainText> export_plain_text(const core::Document& document, std::uint64_t frame);

}  // namespace quillmere::io
