/*
 * Applies one edit to a document and returns the edit that undoes it. apply_op picks a handler by
 * the type held; the handler tests the edit against the document, then exchanges new values for
 * stored ones, so that the operation comes back holding the old state as its inverse. Each result
 * also says whether anything changed and which part of the canvas must be redrawn. Tests come
 * ahead of writes so that a refused edit does not leave a half-changed document. The damage
 * functions near the end narrow the redrawing where they can and fall back to everything where
 * motion or effects make the place uncertain.
 */
#include "quillmere_core/op.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/document/timeline.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

using text::fail;
using Result = std::expected<OpResult, OpError>;

Damage nothing_damaged() { return Damage::None{}; }
Damage all_damaged() { return Damage::Everything{}; }

OpError unknown_glyph(GlyphId id) { return {OpErrorKind::UnknownGlyph, id}; }
// The error holds 32 bits while callers may pass a 64-bit length. Clamping keeps a huge value
// huge; a plain cast would report 2^32 + 1 as colour 1.
OpError unknown_color(std::uint64_t id) {
    return {OpErrorKind::UnknownColor,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(id, std::numeric_limits<std::uint32_t>::max()))};
}

Result refuse(OpError error) { return std::unexpected(error); }

// `changed` and `damaged` are separate because an edit can be real without showing: a new mirror
// axis or frame duration changes the document but needs no redrawing.
Result done(Op inverse, bool changed, bool damaged) {
    return OpResult{std::move(inverse), damaged ? all_damaged() : nothing_damaged(), changed};
}

Result done_structure(Structure inverse, bool changed, bool damaged) {
    return done(Op{std::move(inverse)}, changed, damaged);
}

// Asked when the palette grows or shrinks. Cells do not use the entries added or removed, so only
// effects could make the picture differ.
bool any_enabled_effect(const Document& d) {
    for (const Layer& layer : d.layers) {
        for (const EffectInstance& e : layer.settings.effects) {
            if (e.enabled) return true;
        }
    }
    return false;
}

// Glyphs below this, once found in the font, are remembered in a table.
constexpr GlyphId remembered_glyphs = GlyphId{1} << 16;

// A cell's glyph and colours against the drawing; `found`, when given,
// holds the glyphs already found in the font, and takes those found now.
std::expected<void, OpError> check_cell_in(const Document& d, const Cell& cell, std::vector<bool>* found) {
    if (auto g = cell.glyph()) {
        // The size is tested before indexing, because the table is only as long as the glyphs met
        // so far have needed.
        const bool known = found && g->id < found->size() && (*found)[g->id];
        if (!known) {
            // Without a font every glyph is unknown.
            if (!d.font || !has_glyph(*d.font, g->id)) return std::unexpected(unknown_glyph(g->id));
            if (found && g->id < remembered_glyphs) {
                // Grows on demand: glyph 300 on an empty table makes it 301 long, and glyph 301
                // then makes it 602. Larger ids stop the growth at 65536 entries.
                if (g->id >= found->size()) found->resize(grown_table_size(found->size(), g->id, remembered_glyphs));
                (*found)[g->id] = true;
            }
        }
        // Tested for remembered glyphs too, since the table says nothing about the colour they
        // come with.
        if (g->color >= d.palette.size()) return std::unexpected(unknown_color(g->color));
    }
    if (auto b = cell.background(); b && *b >= d.palette.size()) {
        return std::unexpected(unknown_color(*b));
    }
    return {};
}

// Checks cells in their order. A cell equal to the one before passes where
// it passed, so long runs of one cell are looked at once; glyphs found once
// are not looked up in the font again: in a busy stretch the glyph changes
// at almost every cell, and a look-up for each held a set-down of a million
// cells.
struct CellRunCheck {
    explicit CellRunCheck(const Document& document) : d(document) {}

    const Document& d;
    // Points into the caller's cells, so these must stay in place while the check runs.
    const Cell* previous = nullptr;
    std::vector<bool> found;

    std::expected<void, OpError> operator()(const Cell& cell) {
        if (previous && cell == *previous) return {};
        if (auto ok = check_cell_in(d, cell, &found); !ok) return ok;
        // Set only after the cell has passed, so a refused cell can never vouch for an equal one
        // after it.
        previous = &cell;
        return {};
    }
};

std::expected<void, OpError> check_grid_cells(const Document& d, const Grid& grid) {
    // A fresh check for each grid, so the remembered glyphs never outlive the document state they
    // were found in.
    CellRunCheck check{d};
    for (const Cell& cell : grid.cells()) {
        if (auto ok = check(cell); !ok) return ok;
    }
    return {};
}

// Canvas size of every grid first, then their cells.
template <class Grids>
std::expected<void, OpError> check_grids(const Document& d, const Grids& grids) {
    // With this pass first, a wrong size in the last grid is reported ahead of a bad cell in the
    // first, and no cell is read in vain.
    for (const Grid* grid : grids) {
        if (grid->width() != d.width || grid->height() != d.height) return std::unexpected(OpErrorKind::BadCanvas);
    }
    for (const Grid* grid : grids) {
        if (auto ok = check_grid_cells(d, *grid); !ok) return ok;
    }
    return {};
}

// The last frame of a tag is inclusive: with 4 frames a tag over 2 to 3 fits and one over 2 to 4
// does not. An empty list fits.
bool tags_fit(std::span<const Tag> tags, std::uint64_t frames) {
    return std::all_of(tags.begin(), tags.end(),
                       [&](const Tag& t) { return t.first <= t.last && t.last < frames; });
}

