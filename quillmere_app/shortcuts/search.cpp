#include "quillmere_app/shortcuts/search.hpp"

#include <locale.h>
#include <wctype.h>

#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

// The Unicode lower case of one character, from the C library's UTF-8
// tables (a locale of its own, so the process locale does not matter).
// U+0130 is the one character whose lower case is two.
void append_lower(std::string& out, char32_t c) {
    if (c == 0x130) {
        text::append_utf8(out, U'i');
        text::append_utf8(out, 0x307);
        return;
    }
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x80 || !utf8) {
        text::append_utf8(out, c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    text::append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8)));
}

}  // namespace

std::string lowercase_text(std::string_view text) {
    std::string out;
    for (const char32_t c : text::decode_utf8_lossy(text)) {
        if (text::is_white_space(c)) continue;
        append_lower(out, c);
    }
    return out;
}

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
