/*
 * Turns a family and a numeric id into interface text, in the language set at the time of the
 * call. The family picks the enum and its count, the id is checked and cast, and the text found is
 * appended to the caller's string. An id that fails the check leaves the string as it was.
 */
#include "quillmere_core/core_text.hpp"

#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::core {
namespace {

// Only texts without values can be named this way; any other identifier
// writes nothing.
template <class Kind>
std::optional<Kind> fixed_kind(std::uint16_t id, std::size_t count) {
    // Tested before the cast, so that carries_data and the text lookups get only values below the
    // family's count.
    if (id >= count) return std::nullopt;
    auto kind = static_cast<Kind>(id);
    if (text::carries_data(kind)) return std::nullopt;
    return kind;
}

}  // namespace

void fmt_core_text(std::string& out, const CoreText& t) {
    const text::Language language = text::current_language();
    switch (t.family) {
        case CoreTextFamily::Filter:
            if (auto k = fixed_kind<text::FilterTextKind>(t.id, text::filter_text_count)) {
                out += text::filter_text(*k, language).view();
            }
            return;
        case CoreTextFamily::Main:
            if (auto k = fixed_kind<text::TextIdKind>(t.id, text::text_id_count)) {
                out += text::id_text(*k, language).view();
            }
            return;
        case CoreTextFamily::Convert:
            if (auto k = fixed_kind<text::ConvertTextKind>(t.id, text::convert_text_count)) {
                out += text::convert_text(*k, language).view();
            }
            return;
    }
}

std::string core_text_string(const CoreText& t) {
    std::string out;
    fmt_core_text(out, t);
    return out;
}

}  // namespace quillmere::core
