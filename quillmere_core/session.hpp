#pragma once
// The editing state over one drawing. The interface never changes the
// document directly: it calls the Session's operations, which turn every
// change into Ops recorded in the history (session/history.hpp). Besides the
// drawing, the Session keeps what outlives one frame of the interface: the
// current layer and frame, selection, clip, floating paste, the interaction
// in progress, tool and brush settings, refusal notices, the views' damage
// trackers and the counters that views and the autosave compare.
//
// Used on the interface thread only; background work gets document copies.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_core/boxes.hpp"
#include "quillmere_core/colour.hpp"
#include "quillmere_core/damage.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/document/glyph_uses.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session/record.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::core {

inline constexpr std::uint64_t default_history_budget = 536'870'912;

enum class Tool : std::uint8_t {
    Pencil = 0,
    Eraser = 1,
    Rectangle = 2,  // or box, with box_shape
    Ellipse = 3,
    Fill = 4,
    Gradient = 5,
    Picker = 6,
    Select = 7,
    Text = 8,
    Reference = 9,
    MoveLayer = 10,
};

// Only the drawing tools can sit on the secondary button.
constexpr bool may_be_right_click_tool(Tool tool) { return static_cast<std::uint8_t>(tool) <= 6; }
// Gestures of these tools are one undo step collected while they run.
constexpr bool tool_records(Tool tool) {
    return tool == Tool::Pencil || tool == Tool::Eraser || tool == Tool::Fill || tool == Tool::MoveLayer;
}

enum class SelectMode : std::uint8_t { Rectangle = 0, Lasso = 1, MagicWand = 2 };
enum class TextMode : std::uint8_t { Text = 0, BigLetters = 1, BigPixels = 2 };
enum class LayerToolMode : std::uint8_t { Move = 0, Turn = 1, Scale = 2 };
inline constexpr std::uint8_t gradient_linear = 0;
inline constexpr std::uint8_t gradient_radial = 1;

// A pencil or eraser tip: a BrushShape byte (0 round, 1 square, 2 horizontal
// line, 3 vertical line) and a size in cells.
struct BrushTip {
    std::uint8_t shape = 0;
    std::uint8_t size = 1;
    friend bool operator==(const BrushTip&, const BrushTip&) = default;
};

struct Brush {
    bool has_glyph = false;
    GlyphId glyph = 0;  // kept while has_glyph is off
    ColorId glyph_colour = 0;
    std::optional<ColorId> background;
};

// The two brush colour slots of a pending pick.
enum class ColourSlot : std::uint8_t { Glyph = 0, Background = 1 };

// A palette colour edited live by the colour editor: the palette entry
// already shows the edit; original is the colour it had before.
struct PendingPaletteEdit {
    ColorId index = 0;
    Rgb original;
};

enum class NoticeKind : std::uint8_t {
    TooManyCells = 0,  // numbers: cells, limit
    LayerLocked = 1,
    PosedLayer = 2,
    FilterLayerLocked = 3,
    FilterGlyphMissing = 4,
    EffectLimit = 5,
    ApplyLayerLocked = 6,
    ApplyEffectOff = 7,
    ApplyEffectNotFirst = 8,
    ApplyGroupHasEffects = 9,
    ApplyFontTrial = 10,
};

// The last refusal of an edit; shown only while the edit count, layer and
// frame it was raised at are still the Session's.
struct Notice {
    NoticeKind kind = NoticeKind::LayerLocked;
    std::uint64_t cells = 0;
    std::uint64_t limit = 0;
    std::uint64_t edit_count = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
};

// Left by an erase that wrote nothing because only the colour channel was
// on; shown while all of it still matches and the glyph channel stays off.
struct EraseNotice {
    std::uint64_t edit_count = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    Tool tool = Tool::Eraser;
    Tool right_click_tool = Tool::Eraser;
    bool write_colour = false;
    bool write_background = false;
};

// What the last conversion of text into cells reported.
struct NothingToPaste {
    friend bool operator==(const NothingToPaste&, const NothingToPaste&) = default;
};
struct TextNote {
    bool cut = false;              // the text reached past 1024 columns or rows
    std::uint64_t missing = 0;     // characters the font lacks
    friend bool operator==(const TextNote&, const TextNote&) = default;
};
using TextNotice = std::variant<NothingToPaste, TextNote>;

