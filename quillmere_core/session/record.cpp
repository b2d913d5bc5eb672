/*
 * Estimates how many bytes an edit record keeps in memory beyond what the document holds anyway.
 * edit_record_size visits each Op with a Counter, which adds up the room of lists, long names,
 * keys, grids and fonts, and asks DocumentBuffers whether a shared buffer is the document's too;
 * such a buffer counts as zero. The answer fits the document only as it is at the time of the
 * call. A buffer that two Ops of the record share is counted for both.
 */
#include "quillmere_core/session/record.hpp"

#include <string>
#include <unordered_set>

namespace quillmere::core {
namespace {

// The buffers the document itself holds, found once per record and only
// when the record carries a buffer at all.
class DocumentBuffers {
public:
    // Only a reference is kept and the sets are filled once, so the document must outlive this
    // object and stay unchanged while it is in use.
    explicit DocumentBuffers(const Document& document) : document_(document) {}

    // Goes by the address of the cells, not by their content: an equal grid in a buffer of its own
    // takes memory of its own and is counted.
    bool holds_cells(const Grid& grid) {
        if (!cels_) {
            cels_.emplace();
            for (const Grid& cel : document_.cels) cels_->insert(cel.cells().data());
        }
        return cels_->contains(grid.cells().data());
    }

    bool holds_bitmap(const SharedBitmap& bitmap) {
        if (!bitmaps_) {
            bitmaps_.emplace();
            // Without a font the set stays empty, and every bitmap then counts as the record's
            // own.
            if (document_.font) {
                for (const Glyph& glyph : document_.font->glyphs) bitmaps_->insert(glyph.bitmap.get());
            }
        }
        return bitmaps_->contains(bitmap.get());
    }

    bool holds_font(const FontHandle& font) const { return font.shares_with(document_.font); }

    bool holds_bytes(const SharedBytes& bytes) const {
        const auto& reference = document_.reference;
        return reference && (reference->pixels == bytes || reference->encoded == bytes);
    }

private:
    const Document& document_;
    std::optional<std::unordered_set<const void*>> cels_;
    std::optional<std::unordered_set<const void*>> bitmaps_;
};

template <class T>
std::uint64_t slots(const std::vector<T>& list) {
    // Capacity rather than size, because unused room takes memory too: 10 entries of 8 bytes in
    // room for 16 count as 128.
    return std::uint64_t{list.capacity()} * sizeof(T);
}

std::uint64_t text_bytes(const std::string& text) {
    // Short names live inside the string itself.
    static const std::size_t inline_capacity = std::string().capacity();
    // The extra byte is the closing zero: a capacity of 40 counts as 41.
    return text.capacity() > inline_capacity ? text.capacity() + 1 : 0;
}

// Map nodes: the entry and the links of a balanced tree.
template <class Map>
std::uint64_t map_bytes(const Map& map) {
    // With 8-byte pointers, 100 entries of 8 bytes come to 100 * (8 + 32) = 4000.
    return std::uint64_t{map.size()} * (sizeof(typename Map::value_type) + 4 * sizeof(void*));
}

// The visitor for Ops. The helpers add only what a value owns outside itself, as its own size is
// already in the slots of the list that holds it. A new kind of Op needs its own overload here,
// with each list or buffer it carries counted.
struct Counter {
    DocumentBuffers& document;

    std::uint64_t grid(const Grid& g) const {
        // The empty test comes first, so empty grids never cause the document's cels to be walked.
        if (g.cells().empty() || document.holds_cells(g)) return 0;
        return std::uint64_t{g.cells().size()} * sizeof(Cell);
    }

    template <class V>
    static std::uint64_t track(const Track<V>& t) {
        return slots(t.keys);
    }

    static std::uint64_t effect(const EffectInstance& e) {
        // Two levels: the list of tracks, then the keys of each track.
        std::uint64_t n = slots(e.tracks);
        for (const ParamTrack& t : e.tracks) n += track(t);
        return n;
    }

    static std::uint64_t settings(const LayerSettings& s) {
        std::uint64_t n = track(s.position) + track(s.anchor) + track(s.scale) + track(s.rotation) +
                          track(s.opacity) + slots(s.effects);
        for (const EffectInstance& e : s.effects) n += effect(e);
        return n;
    }

    static std::uint64_t settings_list(const std::optional<std::vector<LayerSettings>>& list) {
        if (!list) return 0;
        // For two settings this is the room of the list plus the tracks and effects of both.
        std::uint64_t n = slots(*list);
        for (const LayerSettings& s : *list) n += settings(s);
        return n;
    }