// Tags and settings of a frame edit, checked against the frame count after it.
std::expected<void, OpError> check_frame_edit(const Document& d, std::span<const Tag> tags,
                                              const std::optional<std::vector<LayerSettings>>& settings,
                                              std::uint64_t frames_after) {
    if (!tags_fit(tags, frames_after)) return std::unexpected(OpErrorKind::OutOfBounds);
    if (settings) {
        // The list stands for all layers at once, one entry for each.
        if (settings->size() != d.layers.size()) return std::unexpected(OpErrorKind::OutOfBounds);
        for (const LayerSettings& s : *settings) {
            if (!settings_valid(s, frames_after)) return std::unexpected(OpErrorKind::OutOfBounds);
        }
    } else {
        // Settings that stay must fit the new count as well. With 10 frames and a key at frame 9,
        // removing a frame leaves a count of 9, so the edit is refused unless it brings adjusted
        // settings.
        for (const Layer& layer : d.layers) {
            if (!settings_valid(layer.settings, frames_after)) {
                return std::unexpected(OpErrorKind::OutOfBounds);
            }
        }
    }
    return {};
}

struct Exchanged {
    std::vector<Tag> tags;
    std::optional<std::vector<LayerSettings>> settings;
};

// Puts the new tags and settings in and hands back the old ones for the inverse. It tests nothing,
// so check_frame_edit must have passed first.
Exchanged exchange_frame_edit(Document& d, std::vector<Tag> tags,
                              std::optional<std::vector<LayerSettings>> settings) {
    Exchanged old;
    old.tags = swap_tags(d, std::move(tags));
    old.settings = swap_layer_settings(d.layers, std::move(settings));
    return old;
}

// ---- Frames ----

// A document holding only the cel table of another: grid records, no cells.
Document table_of(const Document& d) {
    Document t;
    t.cel_slots = d.cel_slots;
    t.cels = d.cels;
    t.slot_stride = d.slot_stride;
    return t;
}

bool same_table(const Document& a, const Document& b) {
    // The list sizes are compared before grids_eq, which is given one count for both lists.
    return a.slot_stride == b.slot_stride && a.cel_slots == b.cel_slots && a.cels.size() == b.cels.size() &&
           grids_eq(a.cels, b.cels, a.cels.size());
}

// One operation type serves both ways: `insert` chooses between adding and removing a frame, and
// each way returns the other as its inverse.
Result apply_insert_frame(Document& d, InsertFrame op) {
    std::uint64_t frames = d.frames.size();
    // A document keeps at least one frame. The test also keeps the subtraction below from wrapping
    // at 0.
    if (!op.insert && frames < 2) return refuse(OpErrorKind::NoSuchCel);
    std::uint64_t after = op.insert ? frames + 1 : frames - 1;
    if (auto ok = check_frame_edit(d, op.tags, op.settings, after); !ok) return refuse(ok.error());

    if (op.insert) {
        // A frame equal to the count is allowed and appends at the end.
        if (op.frame > frames) return refuse(OpErrorKind::NoSuchCel);
        // A new frame needs one cel entry for each layer.
        if (op.cels.size() != d.layers.size()) return refuse(OpErrorKind::BadCanvas);
        if (auto ok = check_new_frame_cels(d, op.cels); !ok) return refuse(ok.error());
        if (!insert_frame_slots(d, op.frame, std::move(op.cels))) return refuse(OpErrorKind::NoSuchCel);
        insert_duration(d.frames, op.frame, op.duration);
        Exchanged old = exchange_frame_edit(d, std::move(op.tags), std::move(op.settings));
        // The inverse carries no cels: removing the frame collects them again, and a removal that
        // brings cels is refused below.
        return done_structure(InsertFrame{op.frame, false, op.duration, {}, std::move(old.tags),
                                          std::move(old.settings)},
                              true, true);
    }

    if (op.frame >= frames || !op.cels.empty()) return refuse(OpErrorKind::NoSuchCel);
    auto entries = remove_frame_slots(d, op.frame);
    if (!entries) return refuse(OpErrorKind::NoSuchCel);
    std::uint32_t duration = remove_duration(d.frames, op.frame);
    Exchanged old = exchange_frame_edit(d, std::move(op.tags), std::move(op.settings));
    // The entries taken out, the duration and the old tags and settings travel in the inverse, so
    // that inserting them brings the frame back.
    return done_structure(InsertFrame{op.frame, true, duration, std::move(*entries), std::move(old.tags),
                                      std::move(old.settings)},
                          true, true);
}

