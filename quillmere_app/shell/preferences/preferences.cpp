/*
 * Writes the preferences record as lines of "key value" under a fixed header, reads such text
 * back, and works out where the file belongs in the user's folder. Reading starts from the
 * defaults and lets each usable line change its own field, so a damaged or unknown line costs only
 * itself, while a wrong header leaves all defaults. Settings with a fixed set of choices are
 * numbers in the record and words in the text; the tables at the top link the two by position, for
 * writer and reader alike. Lines with the prefixes "convert-" and "filter-" are handed on to their
 * own readers.
 */
#include "quillmere_app/shell/preferences/preferences.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <format>
#include <limits>

#include "quillmere_text/utf8.hpp"
#include "quillmere_io/tokeniser.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Unset, empty and invalid values all give none, so user_folder goes on to the next variable. The
// view points into the environment's own storage and should be copied before the environment can
// change.
std::optional<std::string_view> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    const std::string_view text(value);
    // A folder name that is not text cannot be shown or written back.
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// The position of a word is the number of its Action: action_word indexes with the code and
// action_from_word casts the index back. A new action needs its word at the same position. Too few
// words would still compile and leave empty ones at the end, and a changed word makes shortcut
// lines already saved under the old one unreadable.
constexpr std::array<std::string_view, action_count> action_words = {
    "pencil", "eraser", "rect", "box", "ellipse", "fill", "gradient", "picker", "select", "lasso", "wand", "text",
    "big-letters", "big-pixels", "reference-tool", "move-layer-tool", "screen-picker", "pick-glyph",
    "glyph-window", "glyph-color-1", "glyph-color-2", "glyph-color-3", "glyph-color-4", "glyph-color-5",
    "glyph-color-6", "glyph-color-7", "glyph-color-8", "glyph-color-9", "background-color-1",
    "background-color-2", "background-color-3", "background-color-4", "background-color-5",
    "background-color-6", "background-color-7", "background-color-8", "background-color-9", "no-background",
    "previous-color", "next-color", "swap-colors", "color-to-glyph", "color-to-background", "reset-colors",
    "write-glyph", "write-color", "write-background", "smaller-brush", "larger-brush", "cursor-left",
    "cursor-right", "cursor-up", "cursor-down", "press-release", "select-all", "deselect", "delete", "cut", "copy",
    "paste", "flip-horizontal", "flip-vertical", "rotate-right", "rotate-left", "reselect", "invert-selection",
    "fill-selection", "layer-via-copy", "layer-via-cut", "selection-menu", "previous-frame", "next-frame",
    "first-frame", "last-frame", "play-pause", "loop-playback", "new-frame", "duplicate-frame", "delete-frame",
    "move-frame-left", "move-frame-right", "new-layer", "delete-layer", "move-layer-up", "move-layer-down",
    "layer-above", "layer-below", "onion-skin", "toggle-timeline", "new", "open", "save", "save-as", "export",
    "undo", "redo", "zoom-in", "zoom-out", "zoom-fit", "toggle-grid", "transparency", "toggle-reference",
    "reference-panel", "fonts", "filters", "help", "settings", "shortcuts", "whats-new", "website", "about",
    "customize-shortcuts"};

// The indices 0 to 6 are the values of right_tool, and apply_preferences accepts exactly that
// range.
constexpr std::array<std::string_view, 7> tool_words = {"pencil", "eraser", "rect", "ellipse",
                                                        "fill", "gradient", "picker"};
constexpr std::array<std::string_view, 4> tip_words = {"round", "square", "horizontal", "vertical"};
// "box" must stay at 1, the number that apply_preferences and gather_preferences use for the box
// shape.
constexpr std::array<std::string_view, 2> rect_words = {"plain", "box"};
// apply_preferences casts this index to core::BoxStyle, so the order has to follow that enum.
constexpr std::array<std::string_view, 5> box_words = {"single", "double", "heavy", "rounded", "ascii"};
constexpr std::array<std::string_view, 2> gradient_words = {"linear", "radial"};
constexpr std::array<std::string_view, 3> text_words = {"cells", "big", "pixels"};
constexpr std::array<std::string_view, 3> format_words = {"png", "gif", "txt"};
// "fps" must stay at 1, which apply_preferences tests to show durations as frame rates.
constexpr std::array<std::string_view, 2> unit_words = {"ms", "fps"};

