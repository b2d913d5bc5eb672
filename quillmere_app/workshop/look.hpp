#pragma once
// The few looks the workshop's panels share: the scroll bars of its scroll
// areas and the muted section headings.
#include <string_view>

#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

inline constexpr ui::Rgba workshop_warning = DANGER;

// Solid bars 6 points wide, a handle at least 12 long, 2 points from the content.
class ScrollLook {
public:
    ScrollLook();
    ~ScrollLook();
    ScrollLook(const ScrollLook&) = delete;
    ScrollLook& operator=(const ScrollLook&) = delete;
};

// A separator, then the text in the muted colour.
void section_heading(std::string_view text);

}  // namespace quillmere::app
