#pragma once
// Outline-font import: a TrueType or CFF-outline font file becomes a bitmap
// font of any cell size, in bounded steps, within fixed limits on glyphs,
// outline work and raster size that are checked before any outline is drawn.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_io/import_font/sfnt.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

struct FontImportOptions {
    std::uint32_t cell_width = 8;     // 1 to 64
    std::uint32_t cell_height = 16;   // 1 to 64
    float pixel_height = 16.0f;       // the em in pixels: finite, above 0, at most 256
    std::uint8_t threshold = 128;     // coverage from which a pixel is ink, 1 to 255
};

enum class FontImportError : std::uint8_t {
    InvalidOptions,
    FileTooLarge,
    InvalidFont,
    NoCharacters,
    TooManyGlyphs,
    ResourceLimit,
    Finished,
};

text::ErrorMessage to_error_message(FontImportError error);
// The error's text in the current language.
std::string font_import_error_text(FontImportError error);

// The limits, all fixed.
inline constexpr std::uint64_t IMPORT_MAX_FILE_BYTES = 16u << 20;
inline constexpr std::uint32_t IMPORT_MAX_CHARACTER_MAPS = 64;
inline constexpr std::size_t IMPORT_MAX_CHARACTERS = 65536;
inline constexpr std::uint64_t IMPORT_MAX_CELL_PIXELS = 67108864;     // characters x cell pixels
inline constexpr std::uint64_t IMPORT_MAX_RASTER_PIXELS = 67108864;   // in total
inline constexpr std::uint64_t IMPORT_MAX_RASTER_SIDE = 1024;
inline constexpr std::size_t IMPORT_MAX_GLYPH_COMMANDS = 8192;
inline constexpr std::uint64_t IMPORT_MAX_COMMANDS = 4194304;
inline constexpr std::uint64_t IMPORT_MAX_GLYPH_PARTS = 32768;
inline constexpr std::uint64_t IMPORT_MAX_PARTS = 16777216;
inline constexpr std::uint64_t IMPORT_MAX_GLYPH_CHARSTRING_OPS = 65536;
inline constexpr std::uint64_t IMPORT_MAX_CHARSTRING_OPS = 33554432;
inline constexpr std::uint32_t IMPORT_END_OF_CODE_POINTS = 1114112;

using FontFileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class ImportStage : std::uint8_t { Scanning, Rendering, Finished };

struct FoundCharacter {
    char32_t code_point = 0;
    std::uint16_t glyph = 0;
    friend bool operator==(const FoundCharacter&, const FoundCharacter&) = default;
};

// The font as the parser opened it, kept between the steps of a job.
struct ImportFace;
struct ImportFaceDeleter {
    void operator()(ImportFace* face) const;
};

// Move-only: the opened face may be used by one thread at a time.
struct FontImportJob {
    FontFileBytes bytes;
    std::unique_ptr<ImportFace, ImportFaceDeleter> face;  // opened from bytes, dropped before them
    FontImportOptions options;
    ImportStage stage = ImportStage::Scanning;
    // Scanning.
    std::uint32_t next_code_point = 0;
    std::vector<FoundCharacter> found;  // ascending code points
    // Rendering.
    std::size_t next_glyph = 0;
    core::FontHandle font;
    float scale = 0.0f;
    float baseline = 0.0f;
    std::uint64_t raster_pixels_left = IMPORT_MAX_RASTER_PIXELS;
    std::uint64_t outline_commands_left = IMPORT_MAX_COMMANDS;
    std::uint64_t outline_work_left = 0;  // glyph parts or charstring operations
    // Batch sizes.
    std::uint32_t code_points_per_step = 16384;
    std::uint32_t glyphs_per_step = 64;
    // Progress.
    std::uint64_t steps_done = 0;
    std::uint64_t steps_total = 69;
};

// A step that went well: its work figure, and the finished font on the last step.
struct FontImportProgress {
    std::uint64_t work = 0;
    std::optional<core::FontHandle> font;
};

using FontImportStep = std::expected<FontImportProgress, FontImportError>;

// Checks the options and the file, and prepares the job.
std::expected<FontImportJob, FontImportError> check_font_import_options(FontFileBytes bytes,
                                                                         const FontImportOptions& options);

// Advances the job by one step. An error finishes the job.
FontImportStep import_outline_font(FontImportJob& job);

// --- The outline recorder ---------------------------------------------------

enum class OutlineKind : std::uint32_t { Move = 0, Line = 1, Quad = 2, Curve = 3, Close = 4 };

struct OutlineCommand {
    OutlineKind kind = OutlineKind::Move;
    std::array<float, 6> points{};  // font units, in the order given; unused places 0
    friend bool operator==(const OutlineCommand&, const OutlineCommand&) = default;
};

struct OutlineRecorder {
    std::vector<OutlineCommand> commands;  // at most 8192
    bool overflow = false;
};

void outline_move_to(OutlineRecorder& recorder, float x, float y);
void outline_line_to(OutlineRecorder& recorder, float x, float y);
void outline_quad_to(OutlineRecorder& recorder, float x1, float y1, float x, float y);
void outline_curve_to(OutlineRecorder& recorder, float x1, float y1, float x2, float y2, float x, float y);
void outline_close(OutlineRecorder& recorder);

// --- TrueType glyph parts ----------------------------------------------------

struct GlyphParts {
    std::uint64_t count = 0;
    bool stop = false;
};

// Results already counted, by glyph id and depth.
using GlyphPartsMemory = std::map<std::pair<std::uint16_t, std::uint32_t>, GlyphParts>;

// The parts of one glyph, composite components followed through "glyf".
GlyphParts count_glyph_parts(const GlyfTables& tables, SfntBytes glyph_data, std::uint32_t depth,
                             GlyphPartsMemory& memory);

}  // namespace quillmere::io
