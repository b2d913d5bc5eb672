/*
 * Shortens text by whole characters, not bytes, so the cut never splits a UTF-8 sequence.
 */
#include "quillmere_app/widgets/ellipsis.hpp"

namespace quillmere::app {

std::string elide_text(std::string_view text, std::size_t k, std::string_view suffix) {
    std::string out(text.substr(0, text::first_characters(text, k)));
    out += ellipsis;
    out += suffix;
    return out;
}

}  // namespace quillmere::app
