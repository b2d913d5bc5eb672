/*
 * Lays out the workshop's footer: the shade area on top, then the image slider, the compare
 * button, the status lines and the Cancel and Apply buttons. workshop_footer first gets its texts
 * from footer_texts, each with a reserve text that fixes its line's height, and gives the shade
 * area what the fixed rows leave over. Moving the slider or holding compare changes the Workshop
 * directly, while shade edits and Cancel or Apply go back to the caller through the optional
 * parameters.
 */
#include "quillmere_app/workshop/footer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/workshop/job.hpp"
#include "quillmere_app/workshop/shade_panel.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::ConvertText;
using text::ConvertTextKind;

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

// A finished job can still sit in running_job, so its presence alone doesn't mean that work goes
// on.
bool running(const Workshop& w) { return w.running_job && !std::holds_alternative<FinishedJob>(w.running_job->runner); }

float button_row_height() {
    return std::max(standard_button_height(), ImGui::GetFrameHeight());
}

void apply_cancel_buttons(std::optional<FooterAction>& action, bool apply_enabled, const ui::Tick& frame) {
    const text::Language language = text::current_language();
    const std::string cancel(text::cancel_label(language));
    const std::string apply(text::apply_label(language));
    const std::string escape = key_label(KeyCode::Escape);
    const std::string enter = key_label(KeyCode::Enter);
    const bool enter_pressed = apply_enabled && enter_pressed_outside_text(frame);
    if (icon_button(Icon::Cross, 32.0f, cancel, hint_text(cancel, text::current_text(ConvertTextKind::HintCancel), escape), false,
                    true)
            .clicked)
        action = FooterAction::Cancel;
    ImGui::SameLine();
    const ButtonResponse pressed = icon_button(
        Icon::Check, 32.0f, apply, hint_text(apply, text::current_text(ConvertTextKind::HintApply), enter), false, apply_enabled);
    // Comes after Cancel, so Apply wins if both are asked for in one frame. Enter counts only
    // while Apply is enabled.
    if (pressed.clicked || enter_pressed) action = FooterAction::Apply;
}

// The slider over the whole numbers 1 to count; true when moved.
bool image_slider(float width, std::uint64_t& value, std::uint64_t count, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(width);
    // SliderInt works on int, so both numbers are capped to its range first.
    int v = static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
    const int top = static_cast<int>(std::min<std::uint64_t>(count, std::numeric_limits<int>::max()));
    const bool changed = ImGui::SliderInt("##workshop-image", &v, 1, top, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    // Written back only on a change, so a value too large for int isn't cut down just by being
    // shown. The count must be at least 1, or the clamp's bounds would cross.
    if (changed) value = static_cast<std::uint64_t>(std::clamp(v, 1, top));
    return changed;
}

}  // namespace

std::string result_line_text(std::string_view layer_name, std::uint64_t count) {
    return text::current_text(ConvertText::result_summary(std::string(layer_name), count));
}

// Fills in the lines that have something to say and leaves the others empty. The reserves use
// large numbers, so that the height set aside doesn't depend on the current ones.
FooterTexts footer_texts(const Workshop& w, bool pending) {
    FooterTexts t;
    t.result_reserve = result_line_text(w.layer_name, 65535);
    if (w.preview) {
        const bool several_image = w.frames.size() >= 2 && w.request.settings.colour_source == convert::ColourSource::Image;
        if (!several_image) {
            // With several images and colours taken from the image, the preview's own count isn't
            // used. The prepared count is shown only if it was made for exactly the current
            // request; after a settings change the line stays empty until they match again.
            t.result = result_line_text(w.layer_name, w.preview->colours_added);
        } else if (w.prepared && w.prepared->count && convert_request_eq(w.prepared->request, w.request)) {
            t.result = result_line_text(w.layer_name, *w.prepared->count);
        }
    }
    t.progress_reserve = text::current_text(ConvertText::converting_progress(u32_max, u32_max));
    // Preparing jobs show no progress, and a failure hides it.
    if (!w.failed && running(w) && !std::holds_alternative<PrepareRequest>(w.running_job->request)) {
        const auto [steps, bound] = job_progress(w.running_job->runner);
        t.progress = text::current_text(ConvertText::converting_progress(steps, bound));
    }
    t.shade_reserve = text::current_text(ConvertText::cells_share_shade(u32_max));
    if (w.selected_shade) t.shade = text::current_text(ConvertText::cells_share_shade(w.shade_cell_count));
    t.apply_enabled = !w.failed && !pending;
    return t;
}

