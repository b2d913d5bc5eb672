#pragma once
// The drawing as one value: palette, layers, frames, the cel table, tags,
// mirror axes, reference picture, font and canvas. Copying it shares the cel
// buffers, the font and the picture bytes.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_core/motion/motion.hpp"

namespace quillmere::core {

inline constexpr std::uint32_t max_canvas_side = 1024;
// Layers x frames x columns x rows may reach this, not pass it.
inline constexpr std::uint64_t cell_limit = 50'000'000;
inline constexpr std::uint32_t max_reference_width = 65'536;
inline constexpr std::int32_t max_reference_offset = 1'048'576;
inline constexpr std::uint8_t max_layer_depth = 8;

using Palette = std::vector<Rgb>;
// The first entry of the colour, or none.
std::optional<ColorId> palette_index(const Palette& palette, Rgb rgb);

// The 64 colours every new drawing starts with.
Palette default_palette();

struct Tag {
    std::string name;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Reference {
    SharedBytes pixels;   // RGBA, row-major
    SharedBytes encoded;  // the file as read, written back unchanged
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
    // Placement, in canvas pixels.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t shown_width = 1;
    std::uint8_t opacity = 100;
    bool visible = true;
};

bool placement_valid(std::int32_t x, std::int32_t y, std::uint32_t shown_width,
                     std::uint8_t opacity);

enum class LayerKind : std::uint8_t { ClosedGroup = 0, OpenGroup = 1, Plain = 2 };

constexpr bool is_group(LayerKind kind) {
    return kind == LayerKind::ClosedGroup || kind == LayerKind::OpenGroup;
}

struct Layer {
    std::string name;
    LayerSettings settings;
    bool visible = true;
    bool locked = false;
    LayerKind kind = LayerKind::Plain;
    std::uint8_t depth = 0;
};

inline constexpr std::uint8_t cell_shape_native = 0;
inline constexpr std::uint8_t cell_shape_square = 1;

struct Document {
    Palette palette;
    std::vector<Layer> layers;       // bottom first; a group after its members
    std::vector<std::uint32_t> frames;  // durations in milliseconds
    // The cel table: the slot of layer l in frame f is l + f x slot_stride.
    std::vector<std::uint32_t> cel_slots;
    std::vector<Grid> cels;
    std::uint64_t slot_stride = 0;
    std::vector<Tag> tags;
    std::optional<std::uint32_t> mirror_x;  // half cells
    std::optional<std::uint32_t> mirror_y;
    std::optional<Reference> reference;
    FontHandle font;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t cell_shape = cell_shape_native;
};

enum class DocumentErrorKind : std::uint8_t {
    BadCanvasSize,
    NoLayer,
    NoFrame,
    CelCount,
    BadBlocks,
    TooManyCells,
    CelSize,
    UnknownGlyph,
    UnknownColor,
    BadTag,
    BadMirror,
    BadPicture,
    BadPlacement,
    BadGroups,
    Outdated,
};

struct DocumentError {
    DocumentErrorKind kind = DocumentErrorKind::Outdated;
    std::uint64_t cells = 0;  // TooManyCells
    std::uint64_t limit = 0;  // TooManyCells
    std::uint32_t id = 0;     // UnknownGlyph, UnknownColor
    std::uint64_t index = 0;  // BadTag

    DocumentError(DocumentErrorKind k) : kind(k) {}  // NOLINT: implicit by design
    static DocumentError too_many_cells(std::uint64_t cells, std::uint64_t limit);
    static DocumentError unknown_glyph(GlyphId id);
    static DocumentError unknown_color(ColorId id);
    static DocumentError bad_tag(std::uint64_t index);
    friend bool operator==(const DocumentError&, const DocumentError&) = default;
};

// What the project reader collected, before the cel table is assembled.
struct LoadedParts {
    Palette palette;
    std::vector<Layer> layers;
    std::vector<std::uint32_t> frames;
    std::vector<Grid> cels;  // in file order
    std::optional<std::vector<std::uint32_t>> slots;
    std::vector<Tag> tags;
    std::optional<std::uint32_t> mirror_x;
    std::optional<std::uint32_t> mirror_y;
    FontHandle font;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t cell_shape = cell_shape_native;
};

std::expected<Document, DocumentError> new_document(std::uint32_t width, std::uint32_t height,
                                                    FontHandle font);
std::expected<Document, DocumentError> finish_loaded_document(LoadedParts parts);
std::expected<Document, DocumentError> with_reference(Document document,
                                                      std::optional<Reference> reference);
// The picture part of a reference, placed at the corner at its own width
// (at most the largest shown width), fully opaque and shown.
std::expected<Reference, DocumentError> new_reference(std::uint32_t pixel_width,
                                                      std::uint32_t pixel_height,
                                                      SharedBytes pixels, SharedBytes encoded);
std::expected<void, DocumentError> validate_document(const Document& document);

// The message of an error, with the numbers it quotes.
text::ErrorMessage message_of(const DocumentError& error);
// Writes the message in the current language.
void fmt_document_error(std::string& out, const DocumentError& error);

// Layers x frames x columns x rows, saturating.
std::uint64_t document_cell_count(std::uint64_t slots, std::uint32_t width, std::uint32_t height);

// The cel a layer shows in a frame, or none outside the table.
const Grid* cel_at(const Document& document, std::uint64_t layer, std::uint64_t frame);
Grid* cel_at_mut(Document& document, std::uint64_t layer, std::uint64_t frame);

// Copies: everything small duplicated, cell buffers, the font and picture
// bytes shared.
Document clone_document(const Document& document);
Layer clone_layer(const Layer& layer);
LayerSettings clone_layer_settings(const LayerSettings& settings);
EffectInstance clone_effect(const EffectInstance& effect);
std::vector<LayerSettings> clone_settings_list(std::span<const LayerSettings> list);
std::vector<Tag> clone_tag_list(std::span<const Tag> list);

// Equalities by content; shared buffers compare equal without being read.
bool grid_eq(const Grid& a, const Grid& b);
// The first count grids; both lists must hold them.
bool grids_eq(std::span<const Grid> a, std::span<const Grid> b, std::size_t count);
bool tags_eq(std::span<const Tag> a, std::span<const Tag> b, std::size_t count);
bool reference_eq(const Reference& a, const Reference& b);
bool layer_settings_eq(const LayerSettings& a, const LayerSettings& b);
bool effects_eq(std::span<const EffectInstance> a, std::span<const EffectInstance> b,
                std::size_t count);
// True when the list does not hold exactly the layers' present settings.
bool settings_list_differs(std::span<const Layer> layers, std::span<const LayerSettings> list);

}  // namespace quillmere::core
