#pragma once
// Small pieces of a row of widgets.
#include <string_view>

struct ImFont;

namespace quillmere::app {

// A thin upright line between two items of a row, with spacing on both sides
// and inset from the row's top and bottom.
void upright_separator(float height, float spacing, float inset);
// The width of the text in the current font.
float text_width(std::string_view text);
// The width of the text in a font at a size, as the font lays it out (not
// rounded up to a whole pixel, as the current font's width is).
float text_width_in(ImFont* font, float size, std::string_view text);
// The width a button or field needs for the sample text, its padding on both sides included.
float sample_text_width(std::string_view sample);
// A label with no text, holding a row's place.
void empty_label();
// A blank that brings the row's next items, of the given width all told,
// flush with its right end (in whole 1/32 pixels); none when they overfill it.
void push_to_right(float row_width, float items_width, float height);

}  // namespace quillmere::app
