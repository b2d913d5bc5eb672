/*
 * Gives each text family one overload that passes the identifier and the current language to that
 * family's own lookup and returns the result as an owned string. The language is read afresh on
 * each call and nothing is cached here, so a string obtained earlier keeps its old language and
 * has to be asked for again after a change. The type of the argument alone selects the family.
 */
#include "quillmere_text/current_text.hpp"

namespace quillmere::text {

std::string current_text(const TextId& id) {
    return id_text(id, current_language()).into_string();
}
std::string current_text(const StatusText& id) { return status_text(id, current_language()).into_string(); }
std::string current_text(const ShellText& id) { return shell_text(id, current_language()).into_string(); }
std::string current_text(const LayerText& id) { return layer_text(id, current_language()).into_string(); }
std::string current_text(const FontText& id) { return font_text(id, current_language()).into_string(); }
std::string current_text(const TimelineText& id) { return timeline_text(id, current_language()).into_string(); }
std::string current_text(const ErrorMessage& message) {
    return error_text(message, current_language()).into_string();
}
std::string current_text(const DialogText& id) { return dialog_text(id, current_language()).into_string(); }
std::string current_text(const FilterText& id) { return filter_text(id, current_language()).into_string(); }
std::string current_text(const ConvertText& id) { return convert_text(id, current_language()).into_string(); }
std::string current_text(const ActionText& id) { return action_text(id, current_language()).into_string(); }
std::string current_text(ReleaseTextKind id) { return release_text(id, current_language()).into_string(); }

}  // namespace quillmere::text
