#pragma once
// The preferences in the running program: loaded once at start, compared
// with what the application shows every frame, and written one second
// after the last change (at once when the program closes), never over a
// file of a newer format version. All of it is silent.
#include <filesystem>
#include <optional>
#include <string>

#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_app/shell/preferences/store.hpp"

namespace quillmere::app {

// The App's access to preferences.txt.
struct PreferencesStore {
    std::filesystem::path path;
};

std::optional<std::string> prefs_text_lossy(const PreferencesStore& store);
// Creates the folder, then writes through the safe write; false on failure.
bool write_stored_preferences(const PreferencesStore& store, std::string_view text);

struct PreferencesSaver {
    bool pending = false;
    double changed_at = 0;  // seconds, the interface's clock
    Preferences saved;      // last applied or last seen changed
    std::optional<PreferencesStore> store;
};

Preferences load_preferences(const std::filesystem::path& path);

// True when the stored text's first line names a format version of 2 or more.
bool written_by_newer_version(std::string_view text);

// Compares, saves when due; true while a save is still waiting.
bool save_preferences_if_changed(PreferencesSaver& saver, double now, const Preferences& gathered, bool force);

}  // namespace quillmere::app
