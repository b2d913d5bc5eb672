#pragma once
// The 18 big-text fonts the program carries, embedded at build time from
// data/figlet/, and their one-time reading for the big-text window.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_io/figlet/figlet.hpp"

namespace quillmere::io {

struct BuiltinFigletFont {
    std::string_view display_name;
    std::string_view file_name;
    std::string_view text;  // the whole font file
    std::string_view provenance;
};

// In the order of the big-text window's list.
extern const std::array<BuiltinFigletFont, 18> BUILTIN_FIGLET_FONTS;

inline std::span<const BuiltinFigletFont, 18> builtin_figlet_fonts() { return BUILTIN_FIGLET_FONTS; }

// Each provenance note once, in table order: where the fonts come from and
// under which licence (the About dialog's credits).
std::vector<std::string_view> builtin_figlet_credits();

// The file name without its extension: what the "big-font" preference holds.
std::string_view figlet_font_stem(std::string_view file_name);

struct BuiltinFigletFonts {
    std::vector<FigletFont> fonts;     // table order
    std::vector<std::string> previews; // "Abc" in each font, rows joined by line feeds
};

// Reads every built-in font and lays out its preview; a font that does not
// read stops the program.
BuiltinFigletFonts load_builtin_figlet_fonts();

}  // namespace quillmere::io
