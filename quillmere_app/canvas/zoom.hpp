#pragma once
// The canvas zoom ladder: 0.25, 0.5, then every whole number to 32. Every
// zoom the canvas takes (wheel, keys, the zoom menu) is snapped onto it here.
#include <string>
#include <vector>

namespace quillmere::app {

struct CanvasState;

inline constexpr float max_zoom = 32.0f;
inline constexpr float min_zoom = 0.25f;

// The nearest step of the ladder at or below the zoom (NaN gives the smallest).
float snap_zoom(float zoom);
float zoom_in_step(float zoom);
float zoom_out_step(float zoom);
// The snapped zoom becomes the view's; the pan scales with it. The zoom taken.
float set_zoom(CanvasState& view, float requested);

// "¼×", "½×", "2×"…
std::string zoom_label(float zoom);
// The label of every step of the ladder, smallest first.
std::vector<std::string> zoom_levels();

}  // namespace quillmere::app
