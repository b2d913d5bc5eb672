/*
 * Notes each change in the gathered preferences and writes them to the store once they have stood
 * still for a second, or at once when forced. On loading, a file that cannot be read gives the
 * defaults. Before each write the stored header is read again, and a file of a newer format is
 * left alone.
 */
#include "quillmere_app/shell/preferences/saver.hpp"

#include "quillmere_app/shell/preferences/store.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

std::optional<std::string> prefs_text_lossy(const PreferencesStore& store) { return prefs_text_lossy(store.path); }

bool write_stored_preferences(const PreferencesStore& store, std::string_view text) {
    return save_prefs_text(store.path, text);
}

Preferences load_preferences(const std::filesystem::path& path) {
    auto text = prefs_text_lossy(path);
    if (!text) return default_preferences();
    return read_preferences(*text);
}

bool written_by_newer_version(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim_end_white_space(line);
    constexpr std::string_view word = "quillmere-preferences ";
    // Trimming also takes the blank after the word, so a header without a number fails here;
    // "quillmere-preferences 2" gives 2 and counts as newer.
    if (line.size() < 22 || !line.starts_with(word)) return false;
    const auto version = parse_decimal_u64(line.substr(word.size()));
    return version && *version >= 2;
}

bool save_preferences_if_changed(PreferencesSaver& saver, double now, const Preferences& gathered, bool force) {
    // Every further change restarts the wait: changes at 10.0 and 10.6 are due at 11.6.
    if (!(gathered == saver.saved)) {
        saver.saved = gathered;
        saver.pending = true;
        saver.changed_at = now;
    } else if (!saver.pending) {
        return false;
    }
    if (!force && now - saver.changed_at < 1.0) return true;
    saver.pending = false;
    if (!saver.store) return false;
    if (auto stored = prefs_text_lossy(*saver.store); stored && written_by_newer_version(*stored)) return false;
    write_stored_preferences(*saver.store, write_preferences(saver.saved));
    return false;
}

}  // namespace quillmere::app
