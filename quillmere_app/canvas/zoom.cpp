/*
 * Keeps the canvas zoom on a fixed ladder that doubles below 1 and climbs by ones above it. Both
 * step functions snap first, so they can start from a zoom between rungs.
 */
#include "quillmere_app/canvas/zoom.hpp"

#include <algorithm>
#include <cmath>
#include <format>

#include "quillmere_app/canvas/canvas.hpp"

namespace quillmere::app {

float snap_zoom(float zoom) {
    // std::clamp would hand a NaN back unchanged, so it is caught first.
    if (std::isnan(zoom)) return min_zoom;
    const float z = std::clamp(zoom, min_zoom, max_zoom);
    if (z >= 1.0f) return std::round(z);
    // The cuts lie midway between rungs: 0.8 gives 1, 0.7 gives 0.5.
    if (z >= 0.75f) return 1.0f;
    if (z >= 0.375f) return 0.5f;
    return min_zoom;
}

float zoom_in_step(float zoom) {
    const float a = snap_zoom(zoom);
    return a < 1.0f ? a * 2.0f : std::min(a + 1.0f, max_zoom);
}

float zoom_out_step(float zoom) {
    const float a = snap_zoom(zoom);
    return a > 1.0f ? a - 1.0f : std::max(a / 2.0f, min_zoom);
}

float set_zoom(CanvasState& view, float requested) {
    const float zoom = snap_zoom(requested);
    // Taken before view.zoom is overwritten: going from 2 to 4 doubles the pan.
    const float ratio = zoom / view.zoom;
    view.pan.x *= ratio;
    view.pan.y *= ratio;
    view.zoom = zoom;
    return zoom;
}

std::string zoom_label(float zoom) {
    if (zoom == 0.25f) return "\u00BC\u00D7";
    if (zoom == 0.5f) return "\u00BD\u00D7";
    return std::format("{}\u00D7", zoom);
}

std::vector<std::string> zoom_levels() {
    std::vector<std::string> levels{zoom_label(min_zoom)};
    for (float zoom = 0.5f;; zoom = zoom_in_step(zoom)) {
        levels.push_back(zoom_label(zoom));
        if (zoom >= max_zoom) break;
    }
    return levels;
}

}  // namespace quillmere::app
