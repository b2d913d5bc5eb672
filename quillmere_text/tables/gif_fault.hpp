#pragma once
// Why a GIF export stopped inside the program itself, one row per value in the
// order that numbers them: name, English text, French text.
// QUILLMERE_GIF_FAULTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_GIF_FAULTS(row) \
    row(LostState, "export lost its state", "l'export a perdu son état") \
    row(MissingFrame, "missing frame", "image manquante") \
    row(RenderFailed, "could not render frame", "impossible de rendre l'image") \
    row(InvalidMemoryLimit, "invalid memory limit", "limite de mémoire invalide") \
    row(MissingPalette, "missing palette", "palette manquante") \
    row(MissingTransparencyEntry, "missing transparency entry", "entrée de transparence manquante") \
    row(MissingExactColor, "missing exact color", "couleur exacte manquante")
