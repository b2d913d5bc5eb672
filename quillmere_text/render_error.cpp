/*
 * Turns the reason a render failed into the message shown for it, and appends that message to a
 * string.
 */
#include "quillmere_text/render_error.hpp"

#include "quillmere_text/failure.hpp"

namespace quillmere::text {

ErrorMessage to_error_message(RenderError error) {
    switch (error) {
        case RenderError::NoSuchFrame:
            return ErrorMessageKind::NoSuchFrame;
        case RenderError::BadScale:
            // The limit travels with the message, so the number given to it follows
            // max_render_scale.
            return ErrorMessage::bad_scale(max_render_scale);
        case RenderError::OutsideCanvas:
            return ErrorMessageKind::RenderOutsideCanvas;
        case RenderError::Empty:
            return ErrorMessageKind::RenderEmpty;
        case RenderError::TooLarge:
            return ErrorMessageKind::RenderTooLarge;
        case RenderError::OutOfMemory:
            return ErrorMessageKind::RenderOutOfMemory;
    }
    // Reached only by a value that is no enumerator, such as 6 cast to RenderError.
    fail();
}

void fmt_render_error(std::string& out, RenderError error) { fmt_error(out, to_error_message(error)); }

}  // namespace quillmere::text