// Why the last set-down left the floating paste floating.
enum class PasteRefusal : std::uint8_t {
    LayerRefuses = 0,  // locked, in a locked group, a group, or without a cel here
    FontFull = 1,      // the drawing's font has no room for the pasted glyphs
    FontFullNothingPasted = 2,  // the same, found when pasting: no paste was made
};
// Shown while the paste floats and nothing else changed since.
struct PasteNotice {
    PasteRefusal kind = PasteRefusal::LayerRefuses;
    std::uint64_t edit_count = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    std::uint64_t revision = 0;
};

// Cells row by row over a grid, the font their glyphs refer to, and the part
// of the grid that belongs to the clip (grid coordinates).
struct Clip {
    std::vector<Cell> cells;
    FontHandle font;
    Region region;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The last handle transform of a floating paste.
struct HandleTransform {
    double x_scale = 1.0;
    double y_scale = 1.0;
    double angle = 0.0;  // degrees, clockwise on screen
};

// A floating paste as it was when its handle drag began; every handle step
// works from here, so repeated steps do not wear the cells down.
struct HandleDragBase {
    Clip clip;
    std::int32_t x = 0;
    std::int32_t y = 0;
    HandleTransform last;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

enum class FloatingKind : std::uint8_t { Pasted = 0, Lifted = 1 };

// Cells floating over the current layer until set down or dropped.
struct FloatingPaste {
    FloatingKind kind = FloatingKind::Pasted;
    std::optional<Region> lifted_from;  // lifted kind only, canvas cells
    Clip content;
    std::optional<HandleDragBase> transform_base;
    std::int32_t x = 0;  // canvas cell of the grid's cell (0, 0), -4096..4096
    std::int32_t y = 0;
    std::optional<FontHandle> prepared_font;
};

// The text tool's typing state; the cell fields count only while active.
struct TextCursor {
    std::uint32_t active = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t line_start = 0;
};

// A font being tried: the document shows the trial's font while own_font
// keeps the drawing's own.
struct FontTrial {
    FontHandle own_font;
    std::optional<FontHandle> tried;
    std::map<GlyphId, std::uint64_t> missing;  // glyph -> uses
    bool replace = false;
};

// The filter being previewed with its parameter values.
struct FilterPreview {
    EffectValues values;
    bool all_frames = false;
};

// The key the timeline shows selected after undo or redo of a key edit.
struct MotionKeyRef {
    std::uint64_t layer = 0;
    MotionProperty property = MotionProperty::Position;
    friend bool operator==(const MotionKeyRef&, const MotionKeyRef&) = default;
};
struct EffectKeyRef {
    std::uint64_t layer = 0;
    std::uint64_t effect = 0;
    std::uint64_t param = 0;
    friend bool operator==(const EffectKeyRef&, const EffectKeyRef&) = default;
};
using KeyTarget = std::variant<std::monostate, MotionKeyRef, EffectKeyRef>;

struct EffectRef {
    std::uint64_t layer = 0;
    std::uint64_t effect = 0;
    friend bool operator==(const EffectRef&, const EffectRef&) = default;
};

struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};

struct PointerPosition {
    float x = 0.0F;
    float y = 0.0F;
};

enum class AxisState : std::uint8_t { Undecided = 0, Across = 1, Down = 2 };

// Whether a stroke knows the pointer's angle around the layer's pivot: a
// move-layer stroke has one or not; other tools do not use it.
enum class LayerAngle : std::uint8_t { Absent = 0, Present = 1, Unused = 2 };

// The regions a gradient fills, one per mirror copy, with the bounding box
// of their union.
struct GradientRegions {
    std::array<std::optional<Region>, 4> by_copy;
    Region bounds;
};

// A press-drag-release of a canvas tool, as the press fills it.
struct ToolStroke {
    Tool tool = Tool::Pencil;
    std::uint8_t button = 0;
    std::optional<Region> selection_at_press;
    std::optional<Region> selection_preview;
    CellPos press;
    CellPos start_point;
    CellPos last_point;
    // Move-layer tool.
    LayerAngle angle_state = LayerAngle::Unused;
    double angle = 0.0;  // degrees, while Present
    PixelPoint pivot;
    CellPos layer_position_at_press;
    PixelPoint pointer_at_press;
    double accumulated_turn = 0.0;
    std::int32_t rotation_at_press = 0;
    std::int32_t scale_at_press = 100;
    LayerToolMode layer_tool_mode = LayerToolMode::Move;
    // Lasso path, mirror cells already written by their own side, gradient.
    std::vector<CellPos> lasso_path;
    std::set<CellPos> claimed;
    std::optional<GradientRegions> gradient_regions;
    // Shift lines of the pencil and eraser.
    bool axis_lock = false;
    CellPos axis_origin;
    AxisState axis_state = AxisState::Undecided;
    // Select tool.
    bool selection_move = false;
    SelectMode select_mode = SelectMode::Rectangle;
    SelectCombine combine = SelectCombine::Replace;
    std::optional<BoxStyle> box_style;
};

// A pixel line of the glyph editor.
struct GlyphStroke {
    Damage damage;  // the cells that show the glyph, taken at the press
    GlyphId glyph = 0;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    std::uint8_t value = 0;
};

struct DurationDrag {};
struct BlockDrag {};
struct ReferenceDrag {};
struct LayerSettingDrag {};

using Interaction =
    std::variant<ToolStroke, GlyphStroke, DurationDrag, BlockDrag, ReferenceDrag, LayerSettingDrag>;

// Whether the interaction keeps an open record while it runs.
bool interaction_records(const Interaction& interaction);

// The stored tool settings of the preferences.
struct ToolSettings {
    std::uint8_t right_click_tool = 1;
    bool write_glyph = true;
    bool write_colour = true;
    bool write_background = true;
    bool shape_filled = false;
    bool fill_everywhere = false;
    bool fill_all_frames = false;
    BrushTip pencil_tip;
    BrushTip eraser_tip;
    std::uint8_t thickness = 1;
    std::uint8_t box_style = 0;
    bool box_shape = false;
    std::uint8_t gradient_shape = gradient_linear;
    std::uint8_t dither = 100;
    std::string gradient_ramp = " .:-=+*#%@";
    std::uint8_t text_mode = 0;
    std::uint32_t big_pixel_glyph = 0xFFFF'FFFF;
};

inline constexpr std::size_t max_gradient_ramp = 64;  // characters
inline constexpr std::uint8_t max_thickness = 20;
inline constexpr std::uint8_t max_dither = 100;
inline constexpr std::size_t max_recent_glyphs = 24;

struct Session {
    // Drawing and history.
    Document document;
    std::optional<EditRecord> open_record;
    std::deque<EditRecord> undo;  // oldest at the front
    std::deque<EditRecord> redo;  // next to redo at the back
    std::uint64_t state_id = 0;
    std::uint64_t state_counter = 0;
    std::uint64_t history_bytes = 0;
    std::uint64_t history_budget = default_history_budget;
    bool recording = false;
    // The first Op refused while recording; the compound edit is rolled back.
    std::optional<OpError> refusal;
    std::optional<std::uint64_t> tracked_layer;
    // Counted once when first asked for, then followed by every Op applied.
    std::optional<GlyphUses> glyph_uses;

