// Every Op kind against generated small documents: applying an Op and then
// its inverse gives the first document back, the inverse's inverse gives the
// second again, a refused Op changes nothing, and every accepted Op leaves a
// document that still validates with its cel table compacted.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "quillmere_core/op.hpp"
#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

// The only source of randomness, so a seed fixes a whole run within one build. The distribution's
// algorithm is left to the standard library, and another library may draw other documents from the
// same seed. Adding or removing a draw shifts everything drawn after it.
struct Gen {
    std::mt19937 rng;
    // Gives 0 to n - 1. For n = 0 it returns 0 without a draw, since n - 1 would wrap to the
    // largest value and allow any number.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); }
    // Both ends are included, and lo must not exceed hi.
    std::int32_t between(std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    }
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
};

// Glyph ids that the makers expect the font to have; 5 and 9 serve as ids that it lacks. The
// callers index with below(4), so a change in the number of entries must be made there too.
constexpr GlyphId known_glyphs[] = {0, 1, 2, 7};

// About three cells in ten come out empty, having neither glyph nor background. The lambda's bad
// colour is the palette size itself, the first index past the end.
Cell random_cell(Gen& g, std::size_t palette) {
    Cell c;
    // Now and then a colour or glyph the document lacks.
    auto colour = [&] { return static_cast<ColorId>(g.chance(3) ? palette : g.below(palette)); };
    if (g.chance(50)) {
        GlyphId id = g.chance(3) ? 5 : known_glyphs[g.below(4)];
        c.set_glyph(CellGlyph{id, colour()});
    }
    if (g.chance(40)) c.set_background(colour());
    return c;
}

// Half the cells stay blank. With clean set, anything the document lacks is replaced by glyph 1
// and colour 0, which therefore must exist. Without it, bad cells may remain, and the Op carrying
// the grid should be refused.
Grid random_grid(Gen& g, std::uint32_t w, std::uint32_t h, std::size_t palette, bool clean = true) {
    Grid grid = new_grid(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            if (!g.chance(50)) continue;
            Cell c = random_cell(g, palette);
            if (clean) {
                if (auto glyph = c.glyph(); glyph && (glyph->id == 5 || glyph->color >= palette)) {
                    c.set_glyph(CellGlyph{1, 0});
                }
                if (auto b = c.background(); b && *b >= palette) c.set_background(0);
            }
            set_grid_cell(grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), c);
        }
    }
    return grid;
}

// Makes the grids that Ops carry. One in twenty is a column too wide, and one in ten skips the
// cleaning, though such a grid may still happen to hold only good cells.
Grid op_grid(Gen& g, const Document& d) {
    std::uint32_t w = d.width, h = d.height;
    if (g.chance(5)) w += 1;  // not the canvas size
    return random_grid(g, w, h, d.palette.size(), !g.chance(10));
}

template <class V, class Make>
void random_track(Gen& g, Track<V>& track, std::uint64_t frames, Make value) {
    track.static_value = value();
    track.keys.clear();
    if (frames == 0 || !g.chance(40)) return;
    for (std::uint64_t f = 0; f < frames; ++f) {
        if (!g.chance(50)) continue;
        std::uint16_t easing = g.chance(30) ? easing_hold : easing_bezier;
        BezierControls c = g.chance(50) ? ease_in_out_controls : linear_controls;
        track.keys.push_back({f, value(), easing, c});
    }
}

