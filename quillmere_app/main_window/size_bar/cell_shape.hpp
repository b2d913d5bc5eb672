#pragma once
// The size bar's last item: the cell-shape button and its pop-up, in which
// the user chooses square or native cells and applies the choice as one
// undoable edit. While it is open the canvas shows the proposed shape and
// takes no pointer input.
#include <cstdint>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/main_window/size_bar/size_bar.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

inline constexpr float cell_shape_button_side = 28.0f;

// The check box can be turned on only for a font whose cells are not
// square; a drawing with square cells can always turn it off.
bool square_choice_enabled(std::uint32_t cell_width, std::uint32_t cell_height, bool square_now);

// The line under the check box.
text::TextId cell_size_text(std::uint32_t cell_width, std::uint32_t cell_height, bool square);

// A click on the button: flips the pop-up; opening takes the drawing's
// choice. True when it opened.
bool toggle_cell_shape_popup(SizeBarState& state, const core::Session& session);

// Apply: the drawing's size kept, the pending choice set, as one edit; the
// crop notice on success and a fit when the choice changed. The pop-up
// closes whether it worked or not.
void apply_cell_shape(SizeBarState& state, core::Session& session, CanvasState& view);

// Whether Enter applies in this pass.
bool cell_shape_enter_applies(bool opened_this_pass, bool check_box_focused, bool enter_pressed);

// The pop-up's contents; true when Apply was asked for.
bool cell_shape_popup(ui::Tick& frame, bool& pending_square, bool enabled, std::uint32_t cell_width,
                      std::uint32_t cell_height, bool opened_this_pass);

// The button, its pop-up and the Apply step, in the current ImGui window.
void cell_shape_button(ui::Tick& frame, core::Session& session, SizeBarState& state, CanvasState& view);

}  // namespace quillmere::app
