#pragma once
// The options bar's first section: the size of the tool in use (the brush
// of the pencil or the eraser, the line thickness of the rectangle and the
// ellipse) or, for the gradient, the chip of its settings. The current tool
// comes first, then the right-click tool.
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

enum class SizeSectionKind : std::uint8_t { Brush, Thickness, Box, Gradient, Nothing };

struct SizeSection {
    SizeSectionKind kind = SizeSectionKind::Nothing;
    core::Tool brush_tool = core::Tool::Pencil;  // for Brush; the pencil otherwise
    friend bool operator==(const SizeSection&, const SizeSection&) = default;
};

SizeSection size_section_kind(const core::Session& session);
bool size_section_enabled(SizeSectionKind kind);
// The hover hint of the disabled section, for Box and Nothing.
std::optional<text::TextIdKind> size_section_hint(SizeSectionKind kind);

// The value the thickness chip shows: 1 while disabled (the box).
std::uint8_t thickness_shown(const core::Session& session, bool enabled);
// "Gradient: Linear: linear or radial, and its dither", with the ramp warning
// on a second line while the font in use holds fewer than two of its characters.
std::string gradient_chip_tooltip(const core::Session& session);

// Disables the ui when not enabled, then the section in a chip-sized area at the cursor.
void size_section_area(core::Session& session, ToolOptionsState& state, const SizeSection& section, bool enabled);
void show_size_section(core::Session& session, ToolOptionsState& state, const SizeSection& section, bool enabled);

}  // namespace quillmere::app
