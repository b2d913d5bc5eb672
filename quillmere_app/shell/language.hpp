#pragma once
// The interface language, chosen once before the window opens: the
// preferences' code, else language.txt beside the program, else the user's
// locale; English as the last resort.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

// The content of a language file: "en" or "fr" after any byte-order marks,
// trimmed of white space at both ends; anything else is no choice.
std::optional<text::Language> parse_language_file(std::string_view bytes);
// language.txt in the folder of the program's executable.
std::optional<std::filesystem::path> language_file_path();
std::optional<text::Language> read_language_file();

// The user's locale: LC_ALL, then LC_MESSAGES, then LANG (the first one set
// and not empty).
std::optional<std::string> user_locale();

// The rule of the three sources, strongest first.
text::Language pick_language(const std::optional<std::string>& preferences_code,
                             std::optional<text::Language> file_choice, const std::optional<std::string>& locale);
// Sets the process language and gives it.
text::Language choose_language(const Preferences& preferences);

}  // namespace quillmere::app
