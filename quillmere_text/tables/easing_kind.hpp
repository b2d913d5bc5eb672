#pragma once
// The easing curves of motion keys, one row per value in the order that numbers
// them: name, English text, French text.
// QUILLMERE_EASING_KINDS(row) calls row(name, english, french) for each row.
#define QUILLMERE_EASING_KINDS(row) \
    row(Linear, "Linear", "Linéaire") \
    row(EaseIn, "Ease in", "Accélérer") \
    row(EaseOut, "Ease out", "Ralentir") \
    row(EaseInOut, "Ease in-out", "Accélérer et ralentir") \
    row(Hold, "Hold", "Constant")