// Builds settings that are meant to fit a document of the given length. The vertical range of
// pairs is only -3 to 3, so that aspect of a shift often leaves cells on these tiny canvases.
LayerSettings random_settings(Gen& g, std::uint64_t frames) {
    LayerSettings s;
    auto pair = [&] { return MotionPair{g.between(-4096, 4096), g.between(-3, 3)}; };
    random_track(g, s.position, frames, pair);
    random_track(g, s.anchor, frames, pair);
    random_track(g, s.scale, frames, [&] { return g.between(1, 1600); });
    random_track(g, s.rotation, frames, [&] { return g.between(-360, 360); });
    random_track(g, s.opacity, frames, [&] { return g.between(0, 100); });
    for (std::uint64_t n = g.below(3); n > 0; --n) {
        EffectInstance e = default_effect_params(static_cast<EffectKind>(g.below(effect_kind_count)));
        e.enabled = g.chance(70);
        auto params = effect_params(e.kind);
        // The frames > 0 test matters when the only frame is being removed: there would be no
        // valid frame to put a key on.
        for (std::size_t row = 0; row < params.size() && frames > 0; ++row) {
            if (!g.chance(40)) continue;
            // Integer and glyph parameters get a random value below; any other kind is set to its
            // default.
            ParamValue v = param_default(params[row]);
            if (params[row].kind == ParamKind::Integer) v = g.between(params[row].min, params[row].max);
            if (params[row].kind == ParamKind::Glyph) v = GlyphParam{known_glyphs[g.below(4)]};
            set_effect_param(e, row, true, g.below(frames), v);
        }
        s.effects.push_back(std::move(e));
    }
    return s;
}

// Settings that may not fit: a key at the frame count.
LayerSettings maybe_bad_settings(Gen& g, std::uint64_t frames) {
    LayerSettings s = random_settings(g, frames);
    // The last valid frame is frames - 1, so this key is one too far. All the random keys lie
    // before it, which keeps the order intact and leaves its frame as the only fault.
    if (g.chance(10)) s.rotation.keys.push_back({frames, 10, easing_bezier, linear_controls});
    return s;
}

std::vector<Tag> random_tags(Gen& g, std::uint64_t frames) {
    std::vector<Tag> tags;
    for (std::uint64_t n = g.below(3); n > 0 && frames > 0; --n) {
        std::uint64_t first = g.below(frames);
        // The last frame stays within range: with 4 frames and first = 2, below(2) adds 0 or 1,
        // giving 2 or 3.
        tags.push_back({g.chance(50) ? "run" : "Run", first, first + g.below(frames - first)});
    }
    if (g.chance(8)) tags.push_back({"late", 0, frames});  // past the frames
    return tags;
}

// No list in six cases out of ten. Otherwise there is one entry per layer, and now and then one
// too few, which the Op has to notice.
std::optional<std::vector<LayerSettings>> random_settings_list(Gen& g, const Document& d,
                                                               std::uint64_t frames) {
    if (!g.chance(40)) return std::nullopt;
    std::vector<LayerSettings> list;
    for (std::size_t i = 0; i < d.layers.size(); ++i) list.push_back(maybe_bad_settings(g, frames));
    if (g.chance(5)) list.pop_back();
    return list;
}

// Lengths adding up to total, each at least 1.
std::vector<std::uint64_t> random_split(Gen& g, std::uint64_t total) {
    std::vector<std::uint64_t> parts;
    while (total > 0) {
        // Each part takes at least 1, so the loop ends. A total of 5 may split as 3 and 2, and a
        // total of 0 gives no parts.
        std::uint64_t n = 1 + g.below(total);
        parts.push_back(n);
        total -= n;
    }
    return parts;
}

std::vector<CelRun> random_runs(Gen& g, const Document& d, std::uint64_t total) {
    std::vector<CelRun> runs;
    for (std::uint64_t n : random_split(g, total)) runs.push_back({op_grid(g, d), n});
    // Makes the lengths add up to total + 1, so the runs no longer match the frames they should
    // cover.
    if (g.chance(5) && !runs.empty()) runs.back().length += 1;
    return runs;
}

Layer random_layer(Gen& g, std::uint64_t frames, std::uint8_t depth, bool group) {
    Layer l;
    const char* names[] = {"a", "b", "Walk"};
    l.name = names[g.below(3)];
    l.settings = random_settings(g, frames);
    l.visible = g.chance(80);
    l.locked = g.chance(20);
    l.kind = group ? (g.chance(50) ? LayerKind::OpenGroup : LayerKind::ClosedGroup) : LayerKind::Plain;
    l.depth = depth;
    return l;
}