// A plain move records what it may cut out of blocks of frames, and its inverse restores from that
// record.
Result apply_move_frame(Document& d, MoveFrame op) {
    std::uint64_t frames = d.frames.size();
    if (op.from >= frames || op.to >= frames) return refuse(OpErrorKind::NoSuchCel);
    if (auto ok = check_frame_edit(d, op.tags, op.settings, frames); !ok) return refuse(ok.error());

    std::vector<LayerRuns> recorded;
    bool changed = true;
    if (!op.restore) {
        if (op.from != op.to) {
            // Read before the slots move, and over the whole stretch between both frames whichever
            // way the move goes.
            recorded = blocks_across(d, std::min(op.from, op.to), std::max(op.from, op.to));
        } else {
            // With the frame staying where it is, only the tags or the settings can make this a
            // change; absent settings count as no change.
            bool same_tags = op.tags.size() == d.tags.size() && tags_eq(op.tags, d.tags, d.tags.size());
            changed = !same_tags || (op.settings && settings_list_differs(d.layers, *op.settings));
        }
        move_frame_slots(d, op.from, op.to);
    } else {
        if (auto ok = check_layer_runs(d, *op.restore); !ok) return refuse(ok.error());
        // The restoring move is tried on a copy of the cel table, so a refusal leaves the document
        // as it was.
        Document restored = table_of(d);
        if (!restore_frame_move(restored, op.from, op.to, std::move(*op.restore))) {
            return refuse(OpErrorKind::NoSuchCel);
        }
        // The inverse of a restoring move is a plain move back, which brings
        // back only what a plain move would have cut. Runs that put anything
        // else in would be lost to undo, so they are refused.
        Document moved_back = table_of(restored);
        move_frame_slots(moved_back, op.to, op.from);
        if (!same_table(moved_back, d)) return refuse(OpErrorKind::NoSuchCel);
        d.cel_slots = std::move(restored.cel_slots);
        d.cels = std::move(restored.cels);
    }
    // Durations move along with their frames, in step with the slots.
    move_list_item(d.frames, op.from, op.to);
    Exchanged old = exchange_frame_edit(d, std::move(op.tags), std::move(op.settings));
    std::optional<std::vector<LayerRuns>> restore;
    // Stays empty when nothing was recorded, which includes every restoring move, so its inverse
    // is a plain move.
    if (!recorded.empty()) restore = std::move(recorded);
    return done_structure(MoveFrame{op.to, op.from, std::move(restore), std::move(old.tags),
                                    std::move(old.settings)},
                          changed, changed);
}

Result apply_set_duration(Document& d, SetDuration op) {
    if (op.frame >= d.frames.size()) return refuse(OpErrorKind::NoSuchCel);
    std::uint32_t old = std::exchange(d.frames[op.frame], op.duration);
    // No cell changes with a duration, so nothing is redrawn even when the value differs.
    return done_structure(SetDuration{op.frame, old}, old != op.duration, false);
}

// Replaces a stretch of one layer's frames with the given runs. The old runs come back in the
// inverse at the same first frame.
Result apply_set_cel_runs(Document& d, SetCelRuns op) {
    LayerRuns& runs = op.runs;
    if (runs.layer >= d.layers.size()) return refuse(OpErrorKind::NoSuchCel);
    if (auto ok = check_cel_runs(d, runs.runs); !ok) return refuse(ok.error());
    // Without runs there would be no last frame to work out below.
    if (runs.layer >= d.slot_stride || runs.runs.empty()) return refuse(OpErrorKind::NoSuchCel);
    auto total = total_length(runs.runs);
    // Compared by subtraction, because first + total could itself wrap past the largest 64-bit
    // value.
    if (!total || *total > std::numeric_limits<std::uint64_t>::max() - runs.first) {
        return refuse(OpErrorKind::NoSuchCel);
    }
    std::uint64_t last = runs.first + *total - 1;
    if (last >= table_frame_count(d)) return refuse(OpErrorKind::NoSuchCel);
    // Whole blocks only: a run may not cut a block it starts or ends inside.
    if (block_span(d, runs.layer, runs.first, last) != std::pair{runs.first, last}) {
        return refuse(OpErrorKind::NoSuchCel);
    }
    // The old runs are noted before the write replaces them. Compaction then releases cels, and
    // take_runs uses these to build the runs for the inverse.
    std::vector<RunPair> recorded = layer_runs(d, runs.layer, runs.first, last);
    write_layer_runs(d, runs.layer, runs.first, std::move(runs.runs));
    ReleasedCels released = compact_cels(d);
    auto old = take_runs(released, recorded);
    // The table is already rewritten here, so refusing as if nothing had happened is no longer an
    // option.
    if (!old) fail();
    return done_structure(SetCelRuns{LayerRuns{std::move(*old), runs.layer, runs.first}}, true, true);
}

// ---- Layers ----

Result apply_insert_layer(Document& d, InsertLayer op) {
    std::uint64_t layers = d.layers.size();
    std::uint64_t frames = d.frames.size();
    // An operation without a layer is a removal. It must bring no runs, and the only layer cannot
    // be removed.
    if (!op.layer) {
        if (op.index >= layers || layers == 1 || !op.runs.empty()) return refuse(OpErrorKind::NoSuchCel);
        // The tree that would remain is tested before any slot or entry is taken out.
        if (!layer_tree_ok(tree_pairs_without(d.layers, op.index))) return refuse(OpErrorKind::NoSuchCel);
        auto runs = remove_layer_slots(d, op.index);
        if (!runs) return refuse(OpErrorKind::NoSuchCel);
        Layer removed = remove_layer_entry(d.layers, op.index);
        return done_structure(InsertLayer{op.index, std::move(removed), std::move(*runs)}, true, true);
    }

    if (op.index > layers) return refuse(OpErrorKind::NoSuchCel);
    auto total = total_length(op.runs);
    // The runs must cover the timeline exactly: for 12 frames, lengths of 5 and 7 fit, 5 and 6 do
    // not.
    if (!total || *total != frames) return refuse(OpErrorKind::BadCanvas);
    if (!settings_valid(op.layer->settings, frames)) return refuse(OpErrorKind::OutOfBounds);
    if (auto ok = check_cel_runs(d, op.runs); !ok) return refuse(ok.error());
    std::span<const Layer> all = d.layers;
    // The tree is judged with the new entry in its place, without copying any layer. The index was
    // tested above, so both spans stay within the list.
    auto pairs = tree_pairs_with(all.first(op.index), TreePair{op.layer->depth, is_group(op.layer->kind)},
                                 all.subspan(op.index));
    if (!layer_tree_ok(pairs)) return refuse(OpErrorKind::NoSuchCel);
    if (!insert_layer_slots(d, op.index, std::move(op.runs))) return refuse(OpErrorKind::NoSuchCel);
    insert_layer_entry(d.layers, op.index, std::move(*op.layer));
    // The inverse names no layer, which makes it a removal at the same index.
    return done_structure(InsertLayer{op.index, std::nullopt, {}}, true, true);
}

