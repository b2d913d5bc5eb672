/*
 * Runs the reference picture's pop-up in two halves: drawing records what the controls reported in
 * a pass record, and deciding applies that record to the Session. The deciding half also runs in
 * passes that drew nothing, because an opacity drag still has to be closed then. The panel's drag
 * state and the Session's interaction are compared each time, so a drag that something else ended
 * is noticed. What the Session cannot do itself comes back as a request number, which the App side
 * turns into a file dialog, a clipboard read or the workshop.
 */
#include "quillmere_app/canvas/reference/window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

namespace {

using text::TextIdKind;

// The interaction is optional, so its presence is tested before the variant inside is looked at.
bool is_reference_drag(const core::Session& session) {
    return session.interaction && std::holds_alternative<core::ReferenceDrag>(*session.interaction);
}

// The drag's record goes onto the undo history when it holds a change.
void end_opacity_drag(core::Session& session) {
    // Checking the kind first keeps an interaction of another kind from being taken here when ours
    // has already been replaced.
    if (is_reference_drag(session)) core::take_interaction(session);
}

// The left and top edges count as inside, the right and bottom ones do not: with x from 10 to 20,
// 10 is in and 20 is out.
bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
bool inside(ImVec2 p, ui::Rect r) { return p.x >= r.min.x && p.y >= r.min.y && p.x < r.max.x && p.y < r.max.y; }

}  // namespace

// A closed window claims nothing, which leaves Escape to the other owners.
void declare_reference_window_keys(bool open, ui::Tick& frame) {
    if (open) frame.claim({ui::KeyOwner::Panel, reference_window_claim, ui::takes::escape});
}

namespace {

// Looks through the whole pass's events, so a press is found even when the release follows in the
// same pass.
bool escape_pressed(const ui::Tick& frame) {
    const auto& events = frame.input.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* key = std::get_if<ui::KeyEvent>(&events[i]);
        if (key && key->pressed && key->key == ui::Key::Escape) return true;
    }
    return false;
}

// Moves between idle, dragging and lost. The order matters: the drag begins before the first value
// is placed and ends after the last one, so both fall inside the same interaction. A change that
// arrives without the slider being held, such as a typed value, is placed without opening a drag.
void opacity_drag(ReferencePanel& panel, core::Session& session, const ReferencePanelPass& pass) {
    std::uint8_t& s = panel.opacity_drag;
    const auto& reference = session.document.reference;
    bool send = true;
    // Requiring idle means that a lost drag cannot start again under the same hold; the slider
    // must be let go first.
    if (pass.slider_held && s == opacity_idle && reference) {
        core::begin_reference_drag(session);
        s = opacity_dragging;
    } else if (s == opacity_dragging && !is_reference_drag(session)) {
        // Another edit ended our drag: nothing more until the slider is let go.
        s = opacity_lost;
        send = false;
    }
    if (send && reference && pass.slider_changed && s != opacity_lost) {
        // The opacity is the one field that changes; position, shown width and visibility are
        // passed back as they stand. A value of 130 would be placed as 100.
        core::place_reference(session, {reference->x, reference->y, reference->shown_width,
                                        std::min<std::uint8_t>(*pass.slider_changed, 100), reference->visible});
    }
    // Letting go returns the state to idle from lost as well, which arms the slider for the next
    // drag.
    if (!pass.slider_held) {
        if (s == opacity_dragging) end_opacity_drag(session);
        s = opacity_idle;
    }
}

}  // namespace