// Builds a valid document of 1 to 4 layers and frames by filling the fields directly, without any
// Op. Its parts depend on each other: layer depths on the entries above, slots on the stride, and
// tags on the frame count.
Document random_document(Gen& g) {
    std::uint32_t w = static_cast<std::uint32_t>(1 + g.below(4));
    std::uint32_t h = static_cast<std::uint32_t>(1 + g.below(3));
    Document d = *new_document(w, h, fixtures::test_font());
    // Exactly six colours replace the default palette, so indexes just past its end are easy to
    // hit.
    d.palette.clear();
    for (int i = 0; i < 6; ++i) d.palette.push_back({g.byte(), g.byte(), g.byte()});
    std::uint64_t layers = 1 + g.below(4);
    std::uint64_t frames = 1 + g.below(4);
    d.frames.clear();
    for (std::uint64_t f = 0; f < frames; ++f) d.frames.push_back(static_cast<std::uint32_t>(g.below(300)));

    // Depths from the top down, each as deep as the entry above allows.
    d.layers.assign(layers, Layer{});
    // The deepest level the next entry down may have. The top entry must be at 0. A group at depth
    // 0 allows 0 or 1 below it, and a plain layer at depth 1 allows 0 or 1 as well.
    unsigned limit = 0;
    for (std::size_t i = layers; i-- > 0;) {
        auto depth = static_cast<std::uint8_t>(g.below(std::min(limit, 8u) + 1));
        // The lowest entry is not made a group, since nothing below it could be its member.
        bool group = i > 0 && g.chance(35);
        d.layers[i] = random_layer(g, frames, depth, group);
        limit = depth + (group ? 1u : 0u);
    }

    // Slots are stored frame by frame, with one slot per layer in each. With 3 layers, frame 2 of
    // layer 1 is slot 2 * 3 + 1 = 7.
    d.slot_stride = layers;
    d.cel_slots.assign(layers * frames, 0);
    d.cels.clear();
    for (std::uint64_t l = 0; l < layers; ++l) {
        std::uint64_t f = 0;
        // Every run of frames shares one cel. The inner loop advances f as well, so the next run
        // goes on where this one stopped.
        for (std::uint64_t run : random_split(g, frames)) {
            auto id = static_cast<std::uint32_t>(d.cels.size());
            d.cels.push_back(random_grid(g, w, h, d.palette.size()));
            for (std::uint64_t i = 0; i < run; ++i, ++f) d.cel_slots[f * layers + l] = id;
        }
    }
    // The cels were added layer by layer, while the slots run frame by frame. Compacting puts the
    // table in the form that check_kind expects after each Op and that an undo must reproduce.
    compact_cels(d);
    d.tags = random_tags(g, frames);
    // random_tags sometimes adds a tag that ends at the frame count. That suits an Op that should
    // fail, but the starting document has to be valid.
    std::erase_if(d.tags, [&](const Tag& t) { return t.last >= frames; });
    // Gives 1 to 2 * w - 1, so 1 to 7 for a width of 4.
    if (g.chance(40)) d.mirror_x = static_cast<std::uint32_t>(1 + g.below(2 * w - 1));
    if (g.chance(40)) d.mirror_y = static_cast<std::uint32_t>(1 + g.below(2 * h - 1));
    if (g.chance(40)) {
        // The two byte() calls are arguments of one function call, and C++ does not fix which runs
        // first. Another compiler may therefore swap the two values.
        d.reference = *new_reference(1, 1, std::make_shared<const std::vector<std::uint8_t>>(4, g.byte()),
                                     std::make_shared<const std::vector<std::uint8_t>>(3, g.byte()));
        d.reference->opacity = static_cast<std::uint8_t>(g.below(101));
    }
    d.cell_shape = static_cast<std::uint8_t>(g.below(2));
    return d;
}