// Finds an exact match, case included. The index is returned as a byte, so a table may have at
// most 256 words.
template <std::size_t N>
std::optional<std::uint8_t> word_index(const std::array<std::string_view, N>& words, std::string_view value) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == value) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// A number outside the table is written as its first word, so the writer puts out only words that
// word_index can read.
template <std::size_t N>
std::string_view word_of(const std::array<std::string_view, N>& words, std::uint8_t index) {
    return words[index < N ? index : 0];
}

std::optional<bool> read_bool(std::string_view value) {
    if (value == "1") return true;
    if (value == "0") return false;
    return std::nullopt;
}

// Without a given precision, to_chars writes the shortest digits that read back as the same float,
// and it ignores the locale, so the decimal mark stays a point.
std::string write_float(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::optional<float> read_float(std::string_view value) {
    // from_chars does not accept a leading plus, so one is removed here; a second one is refused
    // on the next line.
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty() || value.front() == '+') return std::nullopt;
    float out = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out, std::chars_format::general);
    // The whole text must be used up, so "12px" is refused. from_chars also understands "inf" and
    // "nan", which the last test keeps out of sizes and positions.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// Splits at the first blank only. A second blank stays in front of the other number, where
// from_chars does not skip it, so "880  560" is refused while "880 560" is read.
std::optional<std::pair<float, float>> read_float_pair(std::string_view value) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    auto a = read_float(value.substr(0, blank));
    auto b = read_float(value.substr(blank + 1));
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

// Only the blanks and line ends the format itself writes are cut: a value may
// end in any other white space (a no-break space binding, a folder name).
bool is_separator(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string_view trim_end_separators(std::string_view text) {
    while (!text.empty() && is_separator(text.back())) text.remove_suffix(1);
    return text;
}

// Used for the slots of a shortcut line, where blanks on either side carry no meaning.
std::string_view trim_separators(std::string_view text) {
    text = trim_end_separators(text);
    while (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
    return text;
}

// A signed integer after optional leading blanks, clamped.
std::optional<std::uint8_t> read_clamped(std::string_view value, std::int64_t min, std::int64_t max) {
    std::size_t begin = 0;
    while (begin < value.size() && is_separator(value[begin])) ++begin;
    auto n = parse_decimal_i64(value.substr(begin));
    if (!n) return std::nullopt;
    // An outside number is moved to the nearer bound and not refused: for 1 to 20, "25" gives 20
    // and "-3" gives 1. The bounds must fit in a byte. A number too long for 64 bits has already
    // given none.
    return static_cast<std::uint8_t>(std::clamp(*n, min, max));
}

// Unlike read_clamped, this refuses a number outside the range, so the caller's field keeps its
// value.
std::optional<std::uint64_t> read_unsigned_in(std::string_view value, std::uint64_t min, std::uint64_t max) {
    auto n = parse_decimal_u64(value);
    if (!n || *n < min || *n > max) return std::nullopt;
    return n;
}

// Reads a shape word and a size, both of which must be usable. "square 25" gives shape 1 and size
// 20, while "star 5" gives none and leaves the brush as it was.
std::optional<core::BrushTip> read_tip(std::string_view value) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    auto tip = word_index(tip_words, value.substr(0, blank));
    auto size = read_clamped(value.substr(blank + 1), 1, 20);
    if (!tip || !size) return std::nullopt;
    return core::BrushTip{*tip, *size};
}

// Covers 0x00 to 0x1F, then 0x7F and the second control block up to 0x9F.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One slot of a shortcut line; none skips the line.
std::optional<Binding> read_slot(std::string_view slot) {
    // An empty binding is a valid answer and means that the slot has no key; it is not the same as
    // none, which makes read_shortcut drop the line.
    if (slot == "-") return Binding{};
    // A single byte must be a lower-case letter or a digit, so "A" is refused here without being
    // offered to parse_binding.
    if (slot.size() == 1) {
        const char c = slot.front();
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return parse_binding(slot);
        return std::nullopt;
    }
    // A single character of more than one byte is one character, not a binding text.
    std::size_t pos = 0;
    if (text::decode_utf8_at(slot, pos) && pos == slot.size()) return std::nullopt;
    return parse_binding(slot);
}

// Takes "undo z|-" apart into the action word, the slot "z" and an empty slot. The line counts
// only as a whole: an unknown action, a missing bar or one bad slot drops it, so an action is not
// left with half of its change. Lines for the same action are added one after another, not merged.
void read_shortcut(std::vector<ShortcutOverride>& list, std::string_view value) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos) return;
    const std::string_view word = value.substr(0, blank);
    const std::string_view rest = trim_separators(value.substr(blank + 1));
    // The first bar divides the slots, and the text beside it is not trimmed, so a blank next to
    // the bar becomes part of a slot.
    const std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return;
    const auto action = action_from_word(word);
    if (!action) return;
    auto a = read_slot(rest.substr(0, bar));
    auto b = read_slot(rest.substr(bar + 1));
    if (!a || !b) return;
    list.push_back(ShortcutOverride{*action, std::move(*a), std::move(*b)});
}

