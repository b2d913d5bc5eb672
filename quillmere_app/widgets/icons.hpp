#pragma once
// The 80 vector icons: each drawn every frame from constants, in one colour,
// at its design size of about 20 x 20 points, centred on a rectangle. Also the
// program's window icon as RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

enum class Icon : std::uint8_t {
    Sheet,
    Folder,
    Floppy,
    ExportArrow,
    UndoArrow,
    RedoArrow,
    ZoomIn,
    ZoomOut,
    GridLines,
    Checkerboard,
    Pencil,
    Eraser,
    RoundedRect,
    BoxLines,
    Oval,
    Bucket,
    GradientBar,
    Eyedropper,
    Marquee,
    Lasso,
    Wand,
    LetterT,
    LetterA,
    PixelBlocks,
    Landscape,
    Sliders,
    MoveArrows,
    Gear,
    QuestionMark,
    SwapArrows,
    CircleArrow,
    FlipH,
    FlipV,
    TurnRight,
    TurnLeft,
    MirrorH,
    MirrorV,
    FilledRect,
    SkipStart,
    StepBack,
    Play,
    Pause,
    StepForward,
    SkipEnd,
    LoopArrows,
    Onion,
    Chevron,
    Clock,
    FramePlus,
    Copies,
    Trash,
    ArrowOutLeft,
    ArrowOutRight,
    LayersPlus,
    ArrowUp,
    ArrowDown,
    Eye,
    EyeStruck,
    LockClosed,
    LockOpen,
    TwoCells,
    DotRound,
    DotSquare,
    BarHorizontal,
    BarVertical,
    LineWidths,
    GrowingDots,
    Target,
    ThreeDots,
    Check,
    Cross,
    ImportTray,
    Clipboard,
    LettersAa,
    PlusSign,
    Ban,
    Star,
    Shuffle,
    HalfFilled,
    PictureToText,
};
inline constexpr std::size_t icon_count = 80;
static_assert(static_cast<std::size_t>(Icon::PictureToText) + 1 == icon_count);

// The byte that stands beside an icon byte for "no icon"; nothing is drawn.
inline constexpr std::uint8_t no_icon = 255;

// The icon of a byte, or none for bytes past the last icon.
std::optional<Icon> icon_from_byte(std::uint8_t byte);

// The enumerator's name, for sheets and test messages.
const char* icon_name(Icon icon);

// Width of every icon stroke, in points.
inline constexpr float icon_stroke_width = 1.5f;

// Draws the icon centred on the rectangle's centre; the rectangle's size does
// not matter. `colour` is premultiplied.
void paint_icon(ui::Painter& painter, ui::Rect rect, Icon icon, ui::Rgba colour);

// The colour of the eraser's erased dashes: each premultiplied channel times
// 0.35, plus a half, truncated.
ui::Rgba eraser_faded(ui::Rgba colour);

// The window icon: side x side pixels, rows from the top, red, green, blue
// and alpha bytes.
std::vector<std::uint8_t> window_icon_pixels(std::uint32_t side);

}  // namespace quillmere::app
