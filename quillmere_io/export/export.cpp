/*
 * Exports one frame as a PNG whose bands can be drawn and compressed on several threads at once.
 * The first step draws its band before returning and so fills the live-grid cache; later steps
 * give the writer a closure that draws and encodes a band with its own copy of that cache. The
 * writer appends finished pieces in band order, whichever is ready first, and the closing step
 * waits for those left. A fault in a later band can therefore surface some steps after the one
 * that queued it.
 */
#include "quillmere_io/export/export.hpp"

#include <algorithm>
#include <csetjmp>
#include <utility>

#include "quillmere_render/render.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/render_error.hpp"

namespace quillmere::io {

namespace {

// The bands held at once while the pool compresses them.
constexpr std::size_t max_bands_bytes = std::size_t{64} << 20;

}  // namespace

PngExportJob::PngExportJob() = default;
PngExportJob::PngExportJob(PngExportJob&&) noexcept = default;
PngExportJob& PngExportJob::operator=(PngExportJob&&) noexcept = default;
PngExportJob::~PngExportJob() = default;

ExportError ExportError::too_large(bool at_scale_one) {
    ExportError e(Kind::TooLarge);
    e.at_scale_one = at_scale_one;
    return e;
}

ExportError ExportError::encode_png(std::string detail) {
    ExportError e(Kind::EncodePng);
    e.detail = std::move(detail);
    return e;
}

text::ErrorMessage to_error_message(const ExportError& error) {
    using M = text::ErrorMessageKind;
    switch (error.kind) {
        case ExportError::NoSuchFrame: return M::NoSuchFrame;
        case ExportError::BadScale: return text::ErrorMessage::bad_scale(max_export_scale);
        case ExportError::TooLarge: return error.at_scale_one ? M::ExportTooLargeAtScaleOne : M::ExportTooLarge;
        case ExportError::EncodePng: return text::ErrorMessage::encode_png(error.detail);
        case ExportError::Finished: return M::ExportFinished;
    }
    text::fail();
}

std::expected<PngExportPlan, ExportError> plan_png_export(const core::Document& document, std::uint32_t scale) {
    // Checked first, which also keeps scale * scale at 4096 or less in the test below.
    if (scale < 1 || scale > max_export_scale) return std::unexpected(ExportError::BadScale);
    const render::CellBox box = render::cell_box(*document.font, render::document_square(document));
    const std::uint64_t p1 = std::uint64_t{box.width} * document.width * box.height * document.height;
    // For 80 by 25 cells of 8 by 16 pixels, p1 is 256,000. Scale 16 gives 65,536,000 pixels and
    // passes; scale 17 gives 73,984,000 and is refused, with at_scale_one false.
    if (std::uint64_t{scale} * scale * p1 > max_export_pixels) {
        return std::unexpected(ExportError::too_large(p1 > max_export_pixels));
    }
    PngExportPlan plan;
    plan.width = static_cast<std::uint32_t>(std::uint64_t{box.width} * document.width * scale);
    plan.height = static_cast<std::uint32_t>(std::uint64_t{box.height} * document.height * scale);
    const std::uint64_t row_pixels = std::uint64_t{plan.width} * box.height * scale;
    // The same drawing at scale 2 is 1280 pixels wide, so a cell row has 1280 * 32 = 40,960 pixels
    // and 12 of them fit in band_pixels. That makes bands of 12, 12 and 1 rows, and 4 steps with
    // the closing one.
    const std::uint64_t rows = row_pixels > band_pixels ? 1 : band_pixels / row_pixels;
    plan.band_rows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rows, 1, document.height));
    plan.steps_total = (document.height + plan.band_rows - 1) / plan.band_rows + 1;
    return plan;
}

std::expected<PngExportJob, ExportError> start_png_export(std::shared_ptr<const core::Document> document,
                                                          std::uint64_t frame, std::uint32_t scale,
                                                          core::WorkerPool* pool) {
    if (!document || !document->font) text::fail("PNG export without a drawing");
    if (frame >= document->frames.size()) return std::unexpected(ExportError::NoSuchFrame);
    auto plan = plan_png_export(*document, scale);
    if (!plan) return std::unexpected(plan.error());
    PngExportJob job;
    job.sink = std::make_shared<PngSink>();
    // The byte limit makes the writer finish older pieces before it takes on more. A single band
    // above the limit is still accepted.
    job.writer = std::make_unique<PngStreamWriter>(job.sink, pool, max_bands_bytes);
    if (!job.writer->start(plan->width, plan->height)) {
        return std::unexpected(ExportError::encode_png(job.writer->error()));
    }
    job.document = std::move(document);
    job.frame = frame;
    job.scale = scale;
    job.band_rows = plan->band_rows;
    job.steps_total = plan->steps_total;
    job.cache = std::make_unique<core::LiveCache>();
    job.pool = pool;
    return job;
}