// ---- One maker per kind: mostly Ops that pass, some that must be refused ----

Op make_insert_frame(Gen& g, const Document& d) {
    std::uint64_t frames = d.frames.size();
    InsertFrame op;
    op.insert = true;
    // Reaches frames + 1, one past the last place where a frame can be inserted.
    op.frame = g.below(frames + 2);
    op.duration = static_cast<std::uint32_t>(g.below(500));
    for (std::uint64_t l = 0; l < d.layers.size(); ++l) {
        // Joining the previous or next cel is chosen only where that neighbour exists; otherwise
        // the layer gets a fresh grid. So these links do not cause a refusal by themselves, and
        // more Ops get through.
        std::uint64_t pick = g.below(3);
        if (pick == 0 && op.frame > 0) op.cels.push_back(NewFrameCel::with_previous());
        else if (pick == 1 && op.frame < frames) op.cels.push_back(NewFrameCel::with_next());
        else op.cels.push_back(NewFrameCel::fresh(op_grid(g, d)));
    }
    if (g.chance(5)) op.cels.pop_back();
    // Tags and settings describe the document after the insertion, hence frames + 1.
    op.tags = random_tags(g, frames + 1);
    op.settings = random_settings_list(g, d, frames + 1);
    return Structure{std::move(op)};
}

Op make_remove_frame(Gen& g, const Document& d) {
    std::uint64_t frames = d.frames.size();
    InsertFrame op;
    op.insert = false;
    op.frame = g.below(frames + 1);
    // A document has at least one frame, so this does not wrap. With exactly one frame it gives 0,
    // which the generators for tags and settings accept.
    op.tags = random_tags(g, frames - 1);
    op.settings = random_settings_list(g, d, frames - 1);
    // A removal takes its cels from the document, so a list that brings one along is a malformed
    // Op.
    if (g.chance(5)) op.cels.push_back(NewFrameCel::with_next());
    return Structure{std::move(op)};
}

Op make_insert_layer(Gen& g, const Document& d) {
    std::uint64_t frames = d.frames.size();
    InsertLayer op;
    op.index = g.below(d.layers.size() + 2);
    bool group = g.chance(30);
    // The depth is drawn without looking at the neighbours, so it may not fit at that index. This
    // adds refusals besides those from a bad index or bad settings.
    op.layer = random_layer(g, frames, static_cast<std::uint8_t>(g.below(3)), group);
    op.layer->settings = maybe_bad_settings(g, frames);
    op.runs = random_runs(g, d, frames);
    return Structure{std::move(op)};
}

// Leaving the layer empty is what makes this InsertLayer a removal.
Op make_remove_layer(Gen& g, const Document& d) {
    InsertLayer op;
    op.index = g.below(d.layers.size() + 1);
    return Structure{std::move(op)};
}

Op make_move_frame(Gen& g, const Document& d) {
    std::uint64_t frames = d.frames.size();
    MoveFrame op;
    op.from = g.below(frames + 1);
    op.to = g.below(frames + 1);
    // Keeping the document's own tags lets a move differ in frames alone. With from equal to to as
    // well, it can come close to changing nothing.
    op.tags = g.chance(30) ? d.tags : random_tags(g, frames);
    op.settings = random_settings_list(g, d, frames);
    if (g.chance(15)) {
        // A restore list of fresh runs over some layer's frames.
        std::vector<LayerRuns> list;
        for (std::uint64_t l = 0; l < d.layers.size(); ++l) {
            // Each entry starts at frame 0 and its runs cover all frames of that layer. Layers are
            // visited in rising order, and none is listed twice.
            if (g.chance(50)) list.push_back({random_runs(g, d, frames), l, 0});
        }
        op.restore = std::move(list);
    }
    return Structure{std::move(op)};
}

Op make_move_layer(Gen& g, const Document& d) {
    return Structure{MoveLayer{g.below(d.layers.size() + 1), g.below(d.layers.size() + 1)}};
}

