#pragma once
// The actions a key, a button or a menu can run, and the action runner:
// what each action does to the App.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillmere::app {

// The order of the codes matters: where several actions could answer, the lowest code wins.
enum class Action : std::uint8_t {
    Pencil, Eraser, Rect, Box, Ellipse, Fill, Gradient, Picker, Select, Lasso, Wand, Text, BigLetters, BigPixels,
    ReferenceTool, MoveLayerTool, ScreenPicker, PickGlyph, GlyphWindow,
    GlyphColor1, GlyphColor2, GlyphColor3, GlyphColor4, GlyphColor5, GlyphColor6, GlyphColor7, GlyphColor8,
    GlyphColor9,
    BackgroundColor1, BackgroundColor2, BackgroundColor3, BackgroundColor4, BackgroundColor5, BackgroundColor6,
    BackgroundColor7, BackgroundColor8, BackgroundColor9,
    NoBackground, PreviousColor, NextColor, SwapColors, ColorToGlyph, ColorToBackground, ResetColors, WriteGlyph,
    WriteColor, WriteBackground, SmallerBrush, LargerBrush, CursorLeft, CursorRight, CursorUp, CursorDown,
    PressRelease, SelectAll, Deselect, Delete, Cut, Copy, Paste, FlipHorizontal, FlipVertical, RotateRight,
    RotateLeft, Reselect, InvertSelection, FillSelection, LayerViaCopy, LayerViaCut, SelectionMenu, PreviousFrame,
    NextFrame, FirstFrame, LastFrame, PlayPause, LoopPlayback, NewFrame, DuplicateFrame, DeleteFrame,
    MoveFrameLeft, MoveFrameRight, NewLayer, DeleteLayer, MoveLayerUp, MoveLayerDown, LayerAbove, LayerBelow,
    OnionSkin, ToggleTimeline, New, Open, Save, SaveAs, Export, Undo, Redo, ZoomIn, ZoomOut, ZoomFit, ToggleGrid,
    Transparency, ToggleReference, ReferencePanel, Fonts, Filters, Help, Settings, Shortcuts, WhatsNew, Website,
    About, CustomizeShortcuts,
};
inline constexpr std::size_t action_count = 112;
static_assert(static_cast<std::size_t>(Action::CustomizeShortcuts) + 1 == action_count);

constexpr std::uint8_t action_code(Action action) { return static_cast<std::uint8_t>(action); }
// The action of a code 0 to 111; a larger code is a programming error.
Action action_of_code(std::size_t code);

struct App;

// Actions from keys, buttons and menus.
void toggle_selection_menu(App& app, float x, float y);
std::pair<float, float> selection_menu_position(App& app);
void run_action(App& app, Action action, double now = 0);
void run_other_action(App& app, Action action);
// The cell where a paste lands.
std::pair<std::int32_t, std::int32_t> paste_position(const App& app);

}  // namespace quillmere::app
