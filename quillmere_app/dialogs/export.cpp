/*
 * Fills the export dialog, draws it each frame and turns a click on Export into a `DialogCommand`.
 * A background job makes the thumbnail and plain text from a copy of the document. While
 * `dialog.previews` is set, that work is pending, and both the PNG and text tabs read it as "not
 * ready yet". Each frame collects the job's result first, then draws the tabs and the selected
 * one, whose verdict enables the Export button. Nothing is written to disk here: the chosen
 * command carries the scale or the finished bytes to the application.
 */
#include "quillmere_app/dialogs/export.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_io/export_text.hpp"
#include "quillmere_render/thumbnail.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

// Fixed height of the tab's child area, so the button row below stays put when the tab changes.
constexpr float tab_area_min_height = 414;
constexpr float preview_width = 320;
constexpr float preview_height = 200;
constexpr float preview_gap = 4;
// Bounds both the remembered scale, when the dialog is made, and the number field.
constexpr std::uint32_t max_scale = 64;
constexpr ui::TextureOptions png_preview_options{0, 0, 0, 2};  // nearest, clamped, no mipmaps

// Any byte other than 1 or 2 falls back to PNG, so an unknown remembered choice still opens a
// valid tab.
ExportFormat format_of(std::uint8_t byte) {
    if (byte == 1) return ExportFormat::Gif;
    if (byte == 2) return ExportFormat::Txt;
    return ExportFormat::Png;
}

struct TabRow {
    ExportFormat format;
    DialogTextKind label;
    DialogTextKind description;
};
constexpr TabRow tabs[] = {
    {ExportFormat::Png, DialogTextKind::Png, DialogTextKind::HintPng},
    {ExportFormat::Gif, DialogTextKind::Gif, DialogTextKind::HintGif},
    {ExportFormat::Txt, DialogTextKind::Txt, DialogTextKind::HintText},
};

void tab_row(ExportDialog& dialog) {
    bool first = true;
    for (const TabRow& tab : tabs) {
        if (!first) ImGui::SameLine();
        first = false;
        const std::string label = text::current_text(tab.label);
        const bool selected = dialog.format == tab.format;
        // The width is given as the label's own, since a width of 0 would stretch the first tab
        // over the whole row.
        const bool clicked = ImGui::Selectable(label.c_str(), selected, 0, ImVec2(ImGui::CalcTextSize(label.c_str()).x, 0));
        ui::hover_tooltip(hint_text(label, text::current_text(tab.description), std::nullopt));
        if (clicked && !selected) select_export_tab(dialog, tab.format);
    }
}

ImTextureID im_texture(ui::TextureId id) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id.value)); }

// Makes the checkerboard on first use and keeps it in the dialog, which owns it from then on.
// Gives none without a texture store, and callers then draw without a backdrop.
std::optional<ui::TextureId> checkerboard_of(ExportDialog& dialog) {
    if (!dialog.textures) return std::nullopt;
    if (!dialog.checkerboard) {
        std::optional<ui::TextureId> kept;
        const ui::TextureId id = checkerboard_texture(kept, *dialog.textures);
        dialog.checkerboard = OwnedTexture(dialog.textures, id);
    }
    return dialog.checkerboard.id();
}

// Turns the thumbnail into a texture once: the pixels are moved out and the optional is cleared,
// so later frames return at the first line. Without a texture store the thumbnail stays where it
// is for a later frame.
void upload_thumbnail(ExportDialog& dialog) {
    if (!dialog.thumbnail || !dialog.textures) return;
    render::Picture picture = std::move(*dialog.thumbnail);
    dialog.thumbnail.reset();
    dialog.png_texture.reset();
    dialog.png_texture = OwnedTexture(dialog.textures, dialog.textures->create(picture.width, picture.height,
                                                                                picture.pixels, png_preview_options,
                                                                                "png-preview"));
    dialog.png_size = {picture.width, picture.height};
}