    // Current place, views and requests to the interface.
    std::uint64_t current_layer = 0;
    std::uint64_t current_frame = 0;
    // The layer the canvas shows alone, set from the timeline.
    std::optional<std::uint64_t> solo;
    std::vector<Damage> damage;  // one tracker per view, the canvas first
    std::optional<std::uint64_t> live_edit_layer;
    std::optional<EffectRef> effect_reveal;
    KeyTarget key_selection;
    std::optional<Notice> notice;
    std::optional<EraseNotice> erase_notice;
    std::optional<TextNotice> text_notice;
    std::optional<PasteNotice> paste_notice;
    std::uint64_t revision = 0;
    std::uint64_t floating_revision = 0;
    std::uint64_t edit_count = 0;
    std::uint64_t frame_changes = 0;
    std::uint64_t stamp = 0;
    std::uint64_t palette_additions = 0;

    // Selection, clipboard, floating paste, interaction.
    std::optional<Region> selection;
    std::optional<Region> previous_selection;
    std::optional<FloatingPaste> floating;
    std::optional<Clip> clip;
    std::optional<Interaction> interaction;

    // Brush and colours.
    Brush brush;
    std::array<std::optional<Rgb>, 2> colour_picks;  // by ColourSlot
    std::optional<PendingPaletteEdit> pending_palette_edit;
    std::vector<char32_t> glyph_list;
    std::vector<GlyphId> recent_glyphs;  // most recent first, at most 24
    std::uint32_t big_pixel_glyph = 0xFFFF'FFFF;