Result apply_move_layer(Document& d, MoveLayer op) {
    std::uint64_t layers = d.layers.size();
    if (op.from >= layers || op.to >= layers) return refuse(OpErrorKind::NoSuchCel);
    std::vector<TreePair> pairs = tree_pairs(d.layers);
    // The move is rehearsed on the depth pairs alone; slots and layers follow only when the
    // resulting tree holds.
    move_list_item(pairs, op.from, op.to);
    if (!layer_tree_ok(pairs)) return refuse(OpErrorKind::NoSuchCel);
    move_layer_slots(d, op.from, op.to);
    move_list_item(d.layers, op.from, op.to);
    // A move onto its own place passes through but is reported as unchanged.
    bool changed = op.from != op.to;
    return done_structure(MoveLayer{op.to, op.from}, changed, changed);
}

Result apply_set_layer_entry(Document& d, SetLayerEntry op) {
    if (op.index >= d.layers.size()) return refuse(OpErrorKind::NoSuchCel);
    // Settings that do not fit the frames would block every later frame edit.
    if (!settings_valid(op.entry.settings, d.frames.size())) return refuse(OpErrorKind::OutOfBounds);
    Layer& layer = d.layers[op.index];
    LayerKind kind = layer.kind;
    auto open_state = static_cast<std::uint8_t>(op.entry.kind);
    // A layer that is not a group keeps its kind whatever the entry says. For a group, Plain means
    // that its kind is left alone, and any other value sets it from the lowest bit.
    if (is_group(kind) && open_state != static_cast<std::uint8_t>(LayerKind::Plain)) {
        kind = static_cast<LayerKind>(open_state & 1u);
    }
    bool visible_changed = layer.visible != op.entry.visible;
    // The settings count too: an entry edit that only changes them must not
    // read as unchanged, or the history would drop a real change.
    bool settings_changed = !layer_settings_eq(layer.settings, op.entry.settings);
    bool changed = layer.name != op.entry.name || visible_changed || layer.locked != op.entry.locked ||
                   kind != layer.kind || settings_changed;

    Layer old;
    old.name = std::exchange(layer.name, std::move(op.entry.name));
    old.settings = std::exchange(layer.settings, std::move(op.entry.settings));
    old.visible = std::exchange(layer.visible, op.entry.visible);
    old.locked = std::exchange(layer.locked, op.entry.locked);
    // Has to be read before the new kind is stored below, or the inverse would carry the new state
    // instead of the old one.
    old.kind = is_group(layer.kind) ? layer.kind : LayerKind::Plain;
    // The depth is only recorded. This operation never applies the depth of an entry, so it cannot
    // alter the tree.
    old.depth = layer.depth;
    layer.kind = kind;
    // A name, a lock or the kind of a group does not call for redrawing; visibility and settings
    // do.
    return done_structure(SetLayerEntry{op.index, std::move(old)}, changed,
                          visible_changed || settings_changed);
}

Result apply_rearrange_layers(Document& d, RearrangeLayers op) {
    std::uint64_t layers = d.layers.size();
    if (op.pairs.size() != layers) return refuse(OpErrorKind::NoSuchCel);
    // The count matches and no source may repeat, so each layer is named exactly once and none can
    // be lost or doubled.
    std::vector<bool> named(layers, false);
    for (const LayerPlace& p : op.pairs) {
        if (p.source >= layers || named[p.source]) return refuse(OpErrorKind::NoSuchCel);
        named[p.source] = true;
    }
    std::vector<TreePair> pairs;
    pairs.reserve(layers);
    // Depths come from the request, while being a group stays with the layer itself.
    for (const LayerPlace& p : op.pairs) pairs.push_back({p.depth, is_group(d.layers[p.source].kind)});
    if (!layer_tree_ok(pairs)) return refuse(OpErrorKind::NoSuchCel);

    bool changed = false;
    std::vector<LayerPlace> inverse(layers);
    std::vector<std::uint64_t> order;
    order.reserve(layers);
    for (std::size_t p = 0; p < layers; ++p) {
        const LayerPlace& pair = op.pairs[p];
        if (pair.source != p || pair.depth != d.layers[p].depth) changed = true;
        // The inverse is indexed by source and holds the old depth. For sources 2, 0, 1 it becomes
        // 1, 2, 0, which puts each layer back where it was.
        inverse[pair.source] = {p, d.layers[pair.source].depth};
        order.push_back(pair.source);
    }
    // The slots must follow the same order as the layers, or each layer would show the cels of
    // another.
    permute_layer_slots(d, order);
    d.layers = arrange_layers(std::move(d.layers), op.pairs);
    return done_structure(RearrangeLayers{std::move(inverse)}, changed, changed);
}

Result apply_set_layer_settings(Document& d, SetLayerSettings op) {
    if (op.index >= d.layers.size()) return refuse(OpErrorKind::NoSuchCel);
    if (!settings_valid(op.settings, d.frames.size())) return refuse(OpErrorKind::OutOfBounds);
    LayerSettings& settings = d.layers[op.index].settings;
    // Compared before the swap; afterwards op.settings holds the old settings and goes into the
    // inverse.
    bool changed = !layer_settings_eq(settings, op.settings);
    std::swap(settings, op.settings);
    return done_structure(SetLayerSettings{op.index, std::move(op.settings)}, changed, changed);
}

