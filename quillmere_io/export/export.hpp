#pragma once
// One frame as a PNG at an integer scale, rendered and compressed band by
// band so that memory stays bounded whatever the picture's size; with a
// pool, several bands are drawn and compressed at once.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/picture.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/export/png_stream.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

inline constexpr std::uint32_t max_export_scale = 64;
inline constexpr std::uint64_t max_export_pixels = 67'108'864;
inline constexpr std::uint64_t band_pixels = 524'288;

struct ExportError {
    enum class Kind : std::uint8_t { NoSuchFrame, BadScale, TooLarge, EncodePng, Finished };
    using enum Kind;
    Kind kind = Kind::Finished;
    bool at_scale_one = false;  // TooLarge
    std::string detail;         // EncodePng

    ExportError(Kind k) : kind(k) {}  // NOLINT: implicit for the plain kinds
    static ExportError too_large(bool at_scale_one);
    static ExportError encode_png(std::string detail);
    friend bool operator==(const ExportError&, const ExportError&) = default;
};

text::ErrorMessage to_error_message(const ExportError& error);

// The picture's size and how it is cut into bands of whole cell rows.
struct PngExportPlan {
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0;
    std::uint32_t band_rows = 0;  // cell rows per band
    std::uint32_t steps_total = 0;  // the bands and the final step
};

std::expected<PngExportPlan, ExportError> plan_png_export(const core::Document& document, std::uint32_t scale);


struct PngExportJob {
    std::shared_ptr<const core::Document> document;
    std::uint64_t frame = 0;
    std::uint32_t scale = 1;
    std::uint32_t band_rows = 0;
    std::uint32_t rows_written = 0;  // cell rows
    std::uint32_t steps_done = 0;
    std::uint32_t steps_total = 0;
    std::shared_ptr<PngSink> sink;
    std::unique_ptr<PngStreamWriter> writer;
    // The live grids, found once for the whole frame and not again per band.
    std::unique_ptr<core::LiveCache> cache;
    core::WorkerPool* pool = nullptr;  // for the bands' rendering; outlives the job
    bool spent = false;

    PngExportJob();
    PngExportJob(PngExportJob&&) noexcept;
    PngExportJob& operator=(PngExportJob&&) noexcept;
    ~PngExportJob();
};

struct PngMore {};
using PngStep = std::variant<PngMore, std::vector<std::uint8_t>>;

std::expected<PngExportJob, ExportError> start_png_export(std::shared_ptr<const core::Document> document,
                                                          std::uint64_t frame, std::uint32_t scale,
                                                          core::WorkerPool* pool = nullptr);

// One band, or at the end the finished file.
std::expected<PngStep, ExportError> step_png_export(PngExportJob& job);

}  // namespace quillmere::io
