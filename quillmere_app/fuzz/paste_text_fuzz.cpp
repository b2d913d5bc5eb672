// Fuzz target for text pasted from the clipboard: any bytes at any cell
// become a floating paste or a notice, setting it down keeps the drawing
// valid, and the pasted cells copy back out as text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_io/builtin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere;
    if (size < 2) return 0;
    // The first two bytes place the paste, around and past the canvas's edges.
    const std::int32_t x = static_cast<std::int8_t>(data[0]);
    const std::int32_t y = static_cast<std::int8_t>(data[1]);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    auto document = core::new_document(40, 12, io::default_builtin_font());
    if (!document) std::abort();
    core::Session session = core::new_session(std::move(*document));
    core::paste_text(session, text, x, y);
    if (session.floating) {
        core::copy_selection(session);
        (void)core::clipboard_text(session);
        (void)core::set_floating_down(session);
    }
    if (!core::validate_document(session.document)) std::abort();
    return 0;
}