Result apply_structure(Document& d, Structure s) {
    return std::visit(
        [&](auto&& sub) -> Result {
            using T = std::decay_t<decltype(sub)>;
            // Small kinds are passed as they are, while those holding lists or settings are moved
            // to spare a copy.
            if constexpr (std::is_same_v<T, InsertFrame>) return apply_insert_frame(d, std::move(sub));
            else if constexpr (std::is_same_v<T, InsertLayer>) return apply_insert_layer(d, std::move(sub));
            else if constexpr (std::is_same_v<T, MoveFrame>) return apply_move_frame(d, std::move(sub));
            else if constexpr (std::is_same_v<T, MoveLayer>) return apply_move_layer(d, sub);
            else if constexpr (std::is_same_v<T, SetDuration>) return apply_set_duration(d, sub);
            else if constexpr (std::is_same_v<T, SetLayerEntry>) return apply_set_layer_entry(d, std::move(sub));
            else if constexpr (std::is_same_v<T, RearrangeLayers>) return apply_rearrange_layers(d, std::move(sub));
            else if constexpr (std::is_same_v<T, SetLayerSettings>) return apply_set_layer_settings(d, std::move(sub));
            else return apply_set_cel_runs(d, std::move(sub));
        },
        std::move(s));
}

// ---- Cels and canvas ----

Result apply_set_cells(Document& d, SetCells op) {
    Grid* cel = cel_at_mut(d, op.layer, op.frame);
    if (!cel) return refuse(OpErrorKind::NoSuchCel);
    CellRunCheck check{d};
    // All entries are tested before any is written, so a bad last entry leaves the cel untouched.
    for (const CellEntry& entry : op.entries) {
        // Negative values are ruled out before the casts to unsigned.
        if (entry.x < 0 || entry.y < 0 || static_cast<std::uint32_t>(entry.x) >= cel->width() ||
            static_cast<std::uint32_t>(entry.y) >= cel->height()) {
            return refuse(OpErrorKind::OutOfBounds);
        }
        if (auto ok = check(entry.cell); !ok) return refuse(ok.error());
    }
    // Where the cells show is decided before any of them changes.
    const std::optional<CellOffset> offset = cel_change_damage(d, op.layer, op.frame, false);
    // Each entry now holds the cell it replaced. A position going from A to B to C leaves A, then
    // B, in the entries.
    swap_grid_cells(*cel, op.entries);  // the bounds were checked
    Damage damage = nothing_damaged();
    // With one whole-cell shift known, only the places where the cells land are redrawn; otherwise
    // the whole canvas is, unless there were no entries.
    if (offset) damage = moved_cells_damage(d.width, d.height, offset->dx, offset->dy, op.entries);
    else if (!op.entries.empty()) damage = all_damaged();
    // Written back last first, a position written twice gets its first old cell.
    std::reverse(op.entries.begin(), op.entries.end());
    // Any entry counts as a change, even one that wrote the cell already there.
    const bool changed = !op.entries.empty();
    return OpResult{SetCells{op.layer, op.frame, std::move(op.entries)}, damage, changed};
}

Result apply_replace_cel(Document& d, ReplaceCel op) {
    Grid* cel = cel_at_mut(d, op.layer, op.frame);
    if (!cel) return refuse(OpErrorKind::NoSuchCel);
    if (op.grid.width() != cel->width() || op.grid.height() != cel->height()) return refuse(OpErrorKind::BadCanvas);
    if (auto ok = check_grid_cells(d, op.grid); !ok) return refuse(ok.error());
    // Compared before the swap. A differing grid damages the whole canvas; there is no search for
    // the cells that differ.
    bool equal = grid_eq(*cel, op.grid);
    std::swap(*cel, op.grid);
    return done(ReplaceCel{op.layer, op.frame, std::move(op.grid)}, !equal, !equal);
}

// An axis runs from 1 to 2 x side - 1, so a side of 80 allows 1 to 159. The doubling is done in 64
// bits so that it cannot wrap. The side must be at least 1, which apply_resize tests beforehand.
bool mirror_fits(std::optional<std::uint32_t> axis, std::uint32_t side) {
    return !axis || (*axis >= 1 && std::uint64_t{*axis} <= 2 * std::uint64_t{side} - 1);
}

// Does no scaling or cropping itself: the operation brings a finished grid for each stored cel.
Result apply_resize(Document& d, Resize op) {
    if (op.width < 1 || op.width > max_canvas_side || op.height < 1 || op.height > max_canvas_side ||
        op.grids.size() != d.cels.size()) {
        return refuse(OpErrorKind::BadCanvas);
    }
    for (const Grid& grid : op.grids) {
        if (grid.width() != op.width || grid.height() != op.height) return refuse(OpErrorKind::BadCanvas);
    }
    // The mirror axes stay as they are, so a canvas too small for them is refused.
    if (!mirror_fits(d.mirror_x, op.width) || !mirror_fits(d.mirror_y, op.height)) {
        return refuse(OpErrorKind::BadMirror);
    }
    for (const Grid& grid : op.grids) {
        if (auto ok = check_grid_cells(d, grid); !ok) return refuse(ok.error());
    }
    bool equal = op.width == d.width && op.height == d.height && grids_eq(d.cels, op.grids, d.cels.size());
    // Grids, width and height change together, because the other operations count on every grid
    // having the canvas size.
    std::swap(d.cels, op.grids);
    std::uint32_t old_width = std::exchange(d.width, op.width);
    std::uint32_t old_height = std::exchange(d.height, op.height);
    return done(Resize{old_width, old_height, std::move(op.grids)}, !equal, !equal);
}