// Applies one pass to the Session and returns the request, or none. The flag behind `open` is
// cleared here but not set.
std::uint8_t run_reference_panel(ReferencePanel& panel, bool& open, core::Session& session,
                                 const ReferencePanelPass& pass) {
    std::uint8_t request = reference_request_none;
    if (!pass.ran) {
        // A drag never outlives the window.
        if (panel.opacity_drag == opacity_dragging) end_opacity_drag(session);
        panel.opacity_drag = opacity_idle;
    } else {
        // Walks upwards and overwrites, so with requests 0 and 4 both set the result is 4. Without
        // a picture, 1 and 2 together give 1, because the skipped row leaves the earlier choice in
        // place.
        for (std::uint8_t r = 0; r < pass.requested.size(); ++r) {
            if (!pass.requested[r]) continue;
            // Needs a picture; the others always apply. The later row wins.
            if (r == reference_request_convert_reference && !session.document.reference) continue;
            request = r;
        }
        opacity_drag(panel, session, pass);
        // The record was made from the state before these edits, so the picture's presence is
        // checked again before each one. Removal comes last and therefore wins over an opacity or
        // visibility change from the same pass.
        if (pass.visible_changed && session.document.reference) core::toggle_reference_visibility(session);
        if (pass.remove_clicked && session.document.reference) core::set_reference(session, std::nullopt);
        if (pass.clicked_outside || pass.escape) open = false;
    }
    // A request closes the window whether or not a click outside or Escape did so already.
    if (request != reference_request_none) open = false;
    return request;
}

std::uint8_t show_reference_panel(ReferencePanel& panel, bool& open, const ui::Tick& frame,
                                  core::Session& session) {
    // Taking the anchor out leaves it empty, so a pass in which the button was not drawn cannot
    // place the window by an old position.
    const std::optional<ReferenceAnchor> anchor = std::exchange(panel.anchor, std::nullopt);
    ReferencePanelPass pass;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    // ImGui's window calls are valid only between the start and end of its frame. When this test
    // fails, the pass keeps `ran` false and the code below still ends a running drag.
    if (anchor && open && context && context->WithinFrameScope) {
        pass.ran = true;
        const auto& reference = session.document.reference;
        // Read once for the whole window. The controls below write to the pass and not to the
        // Session, so this stays true until the decisions run at the end.
        const bool has = reference.has_value();
        const ShortcutContext keys = shortcut_context();
        ImGui::SetNextWindowPos(ImVec2(anchor->button.min.x, anchor->button.max.y));
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImGui::GetStyle().WindowPadding);
        ImGui::Begin("reference_panel", nullptr, flags);
        // Changes the display order without moving the keyboard focus.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        const ImVec2 window_min = ImGui::GetWindowPos();

        const std::string import_label = text::current_text(TextIdKind::ImportImage);
        const std::string paste_label = text::current_text(TextIdKind::PasteImage);
        if (icon_button(Icon::ImportTray, reference_panel_button_side, import_label,
                        hint_text(import_label, text::current_text(TextIdKind::PutsImageUnderDrawing), std::nullopt), false, true)
                .clicked)
            pass.requested[reference_request_import] = true;
        ImGui::SameLine();
        if (icon_button(Icon::Clipboard, reference_panel_button_side, paste_label,
                        hint_text(paste_label, text::current_text(TextIdKind::TakesClipboardImageAsReference), std::nullopt),
                        false, true)
                .clicked)
            pass.requested[reference_request_paste] = true;
        ImGui::Separator();

        // Greys out the opacity and visibility controls while there is no picture; the remove
        // button lies outside this block and is given the same flag itself.
        ImGui::BeginDisabled(!has);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text::current_text(TextIdKind::Opacity).c_str());
        ImGui::SameLine();
        int opacity = has ? reference->opacity : reference_panel_no_picture_opacity;
        // The clamp flag also holds values typed into the slider to 0 to 100.
        const bool changed = ImGui::SliderInt("##opacity", &opacity, 0, 100, "%d %%", ImGuiSliderFlags_AlwaysClamp);
        if (has && changed) pass.slider_changed = static_cast<std::uint8_t>(std::clamp(opacity, 0, 100));
        // Must directly follow the slider, since it asks about the last item. The slider is also
        // active while a value is typed into it; asking for the mouse button as well keeps that
        // from counting as a drag.
        pass.slider_held = has && ImGui::IsItemActive() && ImGui::GetIO().MouseDown[0];

        // The checkbox flips this local copy. The Session's own flag is toggled later from the
        // recorded change.
        bool visible = has ? reference->visible : true;
        if (ImGui::Checkbox(text::current_text(TextIdKind::Visible).c_str(), &visible)) pass.visible_changed = true;
        ui::hover_tooltip(action_tooltip(keys, Action::ToggleReference));
        ImGui::EndDisabled();

        const std::string remove_label = text::current_text(TextIdKind::RemoveReference);
        if (icon_button(Icon::Trash, reference_panel_button_side, remove_label,
                        hint_text(remove_label, text::current_text(TextIdKind::TakesReferenceAway), std::nullopt), false, has)
                .clicked)
            pass.remove_clicked = true;
        ImGui::Separator();

        ImGui::TextUnformatted(text::current_text(TextIdKind::Convert).c_str());
        const float height = standard_button_height();
        // Shared by the three conversion buttons; it captures the pass by reference and marks the
        // given request number in it.
        auto convert = [&](TextIdKind label, TextIdKind hint, bool enabled, std::uint8_t request) {
            const std::string word = text::current_text(label);
            if (icon_text_button(Icon::PictureToText, word, hint_text(word, text::current_text(hint), std::nullopt), enabled, height)
                    .clicked)
                pass.requested[request] = true;
        };
        convert(TextIdKind::ConvertReference, TextIdKind::TurnsReferenceIntoGlyphs, has,
                reference_request_convert_reference);
        convert(TextIdKind::ConvertImage, TextIdKind::TurnsImageFileIntoGlyphs, true, reference_request_convert_image);
        convert(TextIdKind::ConvertPastedImage, TextIdKind::TurnsClipboardImageIntoGlyphs, true,
                reference_request_convert_pasted);

        // Position and size are read while the window is current, because they are needed after it
        // has ended.
        const ImVec2 size = ImGui::GetWindowSize();
        const ImVec2 window_max(window_min.x + size.x, window_min.y + size.y);
        ImGui::End();
        ImGui::PopStyleVar();

        // A click that began and ended outside; one on the button is the button's own toggle.
        const ImGuiIO& io = ImGui::GetIO();
        // Covers the left, right and middle buttons. A press on the slider released outside the
        // window leaves it open, because the press position was inside.
        for (int b = 0; b < 3; ++b) {
            if (!io.MouseReleased[b]) continue;
            const ImVec2 from = io.MouseClickedPos[b];
            if (!inside(io.MousePos, window_min, window_max) && !inside(from, window_min, window_max) &&
                !inside(from, anchor->button))
                pass.clicked_outside = true;
        }
        pass.escape = escape_pressed(frame);
    }
    // Reached in undrawn passes too, with an empty record.
    return run_reference_panel(panel, open, session, pass);
}

