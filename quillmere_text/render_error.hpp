#pragma once
// Why a render failed, and the message each reason is shown as.
#include <cstdint>
#include <string>

#include "quillmere_text/error_message.hpp"

namespace quillmere::text {

enum class RenderError : std::uint8_t {
    NoSuchFrame = 0,
    BadScale = 1,  // the allowed scales are 1 to 64
    OutsideCanvas = 2,
    Empty = 3,
    TooLarge = 4,
    OutOfMemory = 5,
};

inline constexpr std::uint32_t max_render_scale = 64;

ErrorMessage to_error_message(RenderError error);

// Appends the message of the error in the current language at the moment of writing.
void fmt_render_error(std::string& out, RenderError error);

}  // namespace quillmere::text
