#pragma once
// The properties a layer animates, one row per value in the order that numbers
// them: name, English text, French text.
// QUILLMERE_MOTION_PROPERTIES(row) calls row(name, english, french) for each row.
#define QUILLMERE_MOTION_PROPERTIES(row) \
    row(Position, "Position", "Position") \
    row(Anchor, "Anchor", "Ancre") \
    row(Scale, "Scale", "Échelle") \
    row(Rotation, "Rotation", "Rotation") \
    row(Opacity, "Opacity", "Opacité")