// Carries out one request number. The number for none falls to the default and does nothing, so a
// caller can pass the panel's result on without testing it.
void carry_out_reference_request(App& app, std::uint8_t request) {
    switch (request) {
    case reference_request_import:
    case reference_request_convert_image: {
        FileRequest file = make_request(FileKind::OpenPicture);
        // Both requests open the same picture dialog; the destination stored in it is what tells
        // them apart later.
        file.destination =
            request == reference_request_import ? PictureDestination::Reference : PictureDestination::Workshop;
        request_file_dialog(app, std::move(file));
        return;
    }
    case reference_request_paste:
    case reference_request_convert_pasted: {
        std::optional<io::Picture> picture = app.services->clipboard_image();
        // A picture whose bytes do not match its size is no picture.
        const bool usable = picture && picture->width > 0 && picture->height > 0 && picture->pixels.size() == std::size_t{picture->width} * picture->height * 4;
        // Four bytes per pixel are expected, so a 2 by 3 picture must bring exactly 24. The
        // product is computed in size_t. An empty clipboard ends in the same message.
        if (!usable) {
            show_error(app, text::current_text(TextIdKind::ClipboardHoldsNoImage));
            return;
        }
        if (request == reference_request_paste) {
            run_command(app, command::ReferencePictureReady{std::move(*picture), false});
            return;
        }
        PictureSource source;
        // The pixels are moved, not copied, into the source that the import job receives.
        source.source = PicturePixels{picture->width, picture->height, std::move(picture->pixels)};
        spawn_picture_import_job(app, std::string(), std::move(source), PictureDestination::Workshop);
        return;
    }
    case reference_request_convert_reference:
        // No pixels are handed over here, just the kind that names the reference picture as the
        // source.
        open_workshop_with_picture(app, WorkshopSource{WorkshopSource::Kind::ReferencePicture, {}, {}, {}});
        return;
    default:
        return;
    }
}

}  // namespace quillmere::app
