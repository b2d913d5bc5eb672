/*
 * Builds the per-user paths and picks the interface language from environment variables, all read
 * through env_text so that unset and empty mean the same, with a missing folder passed up as
 * nullopt.
 */
#include "quillmere_app/preferences.hpp"

#include <cstdlib>
#include <string_view>

#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// The view points into the environment's own storage, so callers copy it into a path or string at
// once.
std::optional<std::string_view> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::optional<std::filesystem::path> user_folder() {
    if (auto appdata = env_text("APPDATA")) return std::filesystem::path(*appdata) / "Quillmere";
    if (auto config = env_text("XDG_CONFIG_HOME")) return std::filesystem::path(*config) / "Quillmere";
    if (auto home = env_text("HOME")) return std::filesystem::path(*home) / ".config" / "Quillmere";
    return std::nullopt;
}

std::optional<std::filesystem::path> preferences_path() {
    auto folder = user_folder();
    if (!folder) return std::nullopt;
    return *folder / "preferences.txt";
}

std::optional<std::filesystem::path> recovery_folder() {
    auto folder = user_folder();
    if (!folder) return std::nullopt;
    return *folder / "recovery";
}

Preferences read_preferences(const std::optional<std::filesystem::path>&) { return Preferences{}; }

std::optional<std::string> user_locale() {
    // The first non-empty name ends the search: LC_ALL=C hides LANG=fr_FR.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (auto value = env_text(name)) return std::string(*value);
    return std::nullopt;
}

bool choose_language(const Preferences& preferences) {
    bool french = false;
    // A saved language settles the matter, anything but "fr" meaning English; the locale is asked
    // only when none is saved.
    if (preferences.language) {
        french = *preferences.language == "fr";
    } else if (auto locale = user_locale()) {
        french = text::is_french_tag(*locale);
    }
    text::set_ui_language(french ? text::Language::French : text::Language::English);
    return french;
}

}  // namespace quillmere::app
