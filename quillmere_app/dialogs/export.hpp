#pragma once
// The export dialog's state: PNG of the current frame, GIF of every frame
// or the frame's plain text, one tab each. Everything taken from the drawing
// is made when the dialog opens: the drawing cannot change under a modal.
#include <cstdint>
#include <memory>
#include <optional>

#include "quillmere_app/dialogs/gif_export/gif_export.hpp"
#include "quillmere_app/dialogs/gif_preview/gif_preview.hpp"
#include "quillmere_app/dialogs/text_export.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::app {

enum class ExportFormat : std::uint8_t { Png = 0, Gif = 1, Txt = 2 };

// Remembered by the application and the preferences.
struct ExportChoices {
    std::uint8_t format = 0;  // PNG
    std::uint32_t scale = 4;
    bool loop = true;
};

inline constexpr std::uint32_t thumbnail_max_width = 320;
inline constexpr std::uint32_t thumbnail_max_height = 200;
inline constexpr std::uint64_t max_png_export_pixels = 67'108'864;

// The thumbnail and the plain text, made from the drawing on a worker thread.
struct ExportPreviews {
    std::optional<render::Picture> thumbnail;
    TextExportState text;
};
ExportPreviews make_export_previews(const core::Document& document, std::uint64_t frame);

struct ExportDialog {
    OwnedTexture png_texture;  // "png-preview"
    struct {
        std::uint32_t width = 0, height = 0;
    } png_size;  // the uploaded thumbnail's
    std::optional<render::Picture> thumbnail;
    TextExportState text;
    bool text_scroll_reset = true;
    GifExportState gif;
    std::uint32_t width_px = 0;  // at scale 1
    std::uint32_t height_px = 0;
    std::uint32_t scale = 4;
    bool file_export = true;
    ExportFormat format = ExportFormat::Png;
    // Where the previews are uploaded; none without a window.
    ui::Textures* textures = nullptr;
    OwnedTexture checkerboard;
    // The thumbnail and the text while they are made; the dialog shows at once.
    std::optional<WorkHandle<ExportPreviews>> previews;
};

// The pool, when given, is shared with the GIF preparations.
ExportDialog new_export_dialog(const core::Document& document, std::uint64_t frame, const ExportChoices& choices,
                               bool file_export, std::shared_ptr<core::WorkerPool> pool = nullptr);
// Takes the thumbnail and the text when they are made; asks for a repaint while they are not.
void take_export_previews(ExportDialog& dialog, ui::Tick* frame);
// The choices as the dialog holds them now.
ExportChoices export_choices_of(const ExportDialog& dialog);

// A click on a tab: leaving the GIF tab drops its preparation.
void select_export_tab(ExportDialog& dialog, ExportFormat tab);
// The picture at the scale stays within 64 Mi pixels.
bool png_within_limit(std::uint32_t width_px, std::uint32_t height_px, std::uint32_t scale);
// The scale row and the dimmed size line, shared by the PNG and GIF tabs.
void export_scale_rows(std::uint32_t& scale, std::uint32_t width_px, std::uint32_t height_px);
// Zoom of the PNG preview, points per thumbnail pixel.
float png_preview_zoom(std::uint32_t tw, std::uint32_t th, std::uint32_t scale);

}  // namespace quillmere::app
