#pragma once
// The program's one look: a dark style of cool blue-grey tones with a single
// blue accent, installed once before the first frame.
#include <cstdint>

#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/painter.hpp"

struct ImGuiContext;
struct ImFont;
struct ImGuiStyle;

namespace quillmere::app {

// The style palette.
inline constexpr ui::Rgba BACKGROUND = ui::Rgba::opaque(13, 17, 23);
inline constexpr ui::Rgba WINDOW_FILL = ui::Rgba::opaque(22, 27, 34);
inline constexpr ui::Rgba WIDGET_FILL = ui::Rgba::opaque(28, 35, 44);
inline constexpr ui::Rgba BORDER = ui::Rgba::opaque(40, 48, 57);
inline constexpr ui::Rgba TEXT = ui::Rgba::opaque(230, 237, 243);
inline constexpr ui::Rgba WEAK_TEXT = ui::Rgba::opaque(139, 152, 165);
inline constexpr ui::Rgba ACCENT = ui::Rgba::opaque(88, 166, 255);

// ImGui's style has no slot for these; panels that warn or report take them here.
inline constexpr ui::Rgba WARNING_COLOR = ui::Rgba::opaque(255, 143, 0);
inline constexpr ui::Rgba ERROR_COLOR = ui::Rgba::opaque(255, 0, 0);
// Invalid input, conflicts and strike-outs; badges and the shortcut editor's notes.
inline constexpr ui::Rgba DANGER = ui::Rgba::opaque(248, 81, 73);
inline constexpr ui::Rgba AMBER = ui::Rgba::opaque(210, 153, 34);
// Textures drawn untinted, and light handles.
inline constexpr ui::Rgba WHITE = ui::Rgba::opaque(255, 255, 255);
// What a modal dialog lays over the window behind it.
inline constexpr ui::Rgba MODAL_DIM{0, 0, 0, 100};

// A button under the pointer, and one held down.
inline constexpr ui::Rgba WIDGET_HOVER_FILL = ui::Rgba::opaque(38, 47, 59);
inline constexpr ui::Rgba WIDGET_PRESSED_FILL = ui::Rgba::opaque(50, 61, 75);
// A button that stands for its row's current choice (a method, a colour
// source): the accent, dimmed to a fill that keeps its caption legible.
inline constexpr ui::Rgba CHOSEN_FILL = ui::Rgba::opaque(31, 67, 112);
inline constexpr ui::Rgba CHOSEN_HOVER_FILL = ui::Rgba::opaque(38, 80, 132);

// How a selected item is marked: fill and outline.
inline constexpr ui::Rgba SELECTION_FILL = WIDGET_FILL;
inline constexpr ui::Stroke SELECTION_STROKE{1.0f, ACCENT};

inline constexpr ui::Point ITEM_SPACING{12, 10};
inline constexpr ui::Point BUTTON_PADDING{14, 9};

// The five states a widget is painted in.
enum class WidgetState : std::uint8_t { NonInteractive, Inactive, Hovered, Active, Open };

// The look of a widget in one state. ImGui's stock widgets take what they can
// of it from the installed style; our own widgets paint it whole.
struct WidgetLook {
    ui::Rgba bg_fill;
    ui::Rgba weak_bg_fill;
    ui::Stroke bg_stroke;  // outline of the frame
    float rounding = 0;
    ui::Stroke fg_stroke;  // text, check marks, arrows
    float expansion = 0;   // how far the frame grows beyond its rectangle
};

WidgetLook widget_look(WidgetState state);

// The state of an enabled widget from its interaction this frame.
WidgetState interaction_state(bool hovered, bool pressed);

// The installed style built from the style in use: its colours and shapes
// reset to the stock dark ones and then given ours, its spacing kept except
// for item spacing and button padding.
ImGuiStyle quillmere_style(const ImGuiStyle& current);

// Installs the style into the context; the current context is left as it was.
void install_style(ImGuiContext* context);

// The buttons drawn while one lives look chosen when `chosen` is set: the
// current one of a row of choices.
class ChosenLook {
public:
    explicit ChosenLook(bool chosen);
    ~ChosenLook();
    ChosenLook(const ChosenLook&) = delete;
    ChosenLook& operator=(const ChosenLook&) = delete;

private:
    bool chosen_;
};

// The interface's monospace font (the atlas's "Mono" font), else the current font.
ImFont* monospace_font();

}  // namespace quillmere::app