Op make_set_duration(Gen& g, const Document& d) {
    std::uint64_t f = g.below(d.frames.size() + 1);
    // The index is tested before it is used, since f may be one past the end. Reusing the present
    // duration exercises the path where nothing changes.
    std::uint32_t duration = f < d.frames.size() && g.chance(30) ? d.frames[f] : static_cast<std::uint32_t>(g.below(999));
    return Structure{SetDuration{f, duration}};
}

Op make_set_layer_entry(Gen& g, const Document& d) {
    std::uint64_t index = g.below(d.layers.size() + 1);
    // Starting from the present entry gives Ops that change little or nothing; a new random layer
    // changes most fields at once.
    Layer entry = index < d.layers.size() && g.chance(40) ? d.layers[index]
                                                         : random_layer(g, d.frames.size(), 0, false);
    if (g.chance(50)) entry.settings = maybe_bad_settings(g, d.frames.size());
    entry.kind = static_cast<LayerKind>(g.below(3));
    entry.depth = g.byte();  // not used
    return Structure{SetLayerEntry{index, std::move(entry)}};
}

Op make_rearrange_layers(Gen& g, const Document& d) {
    std::vector<std::uint64_t> order(d.layers.size());
    std::iota(order.begin(), order.end(), 0);
    // 0 keeps the order, so that only depths may change, 1 shuffles it, and 2 swaps the two lowest
    // layers.
    std::uint64_t pick = g.below(3);
    if (pick == 1) std::shuffle(order.begin(), order.end(), g.rng);
    if (pick == 2 && order.size() >= 2) std::swap(order[0], order[1]);
    RearrangeLayers op;
    for (std::size_t p = 0; p < order.size(); ++p) {
        std::uint8_t depth = g.chance(70) ? d.layers[order[p]].depth : static_cast<std::uint8_t>(g.below(2));
        op.pairs.push_back({order[p], depth});
    }
    // Naming one source twice means another layer is lost, so the list is no longer a
    // rearrangement. The next line drops a pair for a similar reason.
    if (g.chance(5) && !op.pairs.empty()) op.pairs.back().source = op.pairs.front().source;
    if (g.chance(5)) op.pairs.pop_back();
    return Structure{std::move(op)};
}

Op make_set_layer_settings(Gen& g, const Document& d) {
    std::uint64_t index = g.below(d.layers.size() + 1);
    LayerSettings s = index < d.layers.size() && g.chance(20) ? d.layers[index].settings
                                                             : maybe_bad_settings(g, d.frames.size());
    return Structure{SetLayerSettings{index, std::move(s)}};
}

Op make_set_cel_runs(Gen& g, const Document& d) {
    std::uint64_t frames = d.frames.size();
    std::uint64_t layer = g.below(d.layers.size() + 1);
    std::uint64_t first = g.below(frames);
    // Both ends are inclusive, and last stays below frames. That is why the runs must add up to
    // last - first + 1.
    std::uint64_t last = first + g.below(frames - first);
    if (g.chance(80)) {
        // Widen to whole blocks, as the block edits do.
        auto span = block_span(d, layer, first, last);
        first = span.first;
        last = span.second;
    }
    std::vector<CelRun> runs = random_runs(g, d, last - first + 1);
    if (g.chance(5)) runs.clear();
    return Structure{SetCelRuns{LayerRuns{std::move(runs), layer, first}}};
}

Op make_set_cells(Gen& g, const Document& d) {
    SetCells op;
    op.layer = g.chance(5) ? d.layers.size() : g.below(d.layers.size());
    op.frame = g.chance(5) ? d.frames.size() : g.below(d.frames.size());
    // Usually a position inside the canvas. In one draw of twenty-five it is -1 or side, the
    // nearest positions outside at either end.
    auto coordinate = [&](std::uint32_t side) {
        if (g.chance(4)) return g.chance(50) ? -1 : static_cast<std::int32_t>(side);
        return static_cast<std::int32_t>(g.below(side));
    };
    for (std::uint64_t n = g.below(6); n > 0; --n) {
        // Now and then twice the same place.
        if (!op.entries.empty() && g.chance(15)) {
            // Two writes to one place show whether the inverse restores the cell from before the
            // first write and not the one in between.
            op.entries.push_back({random_cell(g, d.palette.size()), op.entries[0].x, op.entries[0].y});
            continue;
        }
        op.entries.push_back({random_cell(g, d.palette.size()), coordinate(d.width), coordinate(d.height)});
    }
    return op;
}

