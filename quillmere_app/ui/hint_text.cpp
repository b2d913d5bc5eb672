/*
 * Builds the text through ActionText, using the form with a key only when one is given, and reads
 * the current language on each call rather than keeping it.
 */
#include "quillmere_app/ui/hint_text.hpp"

#include "quillmere_text/action_text.hpp"

namespace quillmere::app::ui {

std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key) {
    using quillmere::text::ActionText;
    const ActionText joined =
        key ? ActionText::name_hint_key(std::string(name), std::string(description), std::string(*key))
            : ActionText::name_hint(std::string(name), std::string(description));
    return quillmere::text::action_text(joined, quillmere::text::current_is_french()).into_string();
}

}  // namespace quillmere::app::ui