// The "-" is what read_slot turns back into an empty binding.
std::string slot_text(const Binding& binding) { return binding.empty() ? "-" : binding_text(binding); }

}  // namespace

Preferences default_preferences() { return Preferences{}; }

// The first usable variable decides, in this order. The function only builds a path: it neither
// creates the folder nor looks whether it exists. With no variable usable there is no folder, and
// preferences_path and recovery_folder pass that on as none.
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

// The remainder keeps the index inside the table even for a code that is too large, which would
// then wrap round to another action's word.
std::string_view action_word(Action action) { return action_words[action_code(action) % action_count]; }

std::optional<Action> action_from_word(std::string_view word) {
    for (std::size_t i = 0; i < action_count; ++i)
        if (action_words[i] == word) return static_cast<Action>(i);
    return std::nullopt;
}

// Optional settings without a value get no line, and reading then leaves them at their defaults.
// The header has to come first, because read_preferences gives up on text that begins otherwise.
std::string write_preferences(const Preferences& p) {
    std::string out;
    auto line = [&out](std::string_view key, std::string_view value) { out += std::format("{} {}\n", key, value); };
    auto flag = [&line](std::string_view key, bool value) { line(key, value ? "1" : "0"); };
    out += preferences_header;
    out += '\n';
    // Position and maximised state are written only along with a size, since the reader builds no
    // window without one.
    if (p.window) {
        line("window-size", std::format("{} {}", write_float(p.window->width), write_float(p.window->height)));
        if (p.window->position)
            line("window-position",
                 std::format("{} {}", write_float(p.window->position->first), write_float(p.window->position->second)));
        flag("window-maximized", p.window->maximised);
    }
    flag("grid", p.grid);
    flag("transparency", p.transparency);
    flag("onion", p.onion);
    line("onion-before", std::to_string(p.onion_before));
    line("onion-after", std::to_string(p.onion_after));
    flag("looping", p.looping);
    line("timeline-height", write_float(p.timeline_height));
    line("layers-height", write_float(p.layers_height));
    line("right-tool", word_of(tool_words, p.right_tool));
    line("pencil-brush", std::format("{} {}", word_of(tip_words, p.pencil_brush.shape), p.pencil_brush.size));
    line("eraser-brush", std::format("{} {}", word_of(tip_words, p.eraser_brush.shape), p.eraser_brush.size));
    line("rect-shape", word_of(rect_words, p.rect_shape));
    line("box-style", word_of(box_words, p.box_style));
    line("shape-thickness", std::to_string(p.shape_thickness));
    line("gradient-shape", word_of(gradient_words, p.gradient_shape));
    line("gradient-dither", std::to_string(p.gradient_dither));
    // The ramp is stored as code points because it may contain blanks, and one at its end would be
    // trimmed off when the line is read.
    line("gradient-chars", format_codepoints(std::vector<char32_t>(p.gradient_chars.begin(), p.gradient_chars.end())));
    line("text-shape", word_of(text_words, p.text_shape));
    line("big-font", p.big_font);
    if (p.pixel_ink) line("pixel-ink", format_codepoints({*p.pixel_ink}));
    if (p.last_dir) line("last-dir", text::lossy_utf8(*p.last_dir));
    line("export-format", word_of(format_words, p.export_format));
    line("export-scale", std::to_string(p.export_scale));
    flag("export-loop", p.export_loop);
    line("duration-unit", word_of(unit_words, p.duration_unit));
    write_convert_settings(p.convert, out);
    write_filter_settings(p.filters, out);
    if (p.language) line("language", *p.language);
    // Each override is one line with both slots, even when one is empty, as read_shortcut insists
    // on the bar and two readable slots.
    for (const ShortcutOverride& o : p.shortcuts)
        out += std::format("shortcut {} {}|{}\n", action_word(o.action), slot_text(o.a), slot_text(o.b));
    return out;
}