Op make_replace_cel(Gen& g, const Document& d) {
    return ReplaceCel{g.below(d.layers.size() + 1), g.below(d.frames.size() + 1), op_grid(g, d)};
}

Op make_resize(Gen& g, const Document& d) {
    Resize op;
    // A width of 0 and a height of 1025 are there to be refused; the ordinary sizes are as small
    // as those of random_document.
    op.width = static_cast<std::uint32_t>(g.chance(5) ? 0 : 1 + g.below(4));
    op.height = static_cast<std::uint32_t>(g.chance(5) ? 1025 : 1 + g.below(3));
    if (g.chance(20)) {
        op.width = d.width;
        op.height = d.height;
    }
    std::int32_t dx = g.between(-1, 1), dy = g.between(-1, 1);
    // The Op carries one finished grid per cel, in the order of the cel table. All use the same
    // offset, so the picture moves as a whole.
    for (const Grid& cel : d.cels) op.grids.push_back(resize_grid(cel, op.width, op.height, dx, dy));
    if (g.chance(5) && !op.grids.empty()) op.grids.pop_back();
    return op;
}

Op make_set_cell_shape(Gen& g, const Document&) { return SetCellShape{static_cast<std::uint8_t>(g.below(2))}; }

Op make_set_mirror(Gen& g, const Document& d) {
    SetMirror op;
    // Covers 0 to 2 * width, which adds both ends that random_document leaves out.
    if (g.chance(60)) op.mirror_x = static_cast<std::uint32_t>(g.below(2 * d.width + 1));
    if (g.chance(60)) op.mirror_y = static_cast<std::uint32_t>(g.below(2 * d.height + 1));
    return op;
}

Op make_set_color(Gen& g, const Document& d) {
    auto index = static_cast<ColorId>(g.below(d.palette.size() + 1));
    Rgb c = index < d.palette.size() && g.chance(30) ? d.palette[index] : Rgb{g.byte(), g.byte(), g.byte()};
    return SetColor{index, c.red, c.green, c.blue};
}

Op make_add_colors(Gen& g, const Document&) {
    AddColors op;
    for (std::uint64_t n = g.below(3); n > 0; --n) op.colors.push_back({g.byte(), g.byte(), g.byte()});
    return op;
}

// Goes up to one more than the palette size, so it covers cutting colours, cutting none, and a
// length the palette does not have.
Op make_truncate_palette(Gen& g, const Document& d) { return TruncatePalette{g.below(d.palette.size() + 2)}; }

Op make_set_glyph(Gen& g, const Document&) {
    SetGlyph op;
    // The font has no glyph 9. The pixels below may repeat an index, which again tests the order
    // in which an inverse puts old values back.
    op.glyph = g.chance(10) ? 9 : known_glyphs[g.below(4)];
    for (std::uint64_t n = g.below(4); n > 0; --n) {
        op.pixels.push_back({static_cast<std::uint32_t>(g.below(g.chance(10) ? 5 : 4)),
                             static_cast<std::uint8_t>(g.below(2))});
    }
    return op;
}

