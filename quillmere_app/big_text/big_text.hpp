#pragma once
// The big-text window: the text the text tool writes big, as big letters in
// one of the 18 built-in FIGlet and TOIlet fonts or as big pixels of the
// drawing's own glyphs. The letters float on the canvas while the window is
// open and are redone on every change; Place leaves them to the select
// tool, Cancel drops them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_io/figlet/figlet.hpp"

namespace quillmere::core {
struct Session;
}

namespace quillmere::app {

struct App;

inline constexpr std::size_t big_text_limit = 1000;  // characters of the text field

// What the floating letters were made of.
struct BigTextKey {
    std::string text;
    std::size_t font_index = 0;
    char32_t ink = 0;
    std::uint8_t mode = 0;
    friend bool operator==(const BigTextKey&, const BigTextKey&) = default;
};

struct BigTextWindow {
    std::string text;
    std::string pixel_char;
    std::optional<std::vector<io::FigletFont>> fonts;
    std::vector<std::string> previews;
    std::optional<BigTextKey> made_for;
    std::size_t font_index = 0;
    std::optional<ui::Rect> area;
    bool open = false;
    bool focus_pending = false;
};

// Opens or closes the window with the session's request; true while open.
bool follow_big_text_request(BigTextWindow& window, core::Session& session);
// The pixel field after an edit: its last character that is not white space, or empty.
std::string last_pixel_character(std::string_view field);
// A field edit: the field and the session's pixel ink follow it.
void edit_pixel_character(BigTextWindow& window, core::Session& session, std::string field);
// The letters floated again when text, font, ink or mode changed.
void redo_big_text(BigTextWindow& window, core::Session& session);
void cancel_big_text(BigTextWindow& window, core::Session& session);
void place_big_text_letters(BigTextWindow& window, core::Session& session);

// The window's frame, after the fonts window and before the filters window.
void big_text_window(BigTextWindow& window, ui::Tick& frame, App& app);

}  // namespace quillmere::app
