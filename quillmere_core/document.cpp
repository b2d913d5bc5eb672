/*
 * Builds, validates, reads and compares the drawing value. New drawings are assembled directly,
 * while loaded parts get a slot table and fitted settings and must then pass validation. Cels are
 * reached in two steps, from layer and frame to a slot, and from the slot's id to a grid, so
 * several slots can show one grid. Errors travel as a kind with its numbers and become a message
 * only when asked for. The comparisons try cheap tests first and read cell or picture contents
 * last.
 */
#include "quillmere_core/document.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/layer_text.hpp"

namespace quillmere::core {
namespace {

constexpr std::array<std::uint32_t, 64> default_colours{
    0x2e222f, 0x3e3546, 0x625565, 0x966c6c, 0xab947a, 0x694f62, 0x7f708a, 0x9babb2,
    0xc7dcd0, 0xffffff, 0x6e2727, 0xb33831, 0xea4f36, 0xf57d4a, 0xae2334, 0xe83b3b,
    0xfb6b1d, 0xf79617, 0xf9c22b, 0x7a3045, 0x9e4539, 0xcd683d, 0xe6904e, 0xfbb954,
    0x4c3e24, 0x676633, 0xa2a947, 0xd5e04b, 0xfbff86, 0x165a4c, 0x239063, 0x1ebc73,
    0x91db69, 0xcddf6c, 0x313638, 0x374e4a, 0x547e64, 0x92a984, 0xb2ba90, 0x0b5e65,
    0x0b8a8f, 0x0eaf9b, 0x30e1b9, 0x8ff8e2, 0x323353, 0x484a77, 0x4d65b4, 0x4d9be6,
    0x8fd3ff, 0x45293f, 0x6b3e75, 0x905ea9, 0xa884f3, 0xeaaded, 0x753c54, 0xa24b6f,
    0xcf657f, 0xed8099, 0x831c5d, 0xc32454, 0xf04f78, 0xf68181, 0xfca790, 0xfdcbb0,
};

bool side_ok(std::uint32_t side) { return side >= 1 && side <= max_canvas_side; }

// Axes count half cells, so they can lie on a cell's middle or between two cells: a side of 10
// allows 1 to 19. No axis is valid too.
bool mirror_ok(std::optional<std::uint32_t> axis, std::uint32_t side) {
    return !axis || (*axis >= 1 && std::uint64_t{*axis} <= 2 * std::uint64_t{side} - 1);
}


template <class V>
bool tracks_eq(const Track<V>& a, const Track<V>& b) {
    return track_eq(a, b);
}

}  // namespace

Palette default_palette() {
    Palette palette;
    palette.reserve(default_colours.size());
    for (std::uint32_t word : default_colours) {
        // The narrowing casts keep the low byte of each shift, so 0x2e222f splits into 0x2e, 0x22
        // and 0x2f.
        palette.push_back({static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                           static_cast<std::uint8_t>(word)});
    }
    return palette;
}

bool placement_valid(std::int32_t x, std::int32_t y, std::uint32_t shown_width,
                     std::uint8_t opacity) {
    return opacity <= 100 && shown_width >= 1 && shown_width <= max_reference_width &&
           x >= -max_reference_offset && x <= max_reference_offset &&
           y >= -max_reference_offset && y <= max_reference_offset;
}

// Each of these factories fills only the fields its kind uses. The rest stay zero, so errors of
// the same kind and numbers compare equal.
DocumentError DocumentError::too_many_cells(std::uint64_t cells, std::uint64_t limit) {
    DocumentError e(DocumentErrorKind::TooManyCells);
    e.cells = cells;
    e.limit = limit;
    return e;
}
DocumentError DocumentError::unknown_glyph(GlyphId id) {
    DocumentError e(DocumentErrorKind::UnknownGlyph);
    e.id = id;
    return e;
}
DocumentError DocumentError::unknown_color(ColorId id) {
    DocumentError e(DocumentErrorKind::UnknownColor);
    e.id = id;
    return e;
}
DocumentError DocumentError::bad_tag(std::uint64_t index) {
    DocumentError e(DocumentErrorKind::BadTag);
    e.index = index;
    return e;
}

// Saturation matters to the limit check: a product too big for 64 bits stays at the maximum and is
// refused, where a wrapped one could look small. At 1024 x 1024, 47 slots make 49,283,072 cells
// and fit the limit; 48 do not.
std::uint64_t document_cell_count(std::uint64_t slots, std::uint32_t width, std::uint32_t height) {
    return saturating_mul(saturating_mul(slots, width), height);
}

std::expected<Document, DocumentError> new_document(std::uint32_t width, std::uint32_t height,
                                                    FontHandle font) {
    if (!side_ok(width) || !side_ok(height)) return std::unexpected(DocumentErrorKind::BadCanvasSize);
    Document d;
    d.palette = default_palette();
    Layer layer;
    text::fmt_layer_text(layer.name, text::LayerText::new_layer_name(1));
    d.layers.push_back(std::move(layer));
    d.frames.push_back(100);
    d.cels.push_back(new_grid(width, height));
    // The single slot names cel 0, and a stride of 1 matches the single layer; cel_at relies on
    // these agreeing.
    d.cel_slots.push_back(0);
    d.slot_stride = 1;
    d.font = std::move(font);
    d.width = width;
    d.height = height;
    d.cell_shape = cell_shape_native;
    return d;
}

// Takes the parts over by move, fills in the slot table, fits the settings and validates last, so
// that the checks see the drawing exactly as it would be returned. LoadedParts carries no
// reference picture; with_reference can add one afterwards.
std::expected<Document, DocumentError> finish_loaded_document(LoadedParts parts) {
    Document d;
    d.palette = std::move(parts.palette);
    d.layers = std::move(parts.layers);
    d.frames = std::move(parts.frames);
    d.cels = std::move(parts.cels);
    d.tags = std::move(parts.tags);
    d.mirror_x = parts.mirror_x;
    d.mirror_y = parts.mirror_y;
    d.font = std::move(parts.font);
    d.width = parts.width;
    d.height = parts.height;
    d.cell_shape = parts.cell_shape;
    // The stride equals the layer count, so the table has no gaps between frames.
    d.slot_stride = d.layers.size();
    if (!parts.slots) {
        d.cel_slots.resize(d.cels.size());
        // Without a slot list each cel has its own slot, in file order, with all layers of a frame
        // together. With two layers, cel 3 belongs to layer 1 of frame 1.
        for (std::size_t i = 0; i < d.cels.size(); ++i) d.cel_slots[i] = static_cast<std::uint32_t>(i);
    } else {
        d.cel_slots = std::move(*parts.slots);
        // Marks the cels that some slot refers to. Slots 0, 0, 2 over three cels leave cel 1
        // unmarked, and the table is then not compacted.
        std::vector<bool> named(d.cels.size(), false);
        bool all_exist = true;
        for (std::uint32_t id : d.cel_slots) {
            // Has to precede the write to named, which is not bounds-checked.
            if (id >= d.cels.size()) {
                all_exist = false;
                break;
            }
            named[id] = true;
        }
        // Left as read otherwise, for validation to report.
        if (all_exist && std::all_of(named.begin(), named.end(), [](bool b) { return b; })) {
            compact_cels(d);
        }
    }
    // The reader stores parameter values as it reads them; fitted here so
    // that every edit of a loaded layer can keep its settings valid.
    for (Layer& layer : d.layers) fit_layer_settings(layer.settings);
    if (auto valid = validate_document(d); !valid) return std::unexpected(valid.error());
    return d;
}

// Replaces the reference, or removes it when none is given. The document is taken by value, so a
// refusal leaves a caller's copy untouched, but a document moved in is gone.
std::expected<Document, DocumentError> with_reference(Document document,
                                                      std::optional<Reference> reference) {
    if (reference && !placement_valid(reference->x, reference->y, reference->shown_width,
                                      reference->opacity)) {
        return std::unexpected(DocumentErrorKind::BadPlacement);
    }
    document.reference = std::move(reference);
    return document;
}

std::expected<Reference, DocumentError> new_reference(std::uint32_t pixel_width,
                                                      std::uint32_t pixel_height,
                                                      SharedBytes pixels, SharedBytes encoded) {
    if (pixel_width == 0 || pixel_height == 0) return std::unexpected(DocumentErrorKind::BadPicture);
    // Two 32-bit sides times 4 always fit in 64 bits.
    std::uint64_t bytes = std::uint64_t{pixel_width} * pixel_height * 4;
    if (!pixels || pixels->size() != bytes) return std::unexpected(DocumentErrorKind::BadPicture);
    Reference r;
    r.pixels = std::move(pixels);
    // Missing file bytes become an empty vector, so the encoded pointer of a new reference is not
    // null.
    r.encoded = encoded ? std::move(encoded) : std::make_shared<const std::vector<std::uint8_t>>();
    r.pixel_width = pixel_width;
    r.pixel_height = pixel_height;
    // A picture 70,000 pixels wide is shown at 65,536. The width was found to be at least 1 above,
    // so the result is a shown width that placement_valid accepts.
    r.shown_width = std::min(pixel_width, max_reference_width);
    return r;
}

// Reports the first rule broken, and later checks lean on earlier ones: the layer count must be
// known to be nonzero before it is used as a divisor, and the frame count is settled before tags
// and settings are held against it.
std::expected<void, DocumentError> validate_document(const Document& d) {
    if (!side_ok(d.width) || !side_ok(d.height)) return std::unexpected(DocumentErrorKind::BadCanvasSize);
    if (d.layers.empty()) return std::unexpected(DocumentErrorKind::NoLayer);
    if (d.frames.empty()) return std::unexpected(DocumentErrorKind::NoFrame);
    std::uint64_t layers = d.layers.size();
    std::uint64_t frames = d.frames.size();
    // Dividing first shows whether layers * frames would overflow, so the product is only formed
    // when it is exact. Three layers and four frames need twelve slots.
    if (frames > std::numeric_limits<std::uint64_t>::max() / layers ||
        layers * frames != d.cel_slots.size()) {
        return std::unexpected(DocumentErrorKind::CelCount);
    }
    // Counts slots, not stored grids, so a cel shown in ten frames weighs ten times.
    std::uint64_t cells = document_cell_count(d.cel_slots.size(), d.width, d.height);
    if (cells > cell_limit) return std::unexpected(DocumentError::too_many_cells(cells, cell_limit));
    for (const Grid& cel : d.cels) {
        if (cel.width() != d.width || cel.height() != d.height) {
            return std::unexpected(DocumentErrorKind::CelSize);
        }
    }
    if (auto blocks = check_blocks(d, frames); !blocks) return std::unexpected(blocks.error());
    if (!mirror_ok(d.mirror_x, d.width) || !mirror_ok(d.mirror_y, d.height)) {
        return std::unexpected(DocumentErrorKind::BadMirror);
    }
    if (!layer_tree_ok(tree_pairs(d.layers))) return std::unexpected(DocumentErrorKind::BadGroups);
    for (std::size_t i = 0; i < d.tags.size(); ++i) {
        const Tag& tag = d.tags[i];
        // Both ends of a tag are inclusive: with 5 frames, 2 to 4 is valid and 2 to 5 is not.
        // Testing first against last makes a separate range test for first unnecessary.
        if (tag.last < tag.first || tag.last >= frames) return std::unexpected(DocumentError::bad_tag(i));
    }
    if (d.reference && !placement_valid(d.reference->x, d.reference->y, d.reference->shown_width,
                                        d.reference->opacity)) {
        return std::unexpected(DocumentErrorKind::BadPlacement);
    }
    // Settings that do not fit the frames would make every later frame or
    // settings edit refuse; no such drawing is let in.
    for (const Layer& layer : d.layers) {
        if (!settings_valid(layer.settings, frames)) return std::unexpected(DocumentErrorKind::BadGroups);
    }
    return {};
}

// A linear search, so when a colour occurs twice the lower index is returned.
std::optional<ColorId> palette_index(const Palette& palette, Rgb rgb) {
    const auto found = std::find(palette.begin(), palette.end(), rgb);
    if (found == palette.end()) return std::nullopt;
    return static_cast<ColorId>(found - palette.begin());
}

// Sizes and ids come from the error itself, while fixed limits are taken from the constants. The
// switch has no default, which lets compilers warn when a new kind is not handled; the return
// after it serves values outside the enum.
text::ErrorMessage message_of(const DocumentError& e) {
    using text::ErrorMessage;
    using text::ErrorMessageKind;
    switch (e.kind) {
        case DocumentErrorKind::BadCanvasSize: return ErrorMessage::bad_canvas_size(max_canvas_side);
        case DocumentErrorKind::NoLayer: return ErrorMessageKind::NoLayer;
        case DocumentErrorKind::NoFrame: return ErrorMessageKind::NoFrame;
        case DocumentErrorKind::CelCount: return ErrorMessageKind::CelCount;
        case DocumentErrorKind::BadBlocks: return ErrorMessageKind::BadBlocks;
        case DocumentErrorKind::TooManyCells:
            return ErrorMessage::too_many_cells(e.cells, e.limit, std::nullopt);
        case DocumentErrorKind::CelSize: return ErrorMessageKind::CelSize;
        case DocumentErrorKind::UnknownGlyph: return ErrorMessage::unknown_glyph(e.id);
        case DocumentErrorKind::UnknownColor: return ErrorMessage::unknown_color(e.id);
        case DocumentErrorKind::BadTag: return ErrorMessage::bad_tag(e.index);
        case DocumentErrorKind::BadMirror: return ErrorMessageKind::BadMirror;
        case DocumentErrorKind::BadPicture: return ErrorMessageKind::BadPicture;
        case DocumentErrorKind::BadPlacement:
            return ErrorMessage::bad_placement(max_reference_width, max_reference_offset);
        case DocumentErrorKind::BadGroups: return ErrorMessage::bad_groups(max_layer_depth);
        case DocumentErrorKind::Outdated: return ErrorMessageKind::Outdated;
    }
    return ErrorMessageKind::Outdated;
}

void fmt_document_error(std::string& out, const DocumentError& error) {
    text::fmt_error(out, message_of(error));
}

const Grid* cel_at(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    // A layer at or past the stride would land in the next frame's slots. Passing this test also
    // proves the stride nonzero for the division below.
    if (layer >= d.layers.size() || frame >= d.frames.size() || layer >= d.slot_stride) return nullptr;
    // Rearranged from frame * slot_stride + layer so that the test itself cannot overflow.
    if (frame > (std::numeric_limits<std::uint64_t>::max() - layer) / d.slot_stride) return nullptr;
    // With a stride of 3, layer 1 of frame 2 is slot 7.
    std::uint64_t index = frame * d.slot_stride + layer;
    if (index >= d.cel_slots.size()) return nullptr;
    std::uint32_t id = d.cel_slots[index];
    if (id >= d.cels.size()) return nullptr;
    return &d.cels[id];
}

// Reuses the bounds checks of the const lookup; the cast is allowed because d itself is not const.
// The grid may be named by other slots, so a write through this pointer shows in each of them, and
// the pointer dies when the cels vector reallocates.
Grid* cel_at_mut(Document& d, std::uint64_t layer, std::uint64_t frame) {
    return const_cast<Grid*>(cel_at(std::as_const(d), layer, frame));
}

// The implicit copy constructors do the work here and below, so a member added to one of these
// types is copied without a change to these functions.
Document clone_document(const Document& document) { return document; }
Layer clone_layer(const Layer& layer) { return layer; }
LayerSettings clone_layer_settings(const LayerSettings& settings) { return settings; }
EffectInstance clone_effect(const EffectInstance& effect) { return effect; }
std::vector<LayerSettings> clone_settings_list(std::span<const LayerSettings> list) {
    return {list.begin(), list.end()};
}
std::vector<Tag> clone_tag_list(std::span<const Tag> list) { return {list.begin(), list.end()}; }

bool grid_eq(const Grid& a, const Grid& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    // Grids on the same buffer skip the cell walk, but filled() is compared in either case.
    if (!a.shares_cells_with(b)) {
        std::span<const Cell> ca = a.cells();
        std::span<const Cell> cb = b.cells();
        if (ca.size() != cb.size() || !std::equal(ca.begin(), ca.end(), cb.begin())) return false;
    }
    return a.filled() == b.filled();
}

// Does not look at the list lengths, so the caller compares those first. A count of 0 gives true.
bool grids_eq(std::span<const Grid> a, std::span<const Grid> b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!grid_eq(a[i], b[i])) return false;
    }
    return true;
}

