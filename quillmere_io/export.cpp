/*
 * Exports one frame as a PNG through libpng, a band of cell rows per step. start_png_export checks
 * the request, plans the bands and writes the header; each step_png_export call then writes one
 * band, and the call after the last band closes the file and hands over its bytes. Compressed data
 * goes from libpng through PngStreamWriter into a sink that the job and the writer share. A failed
 * step ends the job for good.
 */
#include "quillmere_io/export.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <utility>

#include "quillmere_render/render.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/render_error.hpp"

namespace quillmere::io {

namespace {

constexpr char poisoned_text[] = "PNG buffer poisoned";

}  // namespace

// libpng reports errors by longjmp: every call into it runs inside a
// function that set the jump point and holds no object with a destructor.
class PngStreamWriter {
public:
    explicit PngStreamWriter(std::shared_ptr<PngSink> sink) : sink_(std::move(sink)) {}
    // libpng holds this object's address as its error and output pointer, so the writer must stay
    // where it was built. The job keeps it behind a pointer and can itself be moved.
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;
    ~PngStreamWriter() {
        if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
    }

    // The signature and IHDR.
    bool start(std::uint32_t width, std::uint32_t height) {
        // To be called once, before any rows. If a later line fails, the destructor frees whatever
        // was created.
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
        if (png_ == nullptr) return fail_with("cannot create the PNG writer");
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) return fail_with("cannot create the PNG header");
        return begin(width, height);
    }
    bool write_rows(const std::uint8_t* pixels, std::uint32_t rows, std::size_t stride) {
        return rows_at(pixels, rows, stride);
    }
    bool finish() { return end(); }
    const std::string& error() const { return error_; }

private:
    bool fail_with(std::string text) {
        error_ = std::move(text);
        return false;
    }

    bool begin(std::uint32_t width, std::uint32_t height) {
        // A jump point is dead once the function that set it returns, so begin, rows_at and end
        // each set their own. When on_error jumps, setjmp returns a second time, now nonzero, and
        // the call ends with false.
        if (setjmp(png_jmpbuf(png_))) return false;
        // Set before png_write_info, which already sends its output through on_write.
        png_set_write_fn(png_, this, on_write, on_flush);
        png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_compression_level(png_, 6);
        png_write_info(png_, info_);
        return true;
    }
    bool rows_at(const std::uint8_t* pixels, std::uint32_t rows, std::size_t stride) {
        if (setjmp(png_jmpbuf(png_))) return false;
        // libpng counts rows across calls, so bands must arrive from top to bottom and add up to
        // the height given to begin. The offset is computed in size_t, as stride has that type.
        for (std::uint32_t y = 0; y < rows; ++y) {
            png_write_row(png_, pixels + y * stride);
        }
        return true;
    }
    bool end() {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, nullptr);
        return true;
    }

    static void on_error(png_structp png, png_const_charp text) {
        auto* self = static_cast<PngStreamWriter*>(png_get_error_ptr(png));
        // The first message wins: on_write stores its own text before png_error leads here, and
        // that text is kept.
        if (self->error_.empty()) self->error_ = text != nullptr ? text : "PNG writer error";
        // A libpng error handler must not return, so control leaves by the jump to the wrapper
        // that is running.
        png_longjmp(png, 1);
    }
    static void on_warning(png_structp, png_const_charp) {}
    static void on_write(png_structp png, png_bytep data, png_size_t length) {
        auto* self = static_cast<PngStreamWriter*>(png_get_io_ptr(png));
        // append reports failure as a bool because a C++ exception must not travel through
        // libpng's C frames.
        if (!self->append(data, length)) {
            self->error_ = poisoned_text;
            png_error(png, poisoned_text);
        }
    }
    static void on_flush(png_structp) {}

    // Outside libpng's frames, so the lock is released before any jump.
    bool append(const std::uint8_t* data, std::size_t length) noexcept {
        std::lock_guard lock(sink_->mutex);
        if (sink_->poisoned) return false;
        try {
            sink_->bytes.insert(sink_->bytes.end(), data, data + length);
        } catch (...) {
            // Once an insertion fails the sink refuses all further data, so later bytes cannot
            // follow a gap.
            sink_->poisoned = true;
            return false;
        }
        return true;
    }

    std::shared_ptr<PngSink> sink_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::string error_;
};

// Defined below PngStreamWriter because destroying or assigning the job's pointer to it needs the
// complete type.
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
        // The flag separates a drawing that is over the limit even at scale 1, where no smaller
        // scale helps, from one that would fit at a lower scale.
        case ExportError::TooLarge: return error.at_scale_one ? M::ExportTooLargeAtScaleOne : M::ExportTooLarge;
        case ExportError::EncodePng: return text::ErrorMessage::encode_png(error.detail);
        case ExportError::Finished: return M::ExportFinished;
    }
    text::fail();
}

std::expected<PngExportPlan, ExportError> plan_png_export(const core::Document& document, std::uint32_t scale) {
    if (scale < 1 || scale > max_export_scale) return std::unexpected(ExportError::BadScale);
    const render::CellBox box = render::cell_box(*document.font, render::document_square(document));
    // Widening the first factor makes the whole product 64-bit. This is the pixel count at scale
    // 1; the scale counts twice below, once for each direction.
    const std::uint64_t p1 = std::uint64_t{box.width} * document.width * box.height * document.height;
    if (std::uint64_t{scale} * scale * p1 > max_export_pixels) {
        return std::unexpected(ExportError::too_large(p1 > max_export_pixels));
    }
    PngExportPlan plan;
    plan.width = static_cast<std::uint32_t>(std::uint64_t{box.width} * document.width * scale);
    plan.height = static_cast<std::uint32_t>(std::uint64_t{box.height} * document.height * scale);
    const std::uint64_t row_pixels = std::uint64_t{plan.width} * box.height * scale;
    // A cell row that alone exceeds band_pixels still gets a band of its own, since a band holds
    // whole cell rows.
    const std::uint64_t rows = row_pixels > band_pixels ? 1 : band_pixels / row_pixels;
    plan.band_rows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rows, 1, document.height));
    // Rounds the band count up and adds the closing step: 25 cell rows in bands of 10 give (25 +
    // 9) / 10 + 1 = 4 steps.
    plan.steps_total = (document.height + plan.band_rows - 1) / plan.band_rows + 1;
    return plan;
}

