/*
 * Joins tooltip parts through language-dependent patterns, with convert_hint_text first turning
 * its two texts into words of one language and then using the same join.
 */
#include "quillmere_app/widgets/hint.hpp"

#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key) {
    using text::ActionText;
    // Only nullopt picks the form without a key; an empty key still takes the form with one.
    const ActionText joined =
        key ? ActionText::name_hint_key(std::string(name), std::string(description), std::string(*key))
            : ActionText::name_hint(std::string(name), std::string(description));
    return text::current_text(joined);
}

std::string convert_hint_text(const text::ConvertText& name, const text::ConvertText& description) {
    const text::Language language = text::current_language();
    return hint_text(text::convert_text(name, language).view(), text::convert_text(description, language).view(),
                     std::nullopt);
}

}  // namespace quillmere::app
