/*
 * Chooses between English and French from three sources ranked by strength. choose_language
 * collects the file's answer and the environment's locale, passes them with the preferences' code
 * to pick_language, and makes the result the process-wide language. A source that is missing or
 * unreadable comes through as an empty optional, so the next one decides.
 */
#include "quillmere_app/shell/language.hpp"

#include <cstdlib>
#include <system_error>

#include "quillmere_app/shell/platform.hpp"
#include "quillmere_io/tokeniser.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

std::optional<text::Language> parse_language_file(std::string_view bytes) {
    if (!text::is_valid_utf8(bytes)) return std::nullopt;
    while (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // The match is exact after trimming: "fr\n" gives French, while "FR" or "fr-CA" gives no
    // choice.
    const std::string_view code = text::trim_white_space(bytes);
    if (code == "en") return text::Language::English;
    if (code == "fr") return text::Language::French;
    return std::nullopt;
}

std::optional<std::filesystem::path> language_file_path() {
    std::error_code error;
    // The link names the running executable itself, so the working directory plays no part in
    // finding the folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.parent_path().empty()) return std::nullopt;
    return exe.parent_path() / "language.txt";
}

std::optional<text::Language> read_language_file() {
    const auto path = language_file_path();
    if (!path) return std::nullopt;
    // Two letters and some blanks: anything larger is not a language file.
    auto bytes = read_file_limited(*path, 4096);
    if (!bytes) return std::nullopt;
    return parse_language_file(*bytes);
}

std::optional<std::string> user_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(value);
    }
    return std::nullopt;
}

text::Language pick_language(const std::optional<std::string>& preferences_code,
                             std::optional<text::Language> file_choice, const std::optional<std::string>& locale) {
    // A stored code ends the search even when it is unknown: everything but "fr" means English.
    if (preferences_code) return *preferences_code == "fr" ? text::Language::French : text::Language::English;
    if (file_choice) return *file_choice;
    if (locale && text::is_french_tag(*locale)) return text::Language::French;
    return text::Language::English;
}

text::Language choose_language(const Preferences& preferences) {
    const text::Language chosen = pick_language(preferences.language, read_language_file(), user_locale());
    text::set_ui_language(chosen);
    return chosen;
}

}  // namespace quillmere::app