Op make_set_font(Gen& g, const Document& d) {
    std::uint64_t pick = g.below(4);
    if (pick == 0) return SetFont{d.font};
    FontHandle font = pick == 1 ? fixtures::test_font() : d.font;
    if (pick >= 2) {
        // The pointer is used without a check, so glyph 2 must be in the font. Every font made
        // here keeps glyphs 0, 1 and 2 for that reason.
        auto pixels = glyph_bitmap_mut(font, 2);
        (*pixels)[0] ^= 1;
    }
    if (pick == 3) {
        // A font that lacks glyph 7.
        FontHandle smaller = *new_font(2, 2);
        for (GlyphId id : {0u, 1u, 2u}) insert_font_glyph(smaller, id, std::nullopt, Bitmap(4, 1));
        font = smaller;
    }
    return SetFont{font};
}

Reference random_reference(Gen& g) {
    Reference r = *new_reference(1, 1, std::make_shared<const std::vector<std::uint8_t>>(4, g.byte()),
                                 std::make_shared<const std::vector<std::uint8_t>>(2, g.byte()));
    r.x = g.between(-3, 3);
    // Opacity ends at 100, so 101 is the smallest value that is too high.
    r.opacity = static_cast<std::uint8_t>(g.chance(10) ? 101 : g.below(101));
    return r;
}

Op make_set_reference(Gen& g, const Document&) {
    if (g.chance(30)) return SetReference{std::nullopt};
    return SetReference{random_reference(g)};
}

Op make_place_reference(Gen& g, const Document& d) {
    // Placing the reference where it already is gives an Op that changes nothing.
    if (d.reference && g.chance(20)) {
        const Reference& r = *d.reference;
        return PlaceReference{r.x, r.y, r.shown_width, r.opacity, r.visible};
    }
    return PlaceReference{g.between(-2, 2), g.between(-2, 2), static_cast<std::uint32_t>(g.below(3)),
                          static_cast<std::uint8_t>(g.chance(10) ? 101 : g.below(101)), g.chance(50)};
}

// Set can_refuse to false only when no Op from the maker can fail; otherwise the final count in
// the test loses its meaning.
struct KindCase {
    const char* name;
    Op (*make)(Gen&, const Document&);
    bool can_refuse;
};

const KindCase kind_cases[] = {
    {"InsertFrame (insert)", make_insert_frame, true},
    {"InsertFrame (remove)", make_remove_frame, true},
    {"InsertLayer (insert)", make_insert_layer, true},
    {"InsertLayer (remove)", make_remove_layer, true},
    {"MoveFrame", make_move_frame, true},
    {"MoveLayer", make_move_layer, true},
    {"SetDuration", make_set_duration, true},
    {"SetLayerEntry", make_set_layer_entry, true},
    {"RearrangeLayers", make_rearrange_layers, true},
    {"SetLayerSettings", make_set_layer_settings, true},
    {"SetCelRuns", make_set_cel_runs, true},
    {"SetCells", make_set_cells, true},
    {"ReplaceCel", make_replace_cel, true},
    {"Resize", make_resize, true},
    {"SetCellShape", make_set_cell_shape, false},
    {"SetMirror", make_set_mirror, true},
    {"SetColor", make_set_color, true},
    {"AddColors", make_add_colors, false},
    {"TruncatePalette", make_truncate_palette, true},
    {"SetGlyph", make_set_glyph, true},
    {"SetFont", make_set_font, true},
    {"SetReference", make_set_reference, true},
    {"PlaceReference", make_place_reference, true},
};

// The kind of an Op, with Structure split into its sub-kinds.
std::size_t kind_tag(const Op& op) {
    // Adding 100 keeps the sub-kinds apart from the plain indexes, as long as Op has fewer than
    // 100 alternatives.
    if (const auto* s = std::get_if<Structure>(&op)) return 100 + s->index();
    return op.index();
}

// Adding colours is undone by truncating the palette and the other way round. All other Ops must
// be undone by their own kind; inserting and removing a frame count as one, since both are
// InsertFrame.
bool inverse_kind_ok(const Op& op, const Op& inverse) {
    bool palette = std::holds_alternative<AddColors>(op) || std::holds_alternative<TruncatePalette>(op);
    if (!palette) return kind_tag(op) == kind_tag(inverse);
    return std::holds_alternative<AddColors>(op) ? std::holds_alternative<TruncatePalette>(inverse)
                                                 : std::holds_alternative<AddColors>(inverse);
}

