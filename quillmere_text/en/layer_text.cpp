/*
 * Supplies the English layer texts as rows found by position, with {0} and {1} standing for values
 * filled in later.
 */
#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// The number before a row is its index, so a row put in the middle shifts those after it. A
// missing row would still compile and leave an empty text at the end.
const std::array<std::string_view, layer_text_count> layer_texts_en{
    /* 0 */ "Move layer",
    /* 1 */ "Move the layer",
    /* 2 */ "Drag with Move layer",
    /* 3 */ "Turn the layer",
    /* 4 */ "Shift + drag with Move layer",
    /* 5 */ "Scale the layer",
    /* 6 */ "Ctrl + drag with Move layer",
    /* 7 */ "Layer",
    /* 8 */ "the place, the size, the turn and the opacity of the layer",
    /* 9 */ "lets the value change from frame to frame",
    /* 10 */ "keeps one value for every frame",
    /* 11 */ "{0}",
    /* 12 */ "Settings of {0}",
    /* 13 */ "Layer {0}",
    /* 14 */ "Group {0}",
    /* 15 */ "{0}",
    /* 16 */ "Animate {0}",
    /* 17 */ "Stop animating {0} (animated)",
    /* 18 */ "Stop animating {0} (key at this frame)",
    /* 19 */ "{0} {1}",
    /* 20 */ "X",
    /* 21 */ "Y",
    /* 22 */ " %",
    /* 23 */ "°",
};

// Position is the index here too, from Position at 0 to Opacity at 4.
const std::array<std::string_view, motion_property_count> motion_property_names_en{
    "Position", "Anchor", "Scale", "Rotation", "Opacity",
};

}  // namespace quillmere::text
