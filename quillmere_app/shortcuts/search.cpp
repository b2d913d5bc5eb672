/*
 * Decides whether a search query hits a row by comparing a normalised form of both sides, without
 * white space or capitals. The gestures page check runs on the same test.
 */
#include "quillmere_app/shortcuts/search.hpp"

#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
std::string lowercase_text(std::string_view text) {
    std::string out;
    for (const char32_t c : text::decode_utf8_lossy(text)) {
        if (text::is_white_space(c)) continue;
        text::append_lower_case(out, c);
    }
    return out;
}

// A query of nothing but white space reduces to nothing and matches each row. Otherwise "ctrl + s"
// becomes "ctrl+s" and is found inside a key label "Ctrl+S".
bool matches_filter(std::string_view query, std::string_view name, std::string_view text) {
    const std::string q = lowercase_text(query);
    if (q.empty()) return true;
    return lowercase_text(name).find(q) != std::string::npos || lowercase_text(text).find(q) != std::string::npos;
}

bool help_rows_match(std::string_view query) {
    if (query.empty()) return false;
    const GestureLists lists = mouse_gestures();
    for (const auto* rows : {&lists.canvas, &lists.timeline}) {
        for (const HelpRow& row : *rows) {
            if (matches_filter(query, row.name, row.text)) return true;
        }
    }
    return false;
}

}  // namespace quillmere::app
