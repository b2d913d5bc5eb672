#pragma once
// One undo or redo step: the inverse Ops of what was applied, where the
// interface goes when the step is taken back or redone, and the bytes the
// step costs the history budget.
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/region.hpp"

namespace quillmere::core {

// Where the interface is taken after undo or redo of a record.
struct NoView {
    friend bool operator==(const NoView&, const NoView&) = default;
};
struct MotionKeyView {
    MotionProperty property = MotionProperty::Position;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    friend bool operator==(const MotionKeyView&, const MotionKeyView&) = default;
};
struct EffectKeyView {
    std::uint64_t effect = 0;
    std::uint64_t param = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    friend bool operator==(const EffectKeyView&, const EffectKeyView&) = default;
};
struct CelView {
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    friend bool operator==(const CelView&, const CelView&) = default;
};
struct FrameView {
    std::uint64_t frame = 0;
    friend bool operator==(const FrameView&, const FrameView&) = default;
};
struct EffectView {
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    std::uint64_t effect = 0;
    friend bool operator==(const EffectView&, const EffectView&) = default;
};
using ViewTarget = std::variant<NoView, MotionKeyView, EffectKeyView, CelView, FrameView, EffectView>;

// The selection before a step and after it; undo restores the first, redo
// the second.
using SelectionPair = std::pair<std::optional<Region>, std::optional<Region>>;

struct EditRecord {
    std::optional<SelectionPair> selections;
    std::vector<Op> ops;  // inverses, in the order they were applied
    ViewTarget view;
    std::uint64_t state_before = 0;
    std::uint64_t size = 0;  // set when the record is pushed
};

// Heap bytes the record keeps alive, counted against the history budget.
//
// A buffer that the document holds too (a cel, the font or a glyph bitmap,
// the reference picture) costs the history nothing: dropping the record
// would not free it. Only buffers that are not the document's are counted,
// in full; the document given is the one the record was made against.
std::uint64_t edit_record_size(const EditRecord& record, const Document& document);

}  // namespace quillmere::core
