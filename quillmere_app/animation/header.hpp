#pragma once
// The header band of the timeline sheet: frame numbers, the durations where
// they change, frame picking (click, Shift + click for a run, Ctrl + click
// for frames apart), the start of a frame drag and the frame menu.
#include <cstdint>
#include <string>
#include <vector>

#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

// 1000 / max(duration, 1).
double frame_rate(std::uint32_t duration);
// The rate with 2 - floor(log10 r) decimals (at least 0), trailing zeros and
// then a trailing point removed; the same digits in both languages.
std::string frame_rate_text(double rate);
// The tooltip's duration: "{} ms", or the rate with " fps" (" i/s"), or
// "< 0.01 fps" below 0.01.
std::string duration_text(std::uint32_t duration, bool fps);
// The band's label under the number: the bare milliseconds or the bare rate.
std::string duration_label(std::uint32_t duration, bool fps);
// Frame k shows its duration: the first frame, and where it differs from the one before.
bool shows_duration(const std::vector<std::uint32_t>& durations, std::uint64_t k);

// A primary click on frame k's number with this frame's modifiers.
void header_click(core::Session& session, TimelineState& state, std::uint64_t k, bool shift, bool ctrl);
// A drag start or a secondary click on frame k's number with the frames
// picked as the header began; for a drag, the frames it carries.
std::vector<std::uint64_t> header_press(core::Session& session, TimelineState& state, std::uint64_t k,
                                        const std::vector<std::uint64_t>& picked);

void frame_header(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout);

}  // namespace quillmere::app
