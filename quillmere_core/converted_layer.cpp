/*
 * Checks a conversion result against a drawing and turns it into a list of edits. The check
 * compares sizes and counts first, then walks the cells for unknown glyphs and colours, and stops
 * at the first mismatch. The edit list is built without testing any of this again, so the check
 * has to pass first, against the same state of the document.
 */
#include "quillmere_core/converted_layer.hpp"

#include <utility>

#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/text_art.hpp"

namespace quillmere::core {
namespace {

std::expected<void, DocumentError> check_cells(const Grid& cel, const Font& font, std::uint64_t colours) {
    for (const Cell& cell : cel.cells()) {
        if (const auto glyph = cell.glyph()) {
            if (!has_glyph(font, glyph->id)) return std::unexpected(DocumentError::unknown_glyph(glyph->id));
            // Ids count from 0, so an id equal to the total is already unknown: with 64 palette
            // entries and 2 new ones, 65 passes and 66 fails.
            if (glyph->color >= colours) return std::unexpected(DocumentError::unknown_color(glyph->color));
        }
        if (const auto background = cell.background(); background && *background >= colours) {
            return std::unexpected(DocumentError::unknown_color(*background));
        }
    }
    return {};
}

}  // namespace

std::expected<void, DocumentError> check_conversion_result(const ConvertedLayer& result, const Document& document,
                                                           const Font& font) {
    const std::uint64_t cels = result.cels.size();
    const std::uint64_t added_frames = result.new_durations.size();
    // The test cels < added_frames has to come before the unsigned subtraction, which would wrap.
    // Five cels with two new durations stand for a drawing of three frames.
    if (result.palette_base != document.palette.size() || cels < added_frames ||
        cels - added_frames != document.frames.size()) {
        return std::unexpected(DocumentErrorKind::Outdated);
    }
    for (const Grid& cel : result.cels) {
        if (cel.width() != document.width || cel.height() != document.height) {
            return std::unexpected(DocumentErrorKind::Outdated);
        }
    }
    const std::uint64_t colours = std::uint64_t{document.palette.size()} + result.new_colours.size();
    for (const Grid& cel : result.cels) {
        if (auto fits = check_cells(cel, font, colours); !fits) return fits;
    }
    return {};
}

std::vector<Op> conversion_layer_ops(ConvertedLayer result, const Document& document) {
    const std::uint64_t layers = document.layers.size();
    const std::uint64_t frames = document.frames.size();
    std::vector<Op> ops;
    ops.reserve(result.new_durations.size() + 2);
    // Colours go first because the new cels may use ids past the present palette; the layer goes
    // last because it brings cels for the added frames too.
    ops.emplace_back(AddColors{std::move(result.new_colours)});
    for (std::size_t k = 0; k < result.new_durations.size(); ++k) {
        InsertFrame frame;
        // Three present frames and two new durations give positions 3 and 4.
        frame.frame = frames + k;
        frame.insert = true;
        frame.duration = result.new_durations[k];
        frame.cels.reserve(layers);
        for (std::uint64_t l = 0; l < layers; ++l) {
            frame.cels.push_back(NewFrameCel::fresh(new_grid(document.width, document.height)));
        }
        frame.tags = document.tags;
        ops.emplace_back(Structure{std::move(frame)});
    }
    Layer layer;
    layer.name = first_characters(std::move(result.name), max_converted_name);
    std::vector<CelRun> runs;
    runs.reserve(result.cels.size());
    for (Grid& cel : result.cels) runs.push_back(CelRun{std::move(cel), 1});
    ops.emplace_back(Structure{InsertLayer{layers, std::move(layer), std::move(runs)}});
    return ops;
}

}  // namespace quillmere::core