    // Gradient and filters.
    std::string gradient_ramp = " .:-=+*#%@";
    std::uint8_t gradient_shape = gradient_linear;
    std::uint8_t dither = 100;
    std::optional<FilterPreview> filter_preview;

    // Text, big text, fonts, limits.
    TextCursor typing;
    std::optional<CellPos> big_text_point;
    std::optional<FontTrial> font_trial;
    std::uint64_t cell_limit = core::cell_limit;
    std::optional<CellPos> last_point;
    std::optional<PointerPosition> pointer;

    // Tool settings.
    Tool tool = Tool::Pencil;
    Tool right_click_tool = Tool::Eraser;
    bool fill_everywhere = false;
    bool fill_all_frames = false;
    BrushTip pencil_tip;
    BrushTip eraser_tip;
    bool write_glyph = true;
    bool write_colour = true;
    bool write_background = true;
    bool shape_filled = false;
    bool square_modifier = false;
    bool line_modifier = false;
    bool box_shape = false;
    SelectMode select_mode = SelectMode::Rectangle;
    TextMode text_mode = TextMode::Text;
    LayerToolMode layer_tool_mode = LayerToolMode::Move;
    SelectCombine select_combine = SelectCombine::Replace;
    BoxStyle box_style = BoxStyle::Single;
    std::uint8_t thickness = 1;
};

// A value no other session or change of this process has had.
std::uint64_t take_stamp();

// The Session over a new or loaded drawing.
Session new_session(Document document);

void set_tool_options(Session& session, ToolSettings settings);

// The font the drawing owns: the one kept by a running font trial, else the
// document's.
const FontHandle& drawing_font(const Session& session);

// The drawing as it is saved and backed up: a copy holding its own font,
// never the preview of a running font trial.
Document document_to_save(const Session& session);

// Keeps box_style one that the drawing's own font can draw.
void fit_box_style_to_font(Session& session);

// True when the frame exists; a different one becomes current.
bool set_current_frame(Session& session, std::uint64_t frame);

// A different existing layer becomes current, after pending work settles;
// no history record, no damage.
void select_layer(Session& session, std::uint64_t layer);

// The picker's press: the brush takes the cell's glyph and colours.
void pick_brush_from_cell(Session& session, std::int32_t x, std::int32_t y);

// Records or clears erase_notice for an erase with the present channels.
void note_erase_channels(Session& session);

// A cell as the overlay shows it, colours as RGB.
struct PreviewGlyph {
    GlyphId id = 0;
    Rgb colour;
    friend bool operator==(const PreviewGlyph&, const PreviewGlyph&) = default;
};
struct PreviewCell {
    std::optional<PreviewGlyph> glyph;
    std::optional<Rgb> background;
    friend bool operator==(const PreviewCell&, const PreviewCell&) = default;
};

// The look the current cel's cell would take under the tool, with the brush
// glyph turned for the mirror variant (0 itself, 1 left-right, 2 top-bottom,
// 3 both) or replaced by the override glyph; none for tools that do not
// paint and for cells outside the cel or past the palette.
std::optional<PreviewCell> current_cel_cell(const Session& session, Tool tool, std::int32_t x, std::int32_t y,
                                            std::uint8_t variant, bool override_glyph, GlyphId glyph);

std::optional<GlyphId> glyph_for_character(const Font& font, char32_t character);

// After undo, redo or a font change: the brush keeps its glyph only when the
// document font still has it.
void ensure_brush_glyph(Session& session);

// Sets the notice for the current edit count, layer and frame.
void raise_notice(Session& session, NoticeKind kind, std::uint64_t cells = 0, std::uint64_t limit = 0);
// The message of the notice while it is current.
std::optional<text::ErrorMessage> shown_notice(const Session& session);
bool erase_notice_shown(const Session& session);

// Typing stops; the cursor keeps its place.
void stop_typing(Session& session);

// A gesture draws over the canvas: a tool stroke, a floating paste, a
// big-text point, or typing with the text tool.
bool overlay_active(const Session& session);

// Merges the damage into every view's tracker.
void damage_views(Session& session, Damage damage);

// The canvas view's damage since its last take, leaving its tracker empty.
Damage take_damage(Session& session);

}  // namespace quillmere::core