bool tags_eq(std::span<const Tag> a, std::span<const Tag> b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i].name != b[i].name || a[i].first != b[i].first || a[i].last != b[i].last) return false;
    }
    return true;
}

namespace {
bool bytes_eq(const SharedBytes& a, const SharedBytes& b) {
    // Covers the same buffer and two null pointers. A null pointer and an empty vector are not
    // equal.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}
}  // namespace

// The pixel sizes come first, so pictures of different size are told apart without reading their
// bytes.
bool reference_eq(const Reference& a, const Reference& b) {
    return a.pixel_width == b.pixel_width && a.pixel_height == b.pixel_height &&
           bytes_eq(a.pixels, b.pixels) && bytes_eq(a.encoded, b.encoded) && a.x == b.x &&
           a.y == b.y && a.shown_width == b.shown_width && a.opacity == b.opacity &&
           a.visible == b.visible;
}

bool layer_settings_eq(const LayerSettings& a, const LayerSettings& b) {
    // The effect counts must be compared before effects_eq, which indexes both lists up to the
    // count it is given.
    return tracks_eq(a.position, b.position) && tracks_eq(a.anchor, b.anchor) &&
           tracks_eq(a.scale, b.scale) && tracks_eq(a.rotation, b.rotation) &&
           tracks_eq(a.opacity, b.opacity) && a.effects.size() == b.effects.size() &&
           effects_eq(a.effects, b.effects, a.effects.size());
}

bool effects_eq(std::span<const EffectInstance> a, std::span<const EffectInstance> b,
                std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const EffectInstance& x = a[i];
        const EffectInstance& y = b[i];
        // Equal track counts are needed before the loop below indexes both. Order matters as well:
        // the same effects in another order are not equal.
        if (x.enabled != y.enabled || x.kind != y.kind || x.tracks.size() != y.tracks.size()) return false;
        for (std::size_t t = 0; t < x.tracks.size(); ++t) {
            if (!track_eq(x.tracks[t], y.tracks[t])) return false;
        }
    }
    return true;
}

bool settings_list_differs(std::span<const Layer> layers, std::span<const LayerSettings> list) {
    // A different length already counts as a difference, and ruling it out here keeps list[i] in
    // range.
    if (list.size() != layers.size()) return true;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!layer_settings_eq(layers[i].settings, list[i])) return true;
    }
    return false;
}

}  // namespace quillmere::core
