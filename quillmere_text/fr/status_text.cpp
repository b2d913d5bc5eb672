/*
 * Gives the French wording of the status texts as a table of fixed rows, with one plural pattern
 * kept outside it.
 */
#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// Row 11 uses {0} twice, so one argument of 32 gives "Rogné à 32 × 32". A row left off the end
// would still compile and leave an empty text.
const std::array<std::string_view, status_text_count> status_texts_fr{
    /* 0 */ "La couleur seule n'efface rien : activez Glyphe ou Fond",
    /* 1 */ "Écrit : Glyphe seul",
    /* 2 */ "Écrit : Couleur seule",
    /* 3 */ "Écrit : Fond seul",
    /* 4 */ "Écrit : Glyphe et Couleur",
    /* 5 */ "Écrit : Glyphe et Fond",
    /* 6 */ "Écrit : Couleur et Fond",
    /* 7 */ "Remplissage : partout dans cette image",
    /* 8 */ "Remplissage : partout dans chaque image",
    /* 9 */ "Rien à coller dans ce texte",
    /* 10 */ "1 caractère absent de la police : laissé vide",
    /* 11 */ "Rogné à {0} × {0}",
    /* 12 */ "Rogné · {0} pour revenir",
    /* 13 */ "Grille",
    /* 14 */ "Transparence",
    /* 15 */ "Polices…",
    /* 16 */ "pose le collage flottant",
    /* 17 */ "abandonne le collage flottant",
    /* 18 */ "Sans titre",
    /* 19 */ "Ce calque ne peut pas recevoir de cases : le collage reste flottant",
    /* 20 */ "La police est pleine : le collage reste flottant",
    /* 21 */ "La police est pleine : rien n'a été collé",
};

// Row 10 has its 1 written into the text; this pattern takes the count as {0} and has the plural
// endings.
const std::string_view characters_not_in_font_other_fr{"{0} caractères absents de la police : laissés vides"};

}  // namespace quillmere::text
