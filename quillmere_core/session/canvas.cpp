/*
 * Changes the canvas size, the cell shape and the mirror axes. A resize has two stages:
 * plan_canvas_resize checks the request, settles the session and builds the operations without
 * applying them, then apply_resize_ops carries them out as one step with the mirror taken off and
 * put back around them. The plan must be applied before the document changes again, since its
 * grids are made from the cels as they stood. Both resize functions return whether filled cells
 * were lost, not whether the canvas changed.
 */
#include "quillmere_core/session/canvas.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {

namespace {

constexpr std::int32_t max_reference_offset = 1'048'576;

// An axis runs from 1 to twice the side less 1, so 1 to 159 for a side of 80, with the side itself
// in the middle. The doubling is done in 64 bits and cannot overflow.
bool axis_fits(std::optional<std::uint32_t> axis, std::uint32_t side) {
    return !axis || (*axis >= 1 && *axis <= 2 * std::uint64_t{side} - 1);
}

std::int32_t anchor_offset(std::uint8_t anchor, std::uint32_t old_side, std::uint32_t new_side) {
    const std::int32_t growth = static_cast<std::int32_t>(new_side) - static_cast<std::int32_t>(old_side);
    if (anchor == anchor_start) return 0;
    // An odd difference is rounded down. Growing from 10 to 13 shifts the content by 1, leaving 1
    // new cell before it and 2 after; shrinking from 13 to 10 shifts it by -2, cutting 2 before
    // and 1 after.
    if (anchor == anchor_centre) return floor_div(growth, 2);
    return growth;
}

std::uint64_t filled_cells(const std::vector<Grid>& cels) {
    std::uint64_t n = 0;
    for (const Grid& cel : cels) n += cel.filled();
    return n;
}

void settle_for_resize(Session& s) {
    drop_floating_paste(s);
    commit_palette_edit(s);
    // Interactions of other kinds, such as a block drag, are left open here.
    if (s.interaction && (std::holds_alternative<ToolStroke>(*s.interaction) ||
                          std::holds_alternative<ReferenceDrag>(*s.interaction))) {
        take_interaction(s);
    }
    stop_typing(s);
    set_selection(s, std::nullopt);
}

// Shifts the reference by as many cells as the content moves, so the two stay aligned. The shift
// is cells times cell size: 3 columns of width 8 move it by 24. Gives none when there is no
// reference or its position would not change, so no needless operation is planned.
std::optional<PlaceReference> moved_reference(const Session& s, std::int32_t dx, std::int32_t dy) {
    if (!s.document.reference) return std::nullopt;
    const Reference& r = *s.document.reference;
    const Font& font = *drawing_font(s);
    std::uint32_t cell_w = font.cell_width;
    std::uint32_t cell_h = font.cell_height;
    if (s.document.cell_shape == cell_shape_square) cell_w = cell_h = std::max(cell_w, cell_h);
    auto moved = [](std::int32_t at, std::int32_t cells, std::uint32_t size) {
        const std::int32_t by = saturating_mul(cells, static_cast<std::int32_t>(size));
        // Multiplication and addition saturate first, so the clamp sees a value that has not
        // wrapped.
        return std::clamp(saturating_add(at, by), -max_reference_offset, max_reference_offset);
    };
    const std::int32_t x = moved(r.x, dx, cell_w);
    const std::int32_t y = moved(r.y, dy, cell_h);
    if (x == r.x && y == r.y) return std::nullopt;
    return PlaceReference{x, y, r.shown_width, r.opacity, r.visible};
}

// The body runs as one undo step, or into the open record while recording.
template <class Body>
void as_one_step(Session& s, Body&& body) {
    if (s.recording) {
        body();
        return;
    }
    (void)record_edit(s, std::forward<Body>(body));
}

}  // namespace

bool set_mirror_axes(Session& s, std::optional<std::uint32_t> mirror_x, std::optional<std::uint32_t> mirror_y) {
    if (mirror_x == s.document.mirror_x && mirror_y == s.document.mirror_y) return false;
    // False stands both for axes that are already set and for axes out of range. Either way the
    // function returns before the pending palette edit is committed.
    if (!axis_fits(mirror_x, s.document.width) || !axis_fits(mirror_y, s.document.height)) return false;
    commit_palette_edit(s);
    apply_edit_or_fail(s, SetMirror{mirror_x, mirror_y});
    return true;
}

