// Fuzz target for outline-font import through FreeType: any bytes are
// refused or become a bitmap font of the asked cell size, within the
// import's limits. The scan runs in one step and only the first glyphs are
// drawn, so that one input stays quick.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "quillmere_io/import_font/import_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::io;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    FontImportOptions options;
    options.cell_width = 8;
    options.cell_height = 12;
    options.pixel_height = 12.0f;
    auto job = check_font_import_options(std::move(bytes), options);
    if (!job) return 0;
    job->code_points_per_step = IMPORT_END_OF_CODE_POINTS;
    job->glyphs_per_step = 16;
    for (int step = 0; step < 8; ++step) {
        auto progress = import_outline_font(*job);
        if (!progress) return 0;
        if (progress->font) {
            const auto& font = **progress->font;
            if (font.cell_width != options.cell_width || font.cell_height != options.cell_height) std::abort();
            return 0;
        }
        if (job->found.size() > IMPORT_MAX_CHARACTERS) std::abort();
    }
    return 0;
}