namespace {

// The band's rows, with the last cell row of the band before it in front
// after the first band: the filter of the first row and the compression's
// dictionary come from them.
render::RenderResult<core::Picture> render_band(const core::Document& document, std::uint64_t frame,
                                                std::uint32_t scale, std::uint32_t first_row, std::uint32_t rows,
                                                core::LiveCache* cache, core::WorkerPool* pool) {
    // A band of 12 rows starting at row 12 is drawn from row 11, 13 rows in all; the first band
    // has no row before it.
    const std::uint32_t from = first_row > 0 ? first_row - 1 : 0;
    const core::ComposeRect rect{0, from, document.width, first_row + rows - from};
    const render::RenderOptions options{scale, render::document_square(document)};
    return render::render_frame(document, frame, rect, options, render::ComposeOptions{std::nullopt, std::nullopt, cache},
                                pool);
}

PngPiece encode_band(const core::Picture& band, std::uint32_t context, bool first) {
    // The context counts pixel rows, not cell rows. They are in the picture but are left out of
    // the new rows to be written.
    return encode_png_band(PngBandRows{band.pixels.data(), band.width, context, band.height - context}, first);
}

ExportError writer_error(const PngStreamWriter& writer) {
    // Tested first because a drawing fault leaves the writer's error text unset.
    if (const auto render_error = writer.render_error()) {
        std::string detail = "the frame cannot be drawn: ";
        text::fmt_render_error(detail, *render_error);
        return ExportError::encode_png(std::move(detail));
    }
    return ExportError::encode_png(writer.error());
}

std::expected<PngStep, ExportError> write_band(PngExportJob& job) {
    const core::Document& document = *job.document;
    const std::uint32_t first_row = job.rows_written;
    const std::uint32_t rows = std::min(job.band_rows, document.height - first_row);
    const render::CellBox box = render::cell_box(*document.font, render::document_square(document));
    const std::uint32_t cell_pixel_rows = box.height * job.scale;
    // One cell row in pixels, which must match the extra row render_band puts in front. Otherwise
    // rows would be repeated or lost at the seam between bands.
    const std::uint32_t context = first_row > 0 ? cell_pixel_rows : 0;
    const std::size_t row_bytes = std::size_t{document.width} * box.width * job.scale * 4;
    // The band's pixels and its filtered rows.
    const std::size_t bytes = 2 * (std::size_t{rows} * cell_pixel_rows + context) * row_bytes;
    bool added = false;
    if (first_row == 0) {
        // The first band finds the frame's live grids for all the others;
        // it is drawn here over the pool.
        auto band = render_band(document, job.frame, job.scale, 0, rows, job.cache.get(), job.pool);
        if (!band) {
            std::string detail = "the frame cannot be drawn: ";
            text::fmt_render_error(detail, band.error());
            return std::unexpected(ExportError::encode_png(std::move(detail)));
        }
        // std::function needs a copyable closure; sharing the picture keeps such copies cheap and
        // the pixels alive until the piece is encoded.
        auto picture = std::make_shared<const core::Picture>(std::move(*band));
        added = job.writer->add([picture] { return encode_band(*picture, 0, true); }, bytes);
    } else {
        // Each later band is drawn and compressed on one thread, many bands
        // at once, each with its own copy of the live grids.
        added = job.writer->add(
            [document = job.document, frame = job.frame, scale = job.scale, first_row, rows, context,
             cache = std::make_shared<core::LiveCache>(*job.cache)] {
                auto band = render_band(*document, frame, scale, first_row, rows, cache.get(), nullptr);
                if (!band) {
                    // The fault travels inside the piece, and the writer reports it when that
                    // piece's turn comes.
                    PngPiece failed;
                    failed.render_error = band.error();
                    return failed;
                }
                return encode_band(*band, context, false);
            },
            bytes);
    }
    // The failure may belong to an earlier band, since add also collects older pieces.
    if (!added) return std::unexpected(writer_error(*job.writer));
    // Counts rows handed to the writer; some of them may still be waiting to be drawn.
    job.rows_written = first_row + rows;
    ++job.steps_done;
    return PngMore{};
}

std::expected<PngStep, ExportError> finish_png(PngExportJob& job) {
    // Collects the pieces still pending, then appends the end of the file, so the sink is complete
    // only after this call.
    if (!job.writer->finish()) return std::unexpected(writer_error(*job.writer));
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(job.sink->mutex);
        if (job.sink->poisoned) return std::unexpected(ExportError::encode_png(png_poisoned_text));
        bytes = std::move(job.sink->bytes);
        // The move leaves the vector's contents unspecified; clearing makes the sink definitely
        // empty.
        job.sink->bytes.clear();
    }
    ++job.steps_done;
    job.spent = true;
    job.writer.reset();
    return bytes;
}

}  // namespace

std::expected<PngStep, ExportError> step_png_export(PngExportJob& job) {
    if (job.spent || !job.writer || !job.document) return std::unexpected(ExportError::Finished);
    auto result = job.rows_written < job.document->height ? write_band(job) : finish_png(job);
    // Any failure is final: the writer is released and later calls return Finished, so no band can
    // be added after a missing one.
    if (!result) {
        job.spent = true;
        job.writer.reset();
    }
    return result;
}

}  // namespace quillmere::io
