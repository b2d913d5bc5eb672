/*
 * Gives the French wording of the layer texts and motion property names as fixed tables, whose
 * rows are found by position, so their order carries the meaning. A placeholder such as {0} marks
 * where a value is filled in.
 */
#include "quillmere_text/tables.hpp"

namespace quillmere::text {

const std::array<std::string_view, layer_text_count> layer_texts_fr{
    /* 0 */ "Déplacer le calque",
    /* 1 */ "Déplacer le calque",
    /* 2 */ "Glisser avec Déplacer le calque",
    /* 3 */ "Tourner le calque",
    /* 4 */ "Maj + glisser avec Déplacer le calque",
    /* 5 */ "Redimensionner le calque",
    /* 6 */ "Ctrl + glisser avec Déplacer le calque",
    /* 7 */ "Calque",
    /* 8 */ "la place, la taille, l'angle et l'opacité du calque",
    /* 9 */ "laisse la valeur changer d'une image à l'autre",
    /* 10 */ "garde une seule valeur pour toutes les images",
    /* 11 */ "{0}",
    /* 12 */ "Réglages de {0}",
    /* 13 */ "Calque {0}",
    /* 14 */ "Groupe {0}",
    /* 15 */ "{0}",
    /* 16 */ "Animer : {0}",
    /* 17 */ "Ne plus animer : {0} (animé)",
    /* 18 */ "Ne plus animer : {0} (clé sur cette image)",
    /* 19 */ "{0} {1}",
    /* 20 */ "X",
    /* 21 */ "Y",
    /* 22 */ " %",
    /* 23 */ "°",
};

// Read by the number of the MotionProperty: index 2 gives "Échelle". Reordering the enum means
// reordering these names.
const std::array<std::string_view, motion_property_count> motion_property_names_fr{
    "Position", "Ancre", "Échelle", "Rotation", "Opacité",
};

}  // namespace quillmere::text
