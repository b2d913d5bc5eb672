#pragma once
// The timeline panel: the transport strip while the frames show, then the
// "timeline-cels" scroll area holding the sheet. Around the sheet it does the
// once-a-frame bookkeeping: the reveal request of an undone key edit, stale
// unfolded layers and renames, the content size, the scroll to the current
// frame and to the revealed row, and the end of block and key drags.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

enum class TextStyle : std::uint8_t { Body, Small };

// The width of the text laid out on one line in the style.
float measure_text(std::string_view text, TextStyle style);

// The effect's and the parameter's labels of an effect-parameter row, in
// the current language; none for any other row or indices out of range.
std::optional<std::pair<std::string, std::string>> effect_key_label(std::span<const core::Layer> layers,
                                                                    std::uint64_t layer, const TimelineRow& row);

// The bookkeeping before the sheet: takes the reveal request (unfolding its
// layer), drops stale unfolded layers and a stale rename. The request taken.
core::KeyTarget prepare_timeline(core::Session& session, TimelineState& state);

// Scroll targets for this frame.
std::optional<float> horizontal_reveal(std::optional<std::uint64_t> shown_frame, std::uint64_t current,
                                       float column_width, float scroll_x, float viewport_width);
std::optional<float> vertical_reveal(const core::KeyTarget& request, const std::vector<TimelineRow>& rows,
                                     float scroll_y, float viewport_height);

// Ends a block or key drag whose payload is gone or whose button was
// released, closing its interaction's record as one undo step.
void end_released_drags(core::Session& session, TimelineState& state, bool payload_block, bool payload_key,
                        bool released);

// The body of the bottom panel, in the current ImGui window.
void show_timeline(ui::Tick& frame, core::Session& session, TimelineState& state);

}  // namespace quillmere::app