std::expected<std::optional<ResizePlan>, DocumentError> plan_canvas_resize(Session& s, std::uint32_t width,
                                                                           std::uint32_t height,
                                                                           std::uint8_t anchor_x,
                                                                           std::uint8_t anchor_y) {
    if (width < 1 || width > max_canvas_side || height < 1 || height > max_canvas_side) {
        return std::unexpected(DocumentError(DocumentErrorKind::BadCanvasSize));
    }
    const Document& d = s.document;
    // An empty plan means the size is already right; nothing has been settled at this point.
    if (width == d.width && height == d.height) return std::nullopt;
    const std::uint64_t cells = canvas_cells(d.layers.size(), d.frames.size(), width, height);
    if (cells > s.cell_limit) {
        raise_notice(s, NoticeKind::TooManyCells, cells, s.cell_limit);
        return std::unexpected(DocumentError::too_many_cells(cells, s.cell_limit));
    }
    // Settling waits until the checks have passed, so a refused resize leaves the paste and
    // selection alone. It must come before the grids are built, because they are made from the
    // document as settling leaves it.
    settle_for_resize(s);

    const std::int32_t dx = anchor_offset(anchor_x, d.width, width);
    const std::int32_t dy = anchor_offset(anchor_y, d.height, height);
    const std::optional<PlaceReference> place = moved_reference(s, dx, dy);
    std::vector<Grid> grids;
    grids.reserve(d.cels.size());
    for (const Grid& cel : d.cels) grids.push_back(resize_grid(cel, width, height, dx, dy));

    ResizePlan plan;
    // Filled cells are counted over the whole cel table: 40 before and 37 after means the new
    // edges cut some off.
    plan.cells_lost = filled_cells(grids) < filled_cells(d.cels);
    plan.ops.emplace_back(Resize{width, height, std::move(grids)});
    if (place) plan.ops.emplace_back(*place);
    return plan;
}

void apply_resize_ops(Session& s, std::vector<Op> ops, std::uint32_t mirror_x, std::uint32_t mirror_y) {
    const bool had_x = s.document.mirror_x.has_value();
    const bool had_y = s.document.mirror_y.has_value();
    // An axis that fitted the old canvas may not fit the new one. With width 80 an axis of 150 is
    // in range, but at width 60 the limit is 119. So the mirror comes off before the size changes.
    if (had_x || had_y) apply_edit_or_fail(s, SetMirror{std::nullopt, std::nullopt});
    for (Op& op : ops) apply_edit_or_fail(s, std::move(op));
    if (had_x || had_y) {
        // Axes that were set return at the caller's values, not their old ones. Both callers pass
        // the new width and height, which puts the mirror in the middle of the canvas.
        apply_edit_or_fail(s, SetMirror{had_x ? std::optional{mirror_x} : std::nullopt,
                                        had_y ? std::optional{mirror_y} : std::nullopt});
    }
}

std::expected<bool, DocumentError> resize_canvas(Session& s, std::uint32_t width, std::uint32_t height,
                                                 std::uint8_t anchor_x, std::uint8_t anchor_y) {
    auto plan = plan_canvas_resize(s, width, height, anchor_x, anchor_y);
    if (!plan) return std::unexpected(plan.error());
    if (!*plan) return false;
    as_one_step(s, [&] { apply_resize_ops(s, std::move((*plan)->ops), width, height); });
    // The operations have been moved out of the plan, but its flag can still be read.
    return (*plan)->cells_lost;
}

std::expected<bool, DocumentError> resize_canvas_and_cells(Session& s, std::uint32_t width, std::uint32_t height,
                                                           std::uint8_t anchor_x, std::uint8_t anchor_y,
                                                           bool square) {
    auto plan = plan_canvas_resize(s, width, height, anchor_x, anchor_y);
    if (!plan) return std::unexpected(plan.error());
    const std::uint8_t shape = square ? cell_shape_square : cell_shape_native;
    const bool shape_changes = shape != s.document.cell_shape;
    if (!*plan && !shape_changes) return false;
    // When only the shape changes, planning returned before settling anything, so the palette edit
    // has to be committed here to stay out of this step.
    commit_palette_edit(s);
    as_one_step(s, [&] {
        if (*plan) apply_resize_ops(s, std::move((*plan)->ops), width, height);
        if (shape_changes) apply_edit_or_fail(s, SetCellShape{shape});
    });
    return *plan ? (*plan)->cells_lost : false;
}

}  // namespace quillmere::core
