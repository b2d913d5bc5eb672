/*
 * Builds the layer that a finished conversion adds to a drawing, and a one-frame form of it for
 * the preview. result_layer has output_grid turn the selected results into grids and new colours,
 * and assemble_layer brings the cels and frame durations to a common length. preview_grid instead
 * composes the drawing at one frame and adds the layer from preview_layer to that. Both layers
 * record the palette size and frame count they are meant to extend.
 */
#include "quillmere_convert/layer.hpp"

#include <algorithm>

#include "quillmere_core/document/derived.hpp"
#include "quillmere_convert/engine/engine.hpp"

namespace quillmere::convert {

std::optional<LayerResult> result_layer(const Engine& engine, const core::Document& document, std::string_view name,
                                        std::span<const std::uint32_t> durations) {
    // The order matters: apply is tested before it is read, and colours before the call below
    // reads through it.
    if (!engine.apply || engine.apply->results.size() != engine.frames.size() || !engine.apply->colours) {
        return std::nullopt;
    }
    auto output = output_grid(engine.apply->results, engine.apply->colours->colours, document.palette,
                              engine.pool.get());
    // An error is a final answer and so fills the optional, unlike the empty one above, which
    // means not ready yet.
    if (!output) return LayerResult(std::unexpected(output.error()));
    return LayerResult(assemble_layer(document, name, std::move(*output), durations));
}

core::ConvertedLayer assemble_layer(const core::Document& document, std::string_view name, ConvertedOutput output,
                                    std::span<const std::uint32_t> durations) {
    const std::size_t frames = document.frames.size();
    // The longest of the three decides: 3 grids, 5 durations and 4 drawing frames give 5 cels and
    // one new duration, durations[4].
    const std::size_t n = std::max({output.grids.size(), durations.size(), frames});
    core::ConvertedLayer layer;
    layer.name = std::string(name);
    layer.new_colours = std::move(output.new_colours);
    layer.cels.reserve(n);
    if (output.grids.size() == 1) {
        // A single picture is shown on every frame, all sharing one grid.
        layer.cels.assign(n, output.grids.front());
    } else {
        layer.cels = std::move(output.grids);
        const core::Grid empty = core::new_grid(document.width, document.height);
        // n is at least the number of grids, so this only appends. Without any grid, every cel is
        // empty.
        layer.cels.resize(n, empty);
    }
    // Frames beyond the given durations last as long as the drawing's final frame, or 100 if the
    // drawing has none.
    const std::uint32_t last = frames > 0 ? document.frames.back() : 100;
    for (std::size_t f = frames; f < n; ++f) layer.new_durations.push_back(f < durations.size() ? durations[f] : last);
    layer.palette_base = document.palette.size();
    layer.frame_base = frames;
    return layer;
}

core::ConvertedLayer preview_layer(const core::Document& document, std::string_view name,
                                   const ConvertedOutput& output) {
    core::ConvertedLayer layer;
    layer.name = std::string(name);
    layer.new_colours = output.new_colours;
    // Output without grids still gives one cel, to match the single frame.
    layer.cels.push_back(output.grids.empty() ? core::new_grid(document.width, document.height)
                                              : output.grids.front());
    layer.palette_base = document.palette.size();
    layer.frame_base = 1;  // the drawing of the previewed frame has that frame alone
    return layer;
}

std::expected<core::Document, core::DocumentError> preview_grid(const core::Document& document,
                                                                std::string_view name,
                                                                const ConvertedOutput& output,
                                                                std::uint64_t frame) {
    return core::converted_layer_document(core::compose_all_frames(document, frame),
                                          preview_layer(document, name, output));
}

}  // namespace quillmere::convert