// Never fails: whatever cannot be used leaves the default or the value of an earlier line. The
// record owns copies of its strings, so the text may be freed afterwards.
Preferences read_preferences(std::string_view text) {
    Preferences p = default_preferences();
    // Some editors put a byte order mark in front of UTF-8 text; left in place, it would make the
    // header comparison fail.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t first_end = text.find('\n');
    // Trimming lets a header that ends in a carriage return match too. Without any line end, find
    // gives npos and substr takes the whole text, so a lone header gets this far and the next line
    // returns the defaults.
    if (text::trim_end_white_space(text.substr(0, first_end)) != preferences_header) return p;
    if (first_end == std::string_view::npos) return p;
    text.remove_prefix(first_end + 1);

    // The window lines count only as the last of each kind left them.
    std::pair<float, float> size{0, 0}, position{0, 0};
    bool has_size = false, has_position = false, maximised = false;
    // A bad pair leaves the numbers alone but returns false, and the caller stores that in
    // has_size or has_position. A bad later line therefore cancels a good earlier one.
    auto take_pair = [](std::string_view value, std::pair<float, float>& into) {
        auto pair = read_float_pair(value);
        if (pair) into = *pair;
        return pair.has_value();
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a line end; then everything left is removed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Removes the carriage return of a Windows line end as well. Blanks at the front are kept,
        // so an indented line has an empty key and matches nothing.
        const std::string_view line = trim_end_separators(raw);
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, blank);
        // Everything after the first blank belongs to the value, so a folder name may contain
        // blanks.
        const std::string_view value = line.substr(blank + 1);

        auto set_flag = [&](bool& field) {
            if (auto b = read_bool(value)) field = *b;
        };
        // An unknown word keeps the present choice, for instance when the text names a tool this
        // table does not have.
        auto set_word = [&](std::uint8_t& field, const auto& words) {
            if (auto i = word_index(words, value)) field = *i;
        };
        if (key == "window-size") has_size = take_pair(value, size);
        else if (key == "window-position") has_position = take_pair(value, position);
        else if (key == "window-maximized") maximised = value == "1";
        else if (key == "grid") set_flag(p.grid);
        else if (key == "transparency") set_flag(p.transparency);
        else if (key == "onion") set_flag(p.onion);
        else if (key == "looping") set_flag(p.looping);
        else if (key == "export-loop") set_flag(p.export_loop);
        else if (key == "onion-before" || key == "onion-after") {
            // Here 7 is ignored and not lowered to 5, unlike the brush sizes and the thickness,
            // which are clamped.
            if (auto n = read_unsigned_in(value, 0, 5))
                (key == "onion-before" ? p.onion_before : p.onion_after) = static_cast<std::uint8_t>(*n);
        } else if (key == "timeline-height" || key == "layers-height") {
            // A negative height is ignored; zero is accepted.
            if (auto f = read_float(value); f && *f >= 0)
                (key == "timeline-height" ? p.timeline_height : p.layers_height) = *f;
        } else if (key == "right-tool") set_word(p.right_tool, tool_words);
        else if (key == "pencil-brush") {
            if (auto tip = read_tip(value)) p.pencil_brush = *tip;
        } else if (key == "eraser-brush") {
            if (auto tip = read_tip(value)) p.eraser_brush = *tip;
        } else if (key == "rect-shape") set_word(p.rect_shape, rect_words);
        else if (key == "box-style") set_word(p.box_style, box_words);
        else if (key == "shape-thickness") {
            if (auto n = read_clamped(value, 1, 20)) p.shape_thickness = *n;
        } else if (key == "gradient-shape") set_word(p.gradient_shape, gradient_words);
        else if (key == "gradient-dither") {
            if (auto n = read_clamped(value, 0, 100)) p.gradient_dither = *n;
        } else if (key == "gradient-chars") {
            if (auto chars = parse_codepoints(value)) {
                // A ramp that is too long is shortened and still used, whereas one bad code point
                // makes parse_codepoints refuse the whole line.
                if (chars->size() > core::max_gradient_ramp) chars->resize(core::max_gradient_ramp);
                p.gradient_chars.assign(chars->begin(), chars->end());
            }
        } else if (key == "text-shape") set_word(p.text_shape, text_words);
        else if (key == "big-font") {
            // Only a name from the list of known fonts is taken over, so an unknown one keeps the
            // earlier choice.
            for (std::string_view stem : big_font_stems)
                if (stem == value) p.big_font = std::string(stem);
        } else if (key == "pixel-ink") {
            auto chars = parse_codepoints(value);
            // Cleared before the test, so an unusable line means no ink and does not keep an
            // earlier one. "2588" is accepted, "20" is refused as white space, and "41 42" is
            // refused for having two characters.
            p.pixel_ink.reset();
            if (chars && chars->size() == 1 && !text::is_white_space(chars->front()) && !is_control(chars->front()))
                p.pixel_ink = chars->front();
        } else if (key == "last-dir") {
            if (!value.empty()) p.last_dir = std::string(value);
        } else if (key == "export-format") set_word(p.export_format, format_words);
        else if (key == "export-scale") {
            if (auto n = read_unsigned_in(value, 1, 64)) p.export_scale = static_cast<std::uint32_t>(*n);
        } else if (key == "duration-unit") set_word(p.duration_unit, unit_words);
        else if (key.starts_with("convert-")) read_convert_setting(p.convert, key, value);
        else if (key.starts_with("filter-")) read_filter_setting(p.filters, key, value);
        else if (key == "language") {
            // This trims with the text library's idea of white space, not just the separators cut
            // from each line, and a code with nothing left is ignored.
            const std::string_view code = text::trim_white_space(value);
            if (!code.empty()) p.language = std::string(code);
        } else if (key == "shortcut") read_shortcut(p.shortcuts, value);
    }
    // Done after the loop because the window lines may come in any order. Without a usable size,
    // position and maximised state are dropped, and the record keeps its default window.
    if (has_size) {
        SavedWindow window;
        // A saved size of 600 by 700 becomes 880 by 700: each side is raised to its minimum
        // separately, and there is no upper limit.
        window.width = std::max(size.first, 880.0f);
        window.height = std::max(size.second, 560.0f);
        if (has_position) window.position = position;
        window.maximised = maximised;
        p.window = window;
    }
    return p;
}

}  // namespace quillmere::app
