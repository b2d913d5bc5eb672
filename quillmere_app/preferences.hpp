#pragma once
// The preferences record as far as start-up needs it. The preferences file
// itself is read and written by the preferences module, not built yet: until
// then every start takes the defaults.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillmere::app {

struct SavedWindow {
    float width = 1240;  // inner size, points
    float height = 820;
    std::optional<std::pair<float, float>> position;
    bool maximised = false;
    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

struct Preferences {
    std::optional<std::string> language;  // "en" or "fr"
    std::optional<SavedWindow> window;
    std::optional<std::string> last_folder;
    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The per-user folder: $APPDATA/Quillmere, else $XDG_CONFIG_HOME/Quillmere,
// else ~/.config/Quillmere; none when none of them is set to a usable text.
std::optional<std::filesystem::path> user_folder();
std::optional<std::filesystem::path> preferences_path();
std::optional<std::filesystem::path> recovery_folder();

// The defaults until the preferences file reader lands.
Preferences read_preferences(const std::optional<std::filesystem::path>& path);

// The user's locale: LC_ALL, then LC_MESSAGES, then LANG (the first one set
// and not empty).
std::optional<std::string> user_locale();
// Sets the process language from the preferences, else the locale; true when French.
bool choose_language(const Preferences& preferences);

}  // namespace quillmere::app
