#pragma once
// The middle of the project file: the layers with their group state, depth,
// motion and effect lines, then the frame durations and the tags.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

struct LayerSection {
    std::vector<core::Layer> layers;
    std::vector<std::uint32_t> frames;
    std::vector<core::Tag> tags;
};

// Reads the whole section in one call, with no stop point.
std::expected<LayerSection, FormatError> read_layers_and_frames(TextLines& lines, std::uint32_t version,
                                                                std::uint32_t width, std::uint32_t height);

// Writes the section; settings[i] stands for layer i's settings, already
// fitted so that the reader takes every value back.
void write_layers_and_frames(std::string& out, const core::Document& document,
                             std::span<const core::LayerSettings> settings, std::span<const core::Tag> tags,
                             std::uint32_t version);

}  // namespace quillmere::io