    static std::uint64_t layer(const Layer& l) { return text_bytes(l.name) + settings(l.settings); }

    static std::uint64_t tags(const std::vector<Tag>& list) {
        std::uint64_t n = slots(list);
        for (const Tag& t : list) n += text_bytes(t.name);
        return n;
    }

    std::uint64_t runs(const std::vector<CelRun>& list) const {
        std::uint64_t n = slots(list);
        for (const CelRun& r : list) n += grid(r.grid);
        return n;
    }

    std::uint64_t operator()(const InsertFrame& op) const {
        std::uint64_t n = slots(op.cels) + tags(op.tags) + settings_list(op.settings);
        for (const NewFrameCel& c : op.cels) n += grid(c.grid);
        return n;
    }
    std::uint64_t operator()(const InsertLayer& op) const {
        return (op.layer ? layer(*op.layer) : 0) + runs(op.runs);
    }
    std::uint64_t operator()(const MoveFrame& op) const {
        std::uint64_t n = tags(op.tags) + settings_list(op.settings);
        // The saved runs are there only for some moves; without them just the tags and settings
        // count.
        if (op.restore) {
            n += slots(*op.restore);
            for (const LayerRuns& r : *op.restore) n += runs(r.runs);
        }
        return n;
    }
    std::uint64_t operator()(const MoveLayer&) const { return 0; }
    std::uint64_t operator()(const SetDuration&) const { return 0; }
    std::uint64_t operator()(const SetLayerEntry& op) const { return layer(op.entry); }
    std::uint64_t operator()(const RearrangeLayers& op) const { return slots(op.pairs); }
    std::uint64_t operator()(const SetLayerSettings& op) const { return settings(op.settings); }
    std::uint64_t operator()(const SetCelRuns& op) const { return runs(op.runs.runs); }

    // Structure is itself a set of alternatives, so it is visited once more with the same counter.
    std::uint64_t operator()(const Structure& op) const { return std::visit(*this, op); }
    std::uint64_t operator()(const SetCells& op) const { return slots(op.entries); }
    std::uint64_t operator()(const ReplaceCel& op) const { return grid(op.grid); }
    std::uint64_t operator()(const SetColor&) const { return 0; }
    std::uint64_t operator()(const SetCellShape&) const { return 0; }
    std::uint64_t operator()(const SetMirror&) const { return 0; }
    std::uint64_t operator()(const PlaceReference&) const { return 0; }
    std::uint64_t operator()(const TruncatePalette&) const { return 0; }
    std::uint64_t operator()(const AddColors& op) const { return slots(op.colors); }
    std::uint64_t operator()(const SetGlyph& op) const {
        return slots(op.pixels) + (op.cached_damage ? sizeof(Damage) : 0);
    }
    std::uint64_t operator()(const Resize& op) const {
        std::uint64_t n = slots(op.grids);
        for (const Grid& g : op.grids) n += grid(g);
        return n;
    }
    std::uint64_t operator()(const SetReference& op) const {
        if (!op.reference) return 0;
        std::uint64_t n = 0;
        for (const SharedBytes& bytes : {op.reference->pixels, op.reference->encoded}) {
            // The two buffers are tested apart, so one can be the document's while the other is
            // counted.
            if (bytes && !document.holds_bytes(bytes)) n += bytes->size();
        }
        return n;
    }
    std::uint64_t operator()(const SetFont& op) const {
        // A font shared whole with the document costs nothing.
        if (!op.font || document.holds_font(op.font)) return 0;
        const Font& font = *op.font;
        std::uint64_t n = sizeof(Font) + slots(font.glyphs) + map_bytes(font.ids) + map_bytes(font.characters);
        for (const Glyph& glyph : font.glyphs) {
            // A font of its own may still share most bitmaps with the document's. After a change
            // to one glyph out of 256, the tables count in full but only that one bitmap is added.
            if (glyph.bitmap && !document.holds_bitmap(glyph.bitmap)) n += glyph.bitmap->size();
        }
        return n;
    }
};

}  // namespace

std::uint64_t edit_record_size(const EditRecord& record, const Document& document) {
    // Lives for this one record, so the sets built for one Op serve the later ones. A record of
    // colour changes alone never builds them.
    DocumentBuffers buffers(document);
    const Counter counter{buffers};
    // The list of Ops comes first; the visits then add what each Op holds outside itself.
    std::uint64_t n = slots(record.ops);
    for (const Op& op : record.ops) n += std::visit(counter, op);
    return n;
}

}  // namespace quillmere::core