Result apply_set_cell_shape(Document& d, SetCellShape op) {
    std::uint8_t old = std::exchange(d.cell_shape, op.shape);
    bool changed = old != op.shape;
    return done(SetCellShape{old}, changed, changed);
}

Result apply_set_mirror(Document& d, SetMirror op) {
    if (!mirror_fits(op.mirror_x, d.width) || !mirror_fits(op.mirror_y, d.height)) {
        return refuse(OpErrorKind::BadMirror);
    }
    // Compared before the exchanges below overwrite the old axes.
    bool changed = op.mirror_x != d.mirror_x || op.mirror_y != d.mirror_y;
    SetMirror old{std::exchange(d.mirror_x, op.mirror_x), std::exchange(d.mirror_y, op.mirror_y)};
    return done(old, changed, false);
}

// ---- Palette and reference ----

Result apply_set_color(Document& d, SetColor op) {
    // The entry must exist already; new ones come only through AddColors. A real change redraws
    // everything, as no search is made for the cells using the colour.
    if (op.index >= d.palette.size()) return refuse(unknown_color(op.index));
    Rgb& entry = d.palette[op.index];
    Rgb fresh{op.red, op.green, op.blue};
    bool changed = !(entry == fresh);
    Rgb old = std::exchange(entry, fresh);
    return done(SetColor{op.index, old.red, old.green, old.blue}, changed, changed);
}

Result apply_add_colors(Document& d, AddColors op) {
    // The old length is all the inverse needs, since colours are only added at the end.
    std::uint64_t old_length = d.palette.size();
    bool changed = !op.colors.empty();
    d.palette.insert(d.palette.end(), op.colors.begin(), op.colors.end());
    return done(TruncatePalette{old_length}, changed, changed && any_enabled_effect(d));
}

Result apply_truncate_palette(Document& d, TruncatePalette op) {
    // A length equal to the size passes, cuts nothing and is reported as unchanged.
    if (op.length > d.palette.size()) return refuse(unknown_color(op.length));
    // Every cel is searched before the cut, so no cell is left naming a missing colour. A length
    // of 3 keeps colours 0 to 2, and a cell using colour 3 refuses it.
    for (const Grid& cel : d.cels) {
        for (const Cell& cell : cel.cells()) {
            if (auto g = cell.glyph(); g && g->color >= op.length) {
                return refuse(OpError{OpErrorKind::ColorInUse, g->color});
            }
            if (auto b = cell.background(); b && *b >= op.length) {
                return refuse(OpError{OpErrorKind::ColorInUse, *b});
            }
        }
    }
    auto cut = d.palette.begin() + static_cast<std::ptrdiff_t>(op.length);
    // Copied before the erase, so that the inverse can append the same colours again.
    std::vector<Rgb> removed(cut, d.palette.end());
    d.palette.erase(cut, d.palette.end());
    bool changed = !removed.empty();
    return done(AddColors{std::move(removed)}, changed, changed && any_enabled_effect(d));
}

Result apply_set_reference(Document& d, SetReference op) {
    // Only a reference that is present has a placement to test; clearing it passes.
    if (op.reference && !placement_valid(op.reference->x, op.reference->y, op.reference->shown_width,
                                         op.reference->opacity)) {
        return refuse(OpErrorKind::OutOfBounds);
    }
    bool changed;
    if (!op.reference && !d.reference) changed = false;
    else if (!op.reference || !d.reference) changed = true;
    else changed = !reference_eq(*d.reference, *op.reference);
    // One swap covers setting, replacing and clearing, and leaves the old reference, or none, for
    // the inverse.
    std::swap(d.reference, op.reference);
    return done(SetReference{std::move(op.reference)}, changed, false);
}

Result apply_place_reference(Document& d, PlaceReference op) {
    if (!d.reference) return refuse(OpErrorKind::NoReference);
    if (!placement_valid(op.x, op.y, op.shown_width, op.opacity)) return refuse(OpErrorKind::OutOfBounds);
    Reference& r = d.reference.value();
    bool changed = r.x != op.x || r.y != op.y || r.shown_width != op.shown_width ||
                   r.opacity != op.opacity || r.visible != op.visible;
    // All five old values are kept, including those that did not change, because the inverse sets
    // all five.
    PlaceReference old{std::exchange(r.x, op.x), std::exchange(r.y, op.y),
                       std::exchange(r.shown_width, op.shown_width), std::exchange(r.opacity, op.opacity),
                       std::exchange(r.visible, op.visible)};
    return done(old, changed, false);
}

// ---- Font ----

