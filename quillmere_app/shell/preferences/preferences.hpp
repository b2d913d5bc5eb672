#pragma once
// The user's working choices kept between sessions in preferences.txt in
// the per-user folder: the record with its defaults, its text form, and
// the folders derived from the per-user folder. The reader never fails: a
// foreign file gives the defaults and a line it cannot use changes nothing.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

// The main window as last seen, in the window system's logical pixels.
struct SavedWindow {
    float width = 1240;
    float height = 820;
    std::optional<std::pair<float, float>> position;
    bool maximised = false;
    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

inline constexpr std::string_view preferences_header = "quillmere-preferences 1";
inline constexpr std::u32string_view default_gradient_chars = U" .:-=+*#%@";

struct Preferences {
    std::optional<SavedWindow> window;
    bool grid = false;
    bool transparency = false;
    bool onion = false;
    std::uint8_t onion_before = 1;
    std::uint8_t onion_after = 1;
    bool looping = true;
    float timeline_height = 210;
    float layers_height = 112;
    std::uint8_t right_tool = 1;  // eraser
    core::BrushTip pencil_brush;
    core::BrushTip eraser_brush;
    std::uint8_t rect_shape = 0;  // 0 plain, 1 box
    std::uint8_t box_style = 0;
    std::uint8_t shape_thickness = 1;
    std::uint8_t gradient_shape = 0;
    std::uint8_t gradient_dither = 100;
    std::u32string gradient_chars{default_gradient_chars};
    std::uint8_t text_shape = 0;
    std::string big_font = "standard";
    std::optional<char32_t> pixel_ink;
    std::optional<std::string> last_dir;
    std::uint8_t export_format = 0;  // png, gif, txt
    std::uint32_t export_scale = 4;
    bool export_loop = true;
    std::uint8_t duration_unit = 0;  // ms, fps
    ConvertPreferences convert;
    std::vector<FilterSetting> filters;
    std::optional<std::string> language;
    std::vector<ShortcutOverride> shortcuts;
    friend bool operator==(const Preferences&, const Preferences&) = default;
};

Preferences default_preferences();

// The per-user folder: $APPDATA/Quillmere, else $XDG_CONFIG_HOME/Quillmere,
// else ~/.config/Quillmere; none when none of them is set to a usable text.
std::optional<std::filesystem::path> user_folder();
std::optional<std::filesystem::path> preferences_path();
std::optional<std::filesystem::path> recovery_folder();

std::string write_preferences(const Preferences& preferences);
Preferences read_preferences(std::string_view text);

// The word of an action code in the file's shortcut lines.
std::string_view action_word(Action action);
std::optional<Action> action_from_word(std::string_view word);

// The built-in big-text fonts' file-name stems, in their order.
inline constexpr std::array<std::string_view, 18> big_font_stems = {
    "standard", "big",      "slant",  "small", "block",   "banner", "lean",   "shadow", "smslant",
    "smshadow", "script",   "smscript", "mini", "bubble", "digital", "future", "pebble", "smblock"};

}  // namespace quillmere::app
