#pragma once
// The reference picture window: a small pop-up under the top bar's
// "Reference image" button to bring a picture in from a file or the
// clipboard, set its opacity and visibility, remove it, and hand a picture
// to the conversion workshop. It changes the drawing only through the
// Session; files, the clipboard and the workshop go back to the App as a
// request. An opacity drag is one undo step.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_app/main_window/top_bar.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct App;

// What the window asks the App to do, lower rows winning within a pass.
inline constexpr std::uint8_t reference_request_none = 255;
inline constexpr std::uint8_t reference_request_import = 0;
inline constexpr std::uint8_t reference_request_paste = 1;
inline constexpr std::uint8_t reference_request_convert_reference = 2;
inline constexpr std::uint8_t reference_request_convert_image = 3;
inline constexpr std::uint8_t reference_request_convert_pasted = 4;

inline constexpr std::uint8_t opacity_idle = 0;
inline constexpr std::uint8_t opacity_dragging = 1;  // the Session's reference drag is ours
inline constexpr std::uint8_t opacity_lost = 2;      // the Session ended it while the slider is held

inline constexpr float reference_panel_button_side = 32.0f;
inline constexpr int reference_panel_no_picture_opacity = 50;

// The open flag is the App's view flag, which the top bar's button and the
// reference-panel Action toggle.
struct ReferencePanel {
    // Written by the top bar in each pass that drew its button; taken every pass.
    std::optional<ReferenceAnchor> anchor;
    std::uint8_t opacity_drag = opacity_idle;
};

// What the controls reported in one pass; `ran` is false when the window
// was not drawn.
struct ReferencePanelPass {
    bool ran = false;
    std::array<bool, 5> requested{};  // by request number
    bool slider_held = false;
    std::optional<std::uint8_t> slider_changed;  // the slider's new value
    bool visible_changed = false;
    bool remove_clicked = false;
    bool clicked_outside = false;
    bool escape = false;
};

// The window's decisions after its controls ran (or did not): the edits, the
// opacity drag, closing, and the request.
std::uint8_t run_reference_panel(ReferencePanel& panel, bool& open, core::Session& session,
                                 const ReferencePanelPass& pass);

// Draws the window under its button (only in passes that drew the button)
// and runs it.
std::uint8_t show_reference_panel(ReferencePanel& panel, bool& open, const ui::Tick& frame,
                                  core::Session& session);

inline constexpr std::string_view reference_window_claim = "reference window";
// While open the window takes Escape, which closes it.
void declare_reference_window_keys(bool open, ui::Tick& frame);

// The App's side: file dialogs, the clipboard's image, the workshop.
void carry_out_reference_request(App& app, std::uint8_t request);

}  // namespace quillmere::app
