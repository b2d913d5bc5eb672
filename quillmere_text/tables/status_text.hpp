#pragma once
// The status bar texts, one row per kind in the order that numbers the kinds:
// name, English text, French text. Rows of kinds that carry data hold their
// pattern with {0}, {1} … placeholders.
// QUILLMERE_STATUS_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_STATUS_TEXTS(row) \
    row(ColorAloneErasesNothing, \
        "Color alone erases nothing: turn on Glyph or Background", \
        "La couleur seule n'efface rien : activez Glyphe ou Fond") \
    row(WritesGlyphOnly, "Writes: Glyph only", "Écrit : Glyphe seul") \
    row(WritesColorOnly, "Writes: Color only", "Écrit : Couleur seule") \
    row(WritesBackgroundOnly, "Writes: Background only", "Écrit : Fond seul") \
    row(WritesGlyphAndColor, "Writes: Glyph and Color", "Écrit : Glyphe et Couleur") \
    row(WritesGlyphAndBackground, "Writes: Glyph and Background", "Écrit : Glyphe et Fond") \
    row(WritesColorAndBackground, "Writes: Color and Background", "Écrit : Couleur et Fond") \
    row(FillEverywhereInFrame, "Fill: everywhere in this frame", "Remplissage : partout dans cette image") \
    row(FillEverywhereInEveryFrame, "Fill: everywhere in every frame", "Remplissage : partout dans chaque image") \
    row(NothingToPaste, "Nothing to paste from this text", "Rien à coller dans ce texte") \
    row(CharactersNotInFont, \
        "1 character not in the font: left empty", \
        "1 caractère absent de la police : laissé vide") \
    row(CutTo, "Cut to {0} × {0}", "Rogné à {0} × {0}") \
    row(Cropped, "Cropped · {0} restores", "Rogné · {0} pour revenir") \
    row(Grid, "Grid", "Grille") \
    row(Transparency, "Transparency", "Transparence") \
    row(Fonts, "Fonts…", "Polices…") \
    row(SetsFloatingPasteDown, "sets the floating paste down", "pose le collage flottant") \
    row(DropsFloatingPaste, "drops the floating paste", "abandonne le collage flottant") \
    row(Untitled, "Untitled", "Sans titre") \
    row(PasteLayerRefuses, \
        "This layer cannot take cells: the paste stays floating", \
        "Ce calque ne peut pas recevoir de cases : le collage reste flottant") \
    row(PasteFontFull, \
        "The font is full: the paste stays floating", \
        "La police est pleine : le collage reste flottant") \
    row(PasteFontFullNothingPasted, \
        "The font is full: nothing was pasted", \
        "La police est pleine : rien n'a été collé")