Result apply_set_glyph(Document& d, SetGlyph op) {
    if (!d.font || !has_glyph(*d.font, op.glyph)) return refuse(unknown_glyph(op.glyph));
    const Glyph* glyph = find_glyph(*d.font, op.glyph);
    std::uint64_t size = std::uint64_t{d.font->cell_width} * d.font->cell_height;
    // Every index is tested before the first pixel is written.
    for (const PixelChange& change : op.pixels) {
        if (change.index >= size) return refuse(OpErrorKind::OutOfBounds);
    }
    const Bitmap& current = *glyph->bitmap;
    bool same = std::all_of(op.pixels.begin(), op.pixels.end(), [&](const PixelChange& c) {
        // The bound is tested again because the stored bitmap's own size is what limits this read.
        return c.index < current.size() && current[c.index] == c.value;
    });
    // Nothing to write, so the inverse lists no pixels, and a damage already worked out is passed
    // along.
    if (same) return done(SetGlyph{op.glyph, {}, std::move(op.cached_damage)}, false, false);

    auto bitmap = glyph_bitmap_mut(d.font, op.glyph);
    if (!bitmap) return refuse(unknown_glyph(op.glyph));
    for (PixelChange& change : op.pixels) {
        if (change.index >= bitmap->size()) fail();
        // The old pixel value ends up in the operation, which turns its list into the inverse.
        std::swap((*bitmap)[change.index], change.value);
    }
    // Written back last first, a pixel listed twice gets its first old value.
    std::reverse(op.pixels.begin(), op.pixels.end());
    // Finding the damage searches every cel, so the result travels with the operation and its
    // inverse and is not worked out again on undo.
    std::shared_ptr<const Damage> damage =
        op.cached_damage ? std::move(op.cached_damage) : boxed_glyph_damage(d, op.glyph);
    // Copied out before the pointer is moved into the inverse in the next statement.
    Damage shown = *damage;
    return OpResult{SetGlyph{op.glyph, std::move(op.pixels), std::move(damage)}, shown, true};
}

Result apply_set_font(Document& d, SetFont op) {
    // A handle always holds a font.
    if (!op.font) fail();
    // Every glyph drawn anywhere must exist in the new font, or the swap is refused before it
    // starts.
    for (const Grid& cel : d.cels) {
        for (const Cell& cell : cel.cells()) {
            if (auto g = cell.glyph(); g && !has_glyph(*op.font, g->id)) return refuse(unknown_glyph(g->id));
        }
    }
    // Two handles sharing one font need no comparison of its contents.
    if (d.font.shares_with(op.font)) return done(SetFont{std::move(op.font)}, false, false);
    // A document without a font never counts as equal, so giving it its first one is a change.
    bool equal = d.font && font_eq(*d.font, *op.font);
    std::swap(d.font, op.font);
    return done(SetFont{std::move(op.font)}, !equal, !equal);
}

}  // namespace

// Gives the one whole-cell shift at which changed cells of a cel appear, or none when the whole
// canvas must be redrawn.
std::optional<CellOffset> cel_change_damage(const Document& d, std::uint64_t layer, std::uint64_t frame,
                                            bool skip_live_test) {
    const std::vector<Transform> chain = transform_chain(d, layer, frame, std::nullopt);

    bool animated = false;
    if (layer < d.layers.size()) {
        // Climbs from the layer through its enclosing groups and stops at the first one with keys,
        // since a moving group moves its members too.
        for (std::optional<std::size_t> member = layer; member && !animated; member = enclosing_group(d, *member)) {
            animated = has_motion_keys(d.layers[*member].settings);
        }
    }
    // Moving between frames, a cel shown by several frames shows at several places.
    bool shared = false;
    if (animated && frame < d.frames.size() && layer < d.slot_stride) {
        const std::optional<std::uint32_t> cel = slot_cel(d, layer, frame);
        // An empty slot is ruled out first; otherwise two neighbouring frames without a cel would
        // compare as equal. Only the frames directly before and after are looked at.
        shared = cel && ((frame > 0 && slot_cel(d, layer, frame - 1) == cel) ||
                         (frame + 1 < d.frames.size() && slot_cel(d, layer, frame + 1) == cel));
    }
    const bool live_passed = skip_live_test || !has_live_effect(d, layer, std::nullopt);

    CellOffset offset;
    for (const Transform& t : chain) {
        // Under scaling or turning, cells do not all land by the same shift, so no single offset
        // can describe them.
        if (!is_pure_shift(t)) return std::nullopt;
        // Shifts add up through the chain: (3, 0) and (-1, 2) give (2, 2). Sums stop at the 32-bit
        // limits.
        offset.dx = saturating_add(offset.dx, t.x);
        offset.dy = saturating_add(offset.dy, t.y);
    }
    if (shared || !live_passed) return std::nullopt;
    return offset;
}

Damage moved_cells_damage(std::uint32_t width, std::uint32_t height, std::int32_t dx, std::int32_t dy,
                          std::span<const CellEntry> entries) {
    Damage damage = Damage::None{};
    // Once the merge has turned to tiles, each further cell only adds its own tile.
    Damage::Tiles* tiles = nullptr;
    // No cell on the canvas has a tile of this number, so the first cell is never taken for a
    // repeat.
    std::uint32_t tile_x = ~std::uint32_t{0};  // the tile last added
    std::uint32_t tile_y = ~std::uint32_t{0};
    for (const CellEntry& entry : entries) {
        // Added in 64 bits, so that a large shift cannot wrap a cell back onto the canvas.
        const std::int64_t x = std::int64_t{entry.x} + dx;
        const std::int64_t y = std::int64_t{entry.y} + dy;
        // Cells shifted off the canvas show nowhere and add no damage.
        if (x < 0 || y < 0 || x >= std::int64_t{width} || y >= std::int64_t{height}) continue;
        const Damage::Rect cell{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1, 1};
        if (tiles) {
            // Neighbours in a row mostly share their tile.
            if (cell.x / damage_tile_side == tile_x && cell.y / damage_tile_side == tile_y) continue;
            tile_x = cell.x / damage_tile_side;
            tile_y = cell.y / damage_tile_side;
            add_rect_to_tiles(tiles->mask, cell);
            continue;
        }
        damage = merge_damage(damage, cell);
        // Stays null until the merge gives tiles. From then on `damage` is not assigned again, so
        // the pointer stays valid.
        tiles = std::get_if<Damage::Tiles>(&damage.value);
    }
    return damage;
}