// Draws the PNG tab and returns whether the picture may be exported. A missing preview does not
// block the export; only the pixel limit does. The scale row comes first, so the preview and the
// limit already use a scale edited in this frame.
bool png_tab(ExportDialog& dialog) {
    export_scale_rows(dialog.scale, dialog.width_px, dialog.height_px);
    upload_thumbnail(dialog);
    if (!dialog.png_texture && dialog.previews) {
        // The thumbnail is on its way: its place is kept, so that nothing below moves when it comes.
        ImGui::Dummy(ImVec2(preview_width, preview_height));
        ImGui::Dummy(ImVec2(0, preview_gap));
    } else if (!dialog.png_texture) {
        dialog_label(text::current_text(DialogTextKind::PreviewUnavailable), true);
    } else {
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("png-preview", ImVec2(preview_width, preview_height));  // hover only
        ui::hover_tooltip(text::current_text(DialogTextKind::PngPreview));
        const float s = png_preview_zoom(dialog.png_size.width, dialog.png_size.height, dialog.scale);
        const ImVec2 max(corner.x + std::floor(dialog.png_size.width * s),
                         corner.y + std::floor(dialog.png_size.height * s));
        // A zoom of 0, or a side rounded down to nothing, leaves an empty rectangle, and nothing
        // is drawn.
        if (max.x > corner.x && max.y > corner.y) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            if (auto checker = checkerboard_of(dialog))
                list->AddImage(im_texture(*checker), corner, max, ImVec2(corner.x / 16, corner.y / 16),
                               ImVec2(max.x / 16, max.y / 16));
            list->AddImage(im_texture(dialog.png_texture.id()), corner, max, ImVec2(0, 0), ImVec2(1, 1));
        }
        ImGui::Dummy(ImVec2(0, preview_gap));
    }
    if (!png_within_limit(dialog.width_px, dialog.height_px, dialog.scale)) {
        dialog_label(text::current_text(DialogTextKind::ImageTooLarge), true);
        return false;
    }
    return true;
}

}  // namespace

// Needs only the document and the frame number, so the same function serves the job and the
// fallback on the calling thread. The thumbnail may stay empty, while the text state is always
// set.
ExportPreviews make_export_previews(const core::Document& document, std::uint64_t frame) {
    ExportPreviews made;
    if (auto thumbnail = render::render_thumbnail(document, frame, thumbnail_max_width, thumbnail_max_height))
        made.thumbnail = std::move(*thumbnail);
    made.text = text_export_state(io::export_plain_text(document, frame));
    return made;
}

namespace {

struct PreviewJob {
    std::shared_ptr<const core::Document> document;
    std::uint64_t frame = 0;
    bool done = false;
};

void keep_previews(ExportDialog& dialog, ExportPreviews made) {
    dialog.thumbnail = std::move(made.thumbnail);
    dialog.text = std::move(made.text);
}

}  // namespace

// Copies the document once and shares the copy between the GIF state and the preview job, so later
// edits to the drawing cannot reach either. The document's font must be set, as it is dereferenced
// for the cell size.
ExportDialog new_export_dialog(const core::Document& document, std::uint64_t frame, const ExportChoices& choices,
                               bool file_export, std::shared_ptr<core::WorkerPool> pool) {
    ExportDialog dialog;
    auto shared = std::make_shared<const core::Document>(document);
    dialog.gif = new_gif_export_state(shared, choices.loop, std::move(pool));
    auto step = [](PreviewJob& job) -> StepResult<ExportPreviews> {
        job.done = true;
        return make_export_previews(*job.document, job.frame);
    };
    auto count = [](const PreviewJob& job) { return Progress{job.done ? 1u : 0u, 1}; };
    auto job = spawn_job<ExportPreviews>(PreviewJob{shared, frame}, step, count);
    if (job) dialog.previews = std::move(*job);
    else keep_previews(dialog, make_export_previews(document, frame));  // no thread to be had: made here
    const render::CellBox box = render::cell_box(*document.font, render::document_square(document));
    // Size at scale 1: cells of 8 by 16 pixels in a drawing of 80 by 25 give 640 by 400.
    dialog.width_px = box.width * document.width;
    dialog.height_px = box.height * document.height;
    // Remembered choices may be out of range: 0 becomes 1 and 200 becomes 64.
    dialog.scale = std::clamp<std::uint32_t>(choices.scale, 1, max_scale);
    dialog.format = format_of(choices.format);
    dialog.text_scroll_reset = true;
    dialog.file_export = file_export;
    return dialog;
}

// Does nothing once the result was taken. A job that ended without a result leaves a failure text
// and no thumbnail; clearing `previews` in either case ends the waiting state of the tabs.
void take_export_previews(ExportDialog& dialog, ui::Tick* frame) {
    if (!dialog.previews) return;
    auto poll = dialog.previews->poll(frame);
    if (poll.state == Poll<ExportPreviews>::State::Running) return;
    if (poll.message) keep_previews(dialog, std::move(*poll.message));
    else dialog.text = TextExportFailure{text::current_text(DialogTextKind::PreviewUnavailable)};
    dialog.previews.reset();
}

// The format travels as its enum value and comes back through `format_of`, so the round trip holds
// only while Gif is 1 and Txt is 2.
ExportChoices export_choices_of(const ExportDialog& dialog) {
    return ExportChoices{static_cast<std::uint8_t>(dialog.format), dialog.scale, dialog.gif.looping};
}

void select_export_tab(ExportDialog& dialog, ExportFormat tab) {
    if (tab == dialog.format) return;
    // Must run before `format` changes, as the old value tells that the GIF tab is being left.
    if (dialog.format == ExportFormat::Gif) leave_gif_tab(dialog.gif);
    dialog.format = tab;
}

