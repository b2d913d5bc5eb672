#pragma once
// The actions a key, a button or a menu entry can run, and the shortcut
// overrides the preferences keep. The live shortcut table and the matching of
// key events are not here yet: until they are, an override is kept as the
// text the preferences file gave, so that it is written back unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::app {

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

// One shortcut slot in its text form; an empty text is the empty slot.
struct Binding {
    std::string text;
    bool empty() const { return text.empty(); }
    friend bool operator==(const Binding&, const Binding&) = default;
};

// A binding's text form as the preferences write it.
std::string binding_text(const Binding& binding);
// A text of two or more characters as a binding; none when it names none.
std::optional<Binding> parse_binding(std::string_view text);

struct ShortcutOverride {
    Action action = Action::Pencil;
    Binding a;
    Binding b;
    friend bool operator==(const ShortcutOverride&, const ShortcutOverride&) = default;
};

// The overrides the preferences gave, kept as they came; what the live
// shortcut table will be built from.
struct ShortcutOverrides {
    std::vector<ShortcutOverride> list;
};

void install_shortcuts(ShortcutOverrides& live, const std::vector<ShortcutOverride>& overrides);
std::vector<ShortcutOverride> customized_shortcuts(const ShortcutOverrides& live);

}  // namespace quillmere::app
