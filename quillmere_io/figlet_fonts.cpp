/*
 * Turns the embedded font table into parsed fonts with ready previews, and collects its credits.
 * Fonts are read first and the previews drawn from them afterwards, so both lists share one index.
 */
#include "quillmere_io/figlet_fonts.hpp"

#include <algorithm>

namespace quillmere::io {

// Cuts at the last dot only, so "a.b.flf" gives "a.b". The result is a view into file_name and
// lives no longer than its text.
std::string_view figlet_font_stem(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

std::vector<std::string_view> builtin_figlet_credits() {
    std::vector<std::string_view> credits;
    for (const BuiltinFigletFont& entry : BUILTIN_FIGLET_FONTS)
        if (std::find(credits.begin(), credits.end(), entry.provenance) == credits.end())
            credits.push_back(entry.provenance);
    return credits;
}

BuiltinFigletFonts load_builtin_figlet_fonts() {
    BuiltinFigletFonts out;
    out.fonts.reserve(BUILTIN_FIGLET_FONTS.size());
    for (const BuiltinFigletFont& entry : BUILTIN_FIGLET_FONTS) {
        auto font = parse_figlet_font(entry.text);
        // This call does not return, so the dereference below has a font.
        if (!font) stop_on_invalid_builtin_font(entry.display_name, font.error());
        out.fonts.push_back(std::move(*font));
    }
    out.previews.reserve(out.fonts.size());
    for (const FigletFont& font : out.fonts) {
        const std::vector<std::string> rows = layout_figlet_text(font, "Abc");
        std::string preview;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) preview += '\n';
            preview += rows[i];
        }
        out.previews.push_back(std::move(preview));
    }
    return out;
}

}  // namespace quillmere::io