// Dividing first keeps the 64-bit product from overflowing; the + 1 leaves close cases to the
// exact test. With a limit of 100 and w = 30, the bound is 4: h = 5 fails at once, h = 4 fails as
// 120, h = 3 passes as 90. A width of 0 skips the division.
bool png_within_limit(std::uint32_t width_px, std::uint32_t height_px, std::uint32_t scale) {
    const std::uint64_t w = std::uint64_t{width_px} * scale;
    const std::uint64_t h = std::uint64_t{height_px} * scale;
    if (w != 0 && h > max_png_export_pixels / w + 1) return false;  // the product would not fit
    return w * h <= max_png_export_pixels;
}

void export_scale_rows(std::uint32_t& scale, std::uint32_t width_px, std::uint32_t height_px) {
    dialog_number_row(text::current_text(DialogTextKind::Scale), scale, max_scale);
    dialog_weak_label(text::current_text(DialogText::pixel_size(std::uint64_t{width_px} * scale,
                                                           std::uint64_t{height_px} * scale)),
                      true);
}

// The largest zoom that fits the preview box, but never above the export scale. A 640 by 400
// thumbnail at scale 4 gets 0.5 and fills 320 by 200; an 80 by 50 one at scale 2 gets 2, although
// 4 would fit.
float png_preview_zoom(std::uint32_t tw, std::uint32_t th, std::uint32_t scale) {
    if (tw == 0 || th == 0) return 0;
    return std::min({preview_width / static_cast<float>(tw), preview_height / static_cast<float>(th),
                     static_cast<float>(scale)});
}

std::optional<DialogCommand> export_command(const ExportDialog& dialog) {
    switch (dialog.format) {
    case ExportFormat::Png: return command::ExportPng{dialog.scale};
    case ExportFormat::Gif:
        // No command until the GIF's bytes exist. They are copied here, whereas the text below is
        // handed on by its shared pointer.
        if (!dialog.gif.preview || !dialog.gif.preview->bytes) return std::nullopt;
        // The shell's file request keeps its bytes as a string.
        return command::ExportGif{std::make_shared<const std::string>(dialog.gif.preview->bytes->begin(),
                                                                      dialog.gif.preview->bytes->end())};
    case ExportFormat::Txt:
        if (dialog.previews) return std::nullopt;  // the text is still being made
        if (const auto* ready = std::get_if<TextExportText>(&dialog.text)) return command::ExportText{ready->text};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DialogCommand> export_dialog_body(ui::Tick& frame, ExportDialog& dialog) {
    take_export_previews(dialog, &frame);
    // The heading is found by adding the format's value to `ExportPng`, so the three heading kinds
    // must follow each other in the order of `ExportFormat`.
    dialog_heading(text::current_text(static_cast<DialogTextKind>(static_cast<std::uint16_t>(DialogTextKind::ExportPng) +
                                                             static_cast<std::uint16_t>(dialog.format))));
    tab_row(dialog);
    bool ready = false;
    ImGui::BeginChild("export-tab", ImVec2(ImGui::GetContentRegionAvail().x, tab_area_min_height), false,
                      ImGuiWindowFlags_NoScrollbar);
    switch (dialog.format) {
    case ExportFormat::Png: ready = png_tab(dialog); break;
    case ExportFormat::Gif: {
        const auto checker = checkerboard_of(dialog);
        ready = gif_export_tab(dialog.gif, dialog.scale, dialog.width_px, dialog.height_px, frame, dialog.textures,
                               checker);
        break;
    }
    case ExportFormat::Txt:
        // While the job runs, `text_export_tab` is not called at all, and the area stays empty.
        ready = !dialog.previews && text_export_tab(dialog.text, dialog.text_scroll_reset);
        break;
    }
    ImGui::EndChild();
    if (!dialog.file_export) dialog_label(text::current_text(DialogTextKind::ExportDesktopOnly), true);
    const bool can_export = dialog.file_export && ready;
    // Enter counts only when the button is enabled, and not while a text field has it, so
    // confirming a typed scale does not start the export. The button's `KeyHint` merely names the
    // key in its hover text.
    const bool enter = can_export && enter_pressed_outside_text(frame);
    const bool export_clicked = dialog_button(text::current_text(DialogTextKind::Export), DialogTextKind::HintExport,
                                              KeyHint::Enter, can_export);
    ImGui::SameLine();
    const bool cancel_clicked = dialog_button(text::cancel_label(text::current_language()),
                                              DialogTextKind::HintCancel, KeyHint::Escape, true);
    // Export wins if both are asked for in one frame. `export_command` checks again and may still
    // give none.
    if (export_clicked || enter) return export_command(dialog);
    if (cancel_clicked) return command::Close{};
    return std::nullopt;
}

}  // namespace quillmere::app
