#pragma once
// One reversible change of a document. Applying an Op checks everything
// first, then changes, and gives back the inverse, the damage and whether
// anything changed; a refused Op leaves the document as it was.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "quillmere_core/damage.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/live.hpp"

namespace quillmere::core {

// Structure sub-kinds: frames, layers and blocks.

// Inserts a frame (insert set) or removes one, with the tags and, when
// carried, every layer's settings as they must be afterwards.
struct InsertFrame {
    std::uint64_t frame = 0;
    bool insert = true;
    std::uint32_t duration = 0;     // unused by a removal
    std::vector<NewFrameCel> cels;  // one per layer; empty in a removal
    std::vector<Tag> tags;
    std::optional<std::vector<LayerSettings>> settings;
};

// Inserts the layer at the index with its cels, or (no layer) removes the
// layer there.
struct InsertLayer {
    std::uint64_t index = 0;
    std::optional<Layer> layer;
    std::vector<CelRun> runs;  // empty in a removal
};

struct MoveFrame {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::optional<std::vector<LayerRuns>> restore;  // blocks to put back after the move
    std::vector<Tag> tags;
    std::optional<std::vector<LayerSettings>> settings;
};

struct MoveLayer {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

struct SetDuration {
    std::uint64_t frame = 0;
    std::uint32_t duration = 0;
};

// The entry's name, settings, visible and locked flags; its kind is read as
// the group open state (closed, open, or Plain for "keep"); its depth is not
// used.
struct SetLayerEntry {
    std::uint64_t index = 0;
    Layer entry;
};

struct RearrangeLayers {
    std::vector<LayerPlace> pairs;  // one per position of the new list
};

struct SetLayerSettings {
    std::uint64_t index = 0;
    LayerSettings settings;
};

struct SetCelRuns {
    LayerRuns runs;
};

using Structure = std::variant<InsertFrame, InsertLayer, MoveFrame, MoveLayer, SetDuration,
                               SetLayerEntry, RearrangeLayers, SetLayerSettings, SetCelRuns>;

// The other kinds: cells, canvas, palette, font and reference picture.

// CellEntry, a cell and its position, lives with the grid that takes it.

struct SetCells {
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    std::vector<CellEntry> entries;
};

struct ReplaceCel {
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    Grid grid;
};

struct SetColor {
    ColorId index = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct PixelChange {
    std::uint32_t index = 0;  // row-major into the glyph's bitmap
    std::uint8_t value = 0;
};

struct SetGlyph {
    GlyphId glyph = 0;
    std::vector<PixelChange> pixels;
    // This glyph's damage, worked out once and handed on by every inverse.
    std::shared_ptr<const Damage> cached_damage;
};

struct SetFont {
    FontHandle font;
};

struct Resize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Grid> grids;  // one per cel, in the cel list's order
};

struct SetCellShape {
    std::uint8_t shape = cell_shape_native;
};

struct SetMirror {
    std::optional<std::uint32_t> mirror_x;  // half cells
    std::optional<std::uint32_t> mirror_y;
};

struct SetReference {
    std::optional<Reference> reference;  // none removes the picture
};

struct PlaceReference {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t shown_width = 1;
    std::uint8_t opacity = 100;
    bool visible = true;
};

struct AddColors {
    std::vector<Rgb> colors;
};

struct TruncatePalette {
    std::uint64_t length = 0;
};

using Op = std::variant<Structure, SetCells, ReplaceCel, SetColor, SetGlyph, SetFont, Resize,
                        SetCellShape, SetMirror, SetReference, PlaceReference, AddColors,
                        TruncatePalette>;

enum class OpErrorKind : std::uint8_t {
    NoSuchCel = 0,
    OutOfBounds = 1,
    UnknownGlyph = 2,
    UnknownColor = 3,
    BadCanvas = 4,
    BadMirror = 5,
    NoReference = 6,
    ColorInUse = 7,
};

struct OpError {
    OpErrorKind kind = OpErrorKind::NoSuchCel;
    std::uint32_t value = 0;  // the glyph or colour of UnknownGlyph, UnknownColor, ColorInUse

    OpError(OpErrorKind k) : kind(k) {}  // NOLINT: implicit by design
    OpError(OpErrorKind k, std::uint32_t v) : kind(k), value(v) {}
    friend bool operator==(const OpError&, const OpError&) = default;
};

struct OpResult {
    Op inverse;
    Damage damage;
    bool changed = false;
};

std::expected<OpResult, OpError> apply_op(Document& document, Op op);

// How a refused Op reads as a refused drawing: the glyph and colour errors
// keep their number, every other one is Outdated.
DocumentError document_error_from_op(const OpError& error);

// Checks shared by the kinds.
std::expected<void, OpError> check_cell(const Document& document, const Cell& cell);
// Every grid of the canvas size first, then every cell, grid by grid.
std::expected<void, OpError> check_new_frame_cels(const Document& document,
                                                  std::span<const NewFrameCel> cels);
std::expected<void, OpError> check_cel_runs(const Document& document, std::span<const CelRun> runs);
std::expected<void, OpError> check_layer_runs(const Document& document,
                                              std::span<const LayerRuns> runs);

// The offset by which a change of cells of the cel of (layer, frame) shows on
// the composed canvas at the frame: the cells' own positions moved by it.
// None when no single offset describes the change (the layer or a group
// scales or turns, an animated chain shares the cel between frames, or,
// unless skipped, a live effect moves the cells).
std::optional<CellOffset> cel_change_damage(const Document& document, std::uint64_t layer,
                                            std::uint64_t frame, bool skip_live_test);

// The written cells moved by (dx, dy); cells that land outside the canvas
// add nothing.
Damage moved_cells_damage(std::uint32_t width, std::uint32_t height, std::int32_t dx, std::int32_t dy,
                          std::span<const CellEntry> entries);

// The canvas cells that may look different when the glyph's pixels change.
Damage glyph_damage(const Document& document, GlyphId glyph);
std::shared_ptr<const Damage> boxed_glyph_damage(const Document& document, GlyphId glyph);

Structure clone_structure(const Structure& structure);

}  // namespace quillmere::core
