#pragma once
// The outline of the selection, the floating paste or the rectangle being
// dragged: a blue band one point wide hugging the cells from outside, with
// light dashes moving along it. A masked region is outlined along its true
// boundary, built once per revision into segments on the grid lines and
// painted only where it shows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {

inline constexpr ui::Rgba outline_band_colour = ACCENT;
inline constexpr ui::Rgba outline_dash_colour = TEXT;
// Beyond this many segments in view only the bounding rectangle is outlined.
inline constexpr std::size_t max_outline_segments = 10'000;
// How soon the moving dashes ask to be painted again, in seconds.
inline constexpr double outline_repaint_seconds = 0.06;
// The style's animation time; ImGui's style has no such slot.
inline constexpr float outline_animation_time = 1.0f / 12.0f;

// One straight piece of a masked region's outline, in the region's own cells.
struct OutlineSegment {
    std::int32_t line = 0;  // a row boundary (horizontal) or a column boundary
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // exclusive
    std::uint8_t start_corner = 0;  // horizontal only: reach one point past the start
    std::uint8_t end_corner = 0;
    std::uint8_t horizontal = 0;
    std::uint8_t outside_before = 0;  // the outside lies above (left of) the line
    friend bool operator==(const OutlineSegment&, const OutlineSegment&) = default;
};

// One segment's line and span, the key the line search walks.
struct OutlineRun {
    std::uint32_t line = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
// Where each line from first_line to last_line starts in runs sorted by line.
std::vector<std::size_t> outline_line_starts(std::span<const OutlineRun> runs, std::uint32_t first_line,
                                             std::uint32_t last_line);
// The runs of line k (counted from the first line of line_starts) that reach into [x0, x1).
std::span<const OutlineRun> outline_run_at(std::span<const OutlineRun> runs, std::span<const std::size_t> line_starts,
                                           std::size_t k, std::uint32_t x0, std::uint32_t x1);

// Segments of one orientation sorted by line, with the runs the line search
// walks (parallel to the segments) and the line start offsets.
struct OutlineSegments {
    std::vector<OutlineSegment> segments;
    std::vector<OutlineRun> runs;
    std::vector<std::size_t> line_starts;
};

struct OutlineCache {
    OutlineSegments horizontal;
    OutlineSegments vertical;
    std::uint64_t revision = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    core::RegionMask mask;
};

// The segments of a region's outline, split where the inside changes side.
struct BuiltOutline {
    std::vector<OutlineSegment> horizontal;
    std::vector<OutlineSegment> vertical;
};
BuiltOutline outline_segments(const core::Region& region);

// The toolkit's clock for the dashes; repaint_asked is set when they move.
struct DashClock {
    double seconds = 0;
    float animation_time = outline_animation_time;
    bool repaint_asked = false;
};

// The dash phase in points, 0 to 8.
float outline_dash_phase(DashClock& clock);

// One dash mesh: each quad spans a band's thickness.
using DashMesh = std::vector<ui::Quad>;
void push_band_dashes(DashMesh& mesh, ui::Rect band, float phase);
void add_dash_mesh(ui::Painter& painter, const DashMesh& mesh);

// A rectangle's outline, not snapped to pixels.
void paint_rect_outline(ui::Painter& painter, ui::Rect rect, DashClock& clock);

// The canvas overlay's step: the region selection_bounds gives, outlined.
void paint_selection_outline(ui::Painter& painter, ui::Rect document, const core::Session& session,
                             std::optional<OutlineCache>& cache, float pixels_per_point, DashClock& clock);

}  // namespace quillmere::app
