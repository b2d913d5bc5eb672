#pragma once
// The conversion texts, one row per kind in the order that numbers the kinds:
// name, English text, French text. Rows of kinds that carry data hold their
// pattern with {0}, {1} … placeholders.
// QUILLMERE_CONVERT_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_CONVERT_TEXTS(row) \
    row(ConvertImage, "Convert image", "Convertir une image") \
    row(ClickCellToReplace, \
        "Click a cell to replace every cell of the same shade", \
        "Cliquez sur une case pour remplacer toutes les cases de la même nuance") \
    row(ConvertingProgress, "Converting… {0} / {1}", "Conversion… {0} / {1}") \
    row(CellsShareShade, "{0} cells share this shade", "{0} case{1} de cette nuance") \
    row(ImageOf, "Image {0} of {1}", "Image {0} sur {1}") \
    row(ResultSummary, \
        "Result: a new layer “{0}”, {1} colours added to the palette", \
        "Résultat : un nouveau calque « {0} », {1} couleur{2} ajoutée{2} à la palette") \
    row(HoldToCompare, "Hold to compare with the image", "Maintenir pour comparer avec l'image") \
    row(Seed, "Seed", "Graine") \
    row(Shuffle, "Shuffle", "Mélanger") \
    row(HintApply, "writes the conversion into the drawing", "écrit la conversion dans le dessin") \
    row(HintCancel, "closes without converting", "ferme sans convertir") \
    row(HintCompare, "shows the image while it is held", "montre l'image tant qu'on appuie") \
    row(HintGlyphs, "the glyphs the conversion may use", "les glyphes que la conversion peut prendre") \
    row(HintShuffle, "tries other settings at random", "essaie d'autres réglages au hasard") \
    row(HintShape, "glyphs that follow the shapes", "des glyphes qui suivent les formes") \
    row(HintDensity, "glyphs as dark as the image", "des glyphes aussi sombres que l'image") \
    row(HintEdges, "lines along the edges", "des traits le long des contours") \
    row(HintBlocks, "block glyphs, like pixels", "des glyphes pleins, comme des pixels") \
    row(HintDrawingPalette, "the colors of the drawing", "les couleurs du dessin") \
    row(HintFromImage, "colors taken from the image", "des couleurs prises dans l'image") \
    row(HintLock, "keeps this section as it is when shuffling", "garde cette section telle quelle au mélange") \
    row(HintBan, "the conversion never uses this glyph", "la conversion n'utilise jamais ce glyphe") \
    row(HintFavourite, "the conversion prefers this glyph", "la conversion préfère ce glyphe") \
    row(Lock, "Lock {0}", "Verrouiller {0}") \
    row(NoBlockGlyphs, "This font has no block glyphs.", "Cette police n'a pas de glyphes de blocs.") \
    row(Edit, "Edit…", "Modifier…") \
    row(MethodSection, "METHOD", "MÉTHODE") \
    row(SizeSection, "SIZE", "TAILLE") \
    row(ImageSection, "IMAGE", "IMAGE") \
    row(GlyphsSection, "GLYPHS", "GLYPHES") \
    row(ColoursSection, "COLOURS", "COULEURS") \
    row(DitherSection, "DITHER", "TRAMAGE") \
    row(Shape, "Shape", "Forme") \
    row(Density, "Density", "Densité") \
    row(Edges, "Edges", "Contours") \
    row(Blocks, "Blocks", "Blocs") \
    row(EdgeThreshold, "Edge threshold", "Seuil des contours") \
    row(Brightness, "Brightness", "Luminosité") \
    row(Contrast, "Contrast", "Contraste") \
    row(Gamma, "Gamma", "Gamma") \
    row(Sharpen, "Sharpen", "Netteté") \
    row(DetailTexture, "Detail ↔ Texture", "Détail ↔ Texture") \
    row(Count, "Count", "Nombre") \
    row(Dither, "Dither", "Tramage") \
    row(Variants, "Variants", "Variantes") \
    row(DrawingPalette, "Drawing palette", "Palette du dessin") \
    row(FromImage, "From image", "De l'image") \
    row(GridSummary, "{0} × {1} cells · pitch {2} {3}×{4}", "{0} × {1} cases · pas {2} {3}×{4}") \
    row(Allowed, "allowed", "autorisé") \
    row(Banned, "banned", "banni") \
    row(Favourite, "favourite", "favori") \
    row(InRamp, "in the ramp", "dans la gamme") \
    row(OutOfRamp, "out of the ramp", "hors de la gamme") \
    row(GlyphsInRamp, "{0} glyphs in the ramp", "{0} glyphe{1} dans la gamme") \
    row(RuleCounts, "{0} allowed · {1} banned · {2} favourite", "{0} autorisé{3} · {1} banni{4} · {2} favori{5}") \
    row(SelectedShadeSection, "SELECTED SHADE", "NUANCE CHOISIE") \
    row(GlyphMatchesSection, "GLYPH · BEST MATCHES FIRST", "GLYPHE · MEILLEURS D'ABORD") \
    row(ForegroundSection, "FOREGROUND · NEARBY COLOURS", "ENCRE · COULEURS VOISINES") \
    row(BackgroundSection, "BACKGROUND · NEARBY COLOURS", "FOND · COULEURS VOISINES") \
    row(ReplacementsSection, "REPLACEMENTS", "REMPLACEMENTS") \
    row(ReplacementsNote, \
        "Each one undoes on its own. They stay valid when sliders move.", \
        "Chacun s'annule seul. Ils restent valables quand les curseurs bougent.") \
    row(GlyphOnColour, "“{0}” on #{1}", "« {0} » sur #{1}") \
    row(InkCells, "ink #{0} · {1} cells", "encre #{0} · {1} case{2}") \
    row(Empty, "Empty", "Vide") \
    row(GlyphChoice, "Glyph {0} · {1}", "Glyphe {0} · {1}") \
    row(ColourChoice, "{0} #{1}{2}", "{0} #{1}{2}") \
    row(BanGlyph, "Ban glyph", "Bannir le glyphe") \
    row(FavouriteGlyph, "Favourite glyph", "Glyphe favori") \
    row(Cells, "{0} cells", "{0} case{1}") \
    row(RemoveRule, "Remove rule {0}", "Retirer la règle {0}") \
    row(PastedImage, "Pasted image", "Image collée") \
    row(TooLargeToConvert, \
        "This drawing is too large to convert (at most {0} cells at this pitch).", \
        "Ce dessin est trop grand pour être converti (au plus {0} cases à ce pas).") \
    row(StartFailed, "Could not start the conversion: {0}", "Impossible de lancer la conversion : {0}") \
    row(StoppedUnexpectedly, \
        "The conversion stopped unexpectedly.", \
        "La conversion s'est arrêtée de façon inattendue.")