std::expected<PngExportJob, ExportError> start_png_export(std::shared_ptr<const core::Document> document,
                                                          std::uint64_t frame, std::uint32_t scale,
                                                          core::WorkerPool* pool) {
    // A missing drawing or font is a caller's mistake and goes to text::fail; a bad frame or scale
    // comes back as an error. Frames count from 0, so 3 frames accept 0 to 2.
    if (!document || !document->font) text::fail("PNG export without a drawing");
    if (frame >= document->frames.size()) return std::unexpected(ExportError::NoSuchFrame);
    auto plan = plan_png_export(*document, scale);
    if (!plan) return std::unexpected(plan.error());
    PngExportJob job;
    job.sink = std::make_shared<PngSink>();
    job.writer = std::make_unique<PngStreamWriter>(job.sink);
    // The header is in the sink before the first step runs. On failure the local job is dropped,
    // and the writer and sink with it.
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

render::RenderResult<core::Picture> render_band(PngExportJob& job, std::uint32_t first_row, core::WorkerPool* pool) {
    const core::Document& document = *job.document;
    // The last band may be shorter: with 25 cell rows and bands of 10, the one starting at row 20
    // has 5.
    const std::uint32_t rows = std::min(job.band_rows, document.height - first_row);
    const core::ComposeRect rect{0, first_row, document.width, rows};
    const render::RenderOptions options{job.scale, render::document_square(document)};
    return render::render_frame(document, job.frame, rect, options,
                                render::ComposeOptions{std::nullopt, std::nullopt, job.cache.get()}, pool);
}

std::expected<PngStep, ExportError> write_band(PngExportJob& job) {
    const core::Document& document = *job.document;
    const std::uint32_t rows = std::min(job.band_rows, document.height - job.rows_written);
    // Uses the band the previous step drew ahead, which began at the present rows_written. Without
    // one, the band is drawn now over the whole pool.
    auto band = job.next_band ? render::RenderResult<core::Picture>(std::move(*job.next_band))
                              : render_band(job, job.rows_written, job.pool);
    // Moving the picture out leaves the optional engaged, so it must be emptied before it is
    // tested again.
    job.next_band.reset();
    if (!band) {
        std::string detail = "the frame cannot be drawn: ";
        text::fmt_render_error(detail, band.error());
        return std::unexpected(ExportError::encode_png(std::move(detail)));
    }
    const auto compress = [&] { return job.writer->write_rows(band->pixels.data(), band->height, std::size_t{band->width} * 4); };
    const std::uint32_t next_row = job.rows_written + rows;
    bool written = false;
    // After the last band there is nothing to draw ahead, and without a pool no one to draw it, so
    // this thread only compresses.
    if (job.pool && next_row < document.height) {
        // libpng keeps this thread, so that its state stays in one core's
        // cache; the next band is drawn meanwhile on one other thread, in
        // far less time than the compression takes. Drawn over every thread,
        // it would take libpng's core from it, and waking them all for each
        // band costs more than it saves. A band that cannot be drawn is drawn
        // again, and its fault reported, at the next step.
        std::optional<core::Picture> ahead;
        // The two functions write separate variables, written and ahead, and need no lock between
        // them. Both must have ended when this call returns, because the results are read right
        // after it and band is a local.
        core::run_on_worker(
            job.pool, [&] { written = compress(); },
            [&] {
                try {
                    if (auto next = render_band(job, next_row, nullptr)) ahead = std::move(*next);
                } catch (...) {
                    ahead.reset();
                }
            });
        job.next_band = std::move(ahead);
    } else {
        written = compress();
    }
    if (!written) return std::unexpected(ExportError::encode_png(job.writer->error()));
    // Advanced only after the rows went through, so rows_written counts rows libpng has accepted.
    job.rows_written = next_row;
    ++job.steps_done;
    return PngMore{};
}

std::expected<PngStep, ExportError> finish_png(PngExportJob& job) {
    // Must precede taking the bytes, as it still writes the end of the file into the sink.
    if (!job.writer->finish()) return std::unexpected(ExportError::encode_png(job.writer->error()));
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(job.sink->mutex);
        if (job.sink->poisoned) return std::unexpected(ExportError::encode_png(poisoned_text));
        bytes = std::move(job.sink->bytes);
        // A moved-from vector has unspecified contents, so it is cleared explicitly.
        job.sink->bytes.clear();
    }
    ++job.steps_done;
    job.spent = true;
    job.writer.reset();
    return bytes;
}

}  // namespace

// For 25 cell rows in bands of 10, three calls write up to rows 10, 20 and 25, the fourth returns
// the file and a fifth gets Finished. A default-constructed job has no writer and gets Finished
// too.
std::expected<PngStep, ExportError> step_png_export(PngExportJob& job) {
    if (job.spent || !job.writer || !job.document) return std::unexpected(ExportError::Finished);
    auto result = job.rows_written < job.document->height ? write_band(job) : finish_png(job);
    if (!result) {
        job.spent = true;
        job.writer.reset();
    }
    return result;
}

}  // namespace quillmere::io