// Effects are looked at first, because one that could place the glyph anywhere makes the search
// through the cels pointless.
Damage glyph_damage(const Document& d, GlyphId glyph) {
    for (const Layer& layer : d.layers) {
        for (const EffectInstance& e : layer.settings.effects) {
            if (!e.enabled) continue;
            // A live effect moves cells anywhere; a glyph parameter may map
            // any cell to this glyph.
            if (is_live_effect(e.kind)) return Damage::Everything{};
            for (const ParamTrack& track : e.tracks) {
                auto names = [&](const ParamValue& v) {
                    const auto* g = std::get_if<GlyphParam>(&v);
                    return g && g->glyph == glyph;
                };
                // The static value counts even when the track has keys, which at worst redraws too
                // much.
                if (names(track.static_value)) return Damage::Everything{};
                for (const ParamKey& key : track.keys) {
                    if (names(key.value)) return Damage::Everything{};
                }
            }
        }
    }
    Damage damage = Damage::None{};
    // Guards the divisions by the width below.
    if (d.width == 0) return damage;
    for (const Grid& cel : d.cels) {
        std::span<const Cell> cells = cel.cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            auto g = cells[i].glyph();
            if (!g || g->id != glyph) continue;
            // Turns the index in the cel into column and row: with a width of 80, index 165 is
            // column 5 of row 2.
            damage = merge_damage(damage, Damage::Rect{static_cast<std::uint32_t>(i % d.width),
                                                       static_cast<std::uint32_t>(i / d.width), 1, 1});
        }
    }
    return damage;
}

// Shared and read-only, so copies of an operation can hold the same result.
std::shared_ptr<const Damage> boxed_glyph_damage(const Document& d, GlyphId glyph) {
    return std::make_shared<const Damage>(glyph_damage(d, glyph));
}

// A single cell gains nothing from remembering glyphs, so no table is given.
std::expected<void, OpError> check_cell(const Document& d, const Cell& cell) { return check_cell_in(d, cell, nullptr); }

std::expected<void, OpError> check_new_frame_cels(const Document& d, std::span<const NewFrameCel> cels) {
    std::vector<const Grid*> grids;
    for (const NewFrameCel& c : cels) {
        // Only entries of kind New have their grid tested; the others are passed over.
        if (c.kind == NewFrameCelKind::New) grids.push_back(&c.grid);
    }
    return check_grids(d, grids);
}

std::expected<void, OpError> check_cel_runs(const Document& d, std::span<const CelRun> runs) {
    std::vector<const Grid*> grids;
    // Pointers into the caller's runs, so no grid is copied for the check.
    for (const CelRun& run : runs) grids.push_back(&run.grid);
    return check_grids(d, grids);
}

std::expected<void, OpError> check_layer_runs(const Document& d, std::span<const LayerRuns> runs) {
    std::vector<const Grid*> grids;
    for (const LayerRuns& entry : runs) {
        for (const CelRun& run : entry.runs) grids.push_back(&run.grid);
    }
    return check_grids(d, grids);
}

DocumentError document_error_from_op(const OpError& error) {
    switch (error.kind) {
        case OpErrorKind::UnknownGlyph: return DocumentError::unknown_glyph(error.value);
        case OpErrorKind::UnknownColor: return DocumentError::unknown_color(error.value);
        // Only the two errors above keep their id; every other kind is folded into Outdated.
        default: return DocumentErrorKind::Outdated;
    }
}

Structure clone_structure(const Structure& structure) { return structure; }

// Takes the operation by value because the handlers use it up: its contents end up in the document
// or in the inverse. A caller that still needs it must keep a copy.
std::expected<OpResult, OpError> apply_op(Document& d, Op op) {
    return std::visit(
        [&](auto&& kind) -> Result {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, Structure>) return apply_structure(d, std::move(kind));
            else if constexpr (std::is_same_v<T, ReplaceCel>) return apply_replace_cel(d, std::move(kind));
            else if constexpr (std::is_same_v<T, Resize>) return apply_resize(d, std::move(kind));
            else if constexpr (std::is_same_v<T, SetCellShape>) return apply_set_cell_shape(d, kind);
            else if constexpr (std::is_same_v<T, SetMirror>) return apply_set_mirror(d, kind);
            else if constexpr (std::is_same_v<T, SetColor>) return apply_set_color(d, kind);
            else if constexpr (std::is_same_v<T, AddColors>) return apply_add_colors(d, std::move(kind));
            else if constexpr (std::is_same_v<T, TruncatePalette>) return apply_truncate_palette(d, kind);
            else if constexpr (std::is_same_v<T, SetReference>) return apply_set_reference(d, std::move(kind));
            else if constexpr (std::is_same_v<T, PlaceReference>) return apply_place_reference(d, kind);
            else if constexpr (std::is_same_v<T, SetGlyph>) return apply_set_glyph(d, std::move(kind));
            else if constexpr (std::is_same_v<T, SetFont>) return apply_set_font(d, std::move(kind));
            else {
                // Makes an operation kind without a branch of its own a compile error instead of
                // treating it as SetCells.
                static_assert(std::is_same_v<T, SetCells>);
                return apply_set_cells(d, std::move(kind));
            }
        },
        std::move(op));
}

}  // namespace quillmere::core