// The floor of 1 keeps wrapping on: ImGui takes a wrap width of zero or less as no wrapping.
float reserved_height(const std::string& reserve, float width) {
    return ImGui::CalcTextSize(reserve.c_str(), nullptr, false, std::max(width, 1.0f)).y;
}

// Takes up the reserve's space with a Dummy, draws the text over it and puts the cursor back
// below. The rows underneath therefore stay put whether the text is there, short or missing.
void reserved_label(const std::optional<std::string>& text, const std::string& reserve) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = reserved_height(reserve, width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    if (!text || text->empty()) return;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(at);
    // The wrap position is relative to the window, not the screen, so it is read after the cursor
    // has gone back to the label's start.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text->c_str());
    ImGui::PopTextWrapPos();
    ImGui::SetCursorScreenPos(after);
}

void workshop_footer(ui::Tick& frame, ImVec2 size, Workshop& w, bool pending, std::optional<FooterAction>& action,
                     std::optional<WorkshopEdit>& edit, App& app) {
    const FooterTexts texts = footer_texts(w, pending);
    const float width = std::max(size.x, 1.0f);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const std::string hint = text::current_text(ConvertTextKind::ClickCellToReplace);
    // At least 1 even without frames, which keeps the slider's range valid.
    const std::uint64_t count = std::max<std::uint64_t>(w.frames.size(), 1);
    // shown_frame counts from 0, the label and slider from 1.
    std::uint64_t value = w.shown_frame + 1;
    const std::string image_label = text::current_text(ConvertText::image_of(value, count));
    const float compare_height = std::max(standard_button_height(), 22.0f);
    const float image_label_height = reserved_height(text::current_text(ConvertText::image_of(1000, 1000)), width);

    // Laid out from the bottom up: what lies below the shade area takes its height first.
    const float below = spacing + image_label_height + spacing + ImGui::GetFrameHeight() + spacing + compare_height +
                        spacing + reserved_height(hint, width) + spacing + reserved_height(texts.shade_reserve, width) +
                        spacing + reserved_height(texts.progress_reserve, width) + spacing +
                        reserved_height(texts.result_reserve, width) + spacing + button_row_height();
    // The rows summed above must match those drawn below, or the buttons drift from the bottom
    // edge. With a height of 600, 350 below and a spacing of 10, the shade area gets 240. The
    // floor of 1 matters because ImGui reads a child height of zero as all the space left.
    const float shade_height = std::max(size.y - below - spacing, 1.0f);

    if (ImGui::BeginChild("workshop-shade-host", ImVec2(width, shade_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        // Assigned only when an edit was made, so one already waiting in edit isn't erased.
        if (auto made = shade_area(pending, w, app)) edit = std::move(made);
    }
    // EndChild is due even when BeginChild returns false.
    ImGui::EndChild();
    ImGui::Separator();

    reserved_label(image_label, text::current_text(ConvertText::image_of(1000, 1000)));
    if (image_slider(width, value, count, count >= 2 && !pending)) {
        const std::uint64_t index = value - 1;
        // A new preview is requested only when another image is really chosen.
        if (index != w.shown_frame) {
            w.shown_frame = index;
            request_preview(w);
        }
    }
    const std::string compare = text::current_text(ConvertTextKind::HoldToCompare);
    const ButtonResponse held =
        icon_text_button(Icon::HalfFilled, compare, hint_text(compare, text::current_text(ConvertTextKind::HintCompare), std::nullopt),
                         w.placement.has_value() && !w.frames.empty(), compare_height);
    // Acts only when the button goes down or up, so a steady hold asks for no repaints here.
    if (held.pressed != w.compare_held) {
        w.compare_held = held.pressed;
        frame.repaint_after(0);
    }
    reserved_label(hint, hint);
    reserved_label(texts.shade, texts.shade_reserve);
    reserved_label(texts.progress, texts.progress_reserve);
    reserved_label(texts.result, texts.result_reserve);
    std::optional<FooterAction> asked;
    apply_cancel_buttons(asked, texts.apply_enabled, frame);
    // Leaves the caller's action as it was unless a button or Enter asked for something.
    if (asked) action = asked;
}

}  // namespace quillmere::app