struct Tally {
    int accepted = 0;
    int refused = 0;
};

// Leaves the document as the Op made it, since the redo comes last, so the next Op starts from
// there. The function returns void because the ASSERT macros need it, and they leave only this
// function.
void check_kind(Document& d, Op op, const char* name, Tally& tally) {
    SCOPED_TRACE(name);
    // The copy is taken before the Op, as it is the yardstick both for a refusal and for the undo.
    Document before = clone_document(d);
    auto result = apply_op(d, std::move(op));
    if (!result) {
        ++tally.refused;
        EXPECT_TRUE(fixtures::same_document(d, before));
        return;
    }
    ++tally.accepted;
    EXPECT_TRUE(validate_document(d));
    EXPECT_TRUE(cels_compacted(d));
    // This goes one way only: an Op that reports a change may still leave equal content, as
    // writing the same cell again does.
    if (!result->changed) {
        EXPECT_TRUE(fixtures::same_document(d, before)) << "unchanged, yet different";
        EXPECT_EQ(result->damage, Damage{Damage::None{}});
    }
    Document after = clone_document(d);

    Op inverse = std::move(result->inverse);
    auto back = apply_op(d, std::move(inverse));
    ASSERT_TRUE(back) << "inverse refused";
    EXPECT_TRUE(fixtures::same_document(d, before)) << "inverse does not restore";
    EXPECT_TRUE(validate_document(d));
    EXPECT_TRUE(cels_compacted(d));

    // The redo comes from the undo's own inverse, so that inverse is tested as well. The first Op
    // was moved away and could not be applied again.
    auto again = apply_op(d, std::move(back->inverse));
    ASSERT_TRUE(again) << "inverse of the inverse refused";
    EXPECT_TRUE(fixtures::same_document(d, after)) << "inverse of the inverse does not redo";
}

TEST(OpProperty, EveryKindUndoesAndRedoesExactly) {
    std::vector<Tally> tallies(std::size(kind_cases));
    // 150 seeds, 3 rounds and 23 table rows make 10,350 checks, enough for the rare faults of a
    // few percent to turn up.
    for (std::uint32_t seed = 0; seed < 150; ++seed) {
        Gen g{std::mt19937(seed)};
        Document d = random_document(g);
        ASSERT_TRUE(validate_document(d)) << "seed " << seed;
        // The document evolves: each kind meets what the others left.
        for (int round = 0; round < 3; ++round) {
            for (std::size_t k = 0; k < std::size(kind_cases); ++k) {
                Op op = kind_cases[k].make(g, d);
                check_kind(d, std::move(op), kind_cases[k].name, tallies[k]);
                // A failed ASSERT in check_kind does not stop this loop. Without the return, later
                // Ops would run on a document that is already wrong.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
    // A maker that never passes (or never fails) would leave its checks idle.
    for (std::size_t k = 0; k < std::size(kind_cases); ++k) {
        EXPECT_GT(tallies[k].accepted, 0) << kind_cases[k].name;
        if (kind_cases[k].can_refuse) {
            EXPECT_GT(tallies[k].refused, 0) << kind_cases[k].name;
        }
    }
}

TEST(OpProperty, InversesAreOfTheSameKind) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        // The offset of 1000 gives seeds that the test above does not use.
        Gen g{std::mt19937(1000 + seed)};
        Document d = random_document(g);
        for (const KindCase& k : kind_cases) {
            Op op = k.make(g, d);
            // apply_op consumes the Op, so a copy is kept to compare its kind. Nothing is undone
            // here, and later kinds meet the changed document.
            Op copy = op;
            auto result = apply_op(d, std::move(op));
            if (result) {
                EXPECT_TRUE(inverse_kind_ok(copy, result->inverse)) << k.name;
            }
        }
    }
}

}  // namespace
}  // namespace quillmere::core
