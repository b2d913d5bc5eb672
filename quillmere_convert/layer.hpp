#pragma once
// The result of an apply as the layer the session adds to the drawing, and
// the one-frame layer the preview shows.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "quillmere_core/converted_layer.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_convert/output.hpp"

namespace quillmere::convert {

struct Engine;

using LayerResult = std::expected<core::ConvertedLayer, core::DocumentError>;

// None until the apply has selected every source frame; a result whose
// colours would not fit the palette is refused.
std::optional<LayerResult> result_layer(const Engine& engine, const core::Document& document, std::string_view name,
                                        std::span<const std::uint32_t> durations);

// One grid stands for every frame; several are followed by empty cels, and
// frames the drawing lacks are appended with the source durations.
core::ConvertedLayer assemble_layer(const core::Document& document, std::string_view name, ConvertedOutput output,
                                    std::span<const std::uint32_t> durations);

// The first grid (or an empty one) as the layer added to the one-frame
// drawing of the previewed frame.
core::ConvertedLayer preview_layer(const core::Document& document, std::string_view name,
                                   const ConvertedOutput& output);

// What the preview paints: the drawing as it looks at the frame, with the
// preview layer added on top; the error of adding it otherwise.
std::expected<core::Document, core::DocumentError> preview_grid(const core::Document& document,
                                                                std::string_view name,
                                                                const ConvertedOutput& output,
                                                                std::uint64_t frame);

}  // namespace quillmere::convert
