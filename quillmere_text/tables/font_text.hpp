#pragma once
// The font library texts, one row per kind in the order that numbers the kinds:
// name, English text, French text. Rows of kinds that carry data hold their
// pattern with {0}, {1} … placeholders.
// QUILLMERE_FONT_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_FONT_TEXTS(row) \
    row(MyFont, "My font", "Ma police") \
    row(FontSuffix, " font", " police") \
    row(DocumentFont, "Document font", "Police du document") \
    row(Fonts, "Fonts", "Polices") \
    row(MatchingCharactersChange, \
        "Matching characters change throughout the drawing.\nUnmatched glyphs are kept and fitted to the new cell size.", \
        "Les caractères correspondants changent dans tout le dessin.\nLes glyphes sans correspondance sont gardés et ajustés à la nouvelle taille de case.") \
    row(FontLacks, "This font lacks {0} of the drawing ({1}).", "Il manque à cette police {0} du dessin ({1}).") \
    row(EveryCharacterInFont, \
        "Every character of the drawing is in this font.", \
        "Tous les caractères du dessin sont dans cette police.") \
    row(ReplaceWithClosest, \
        "Replace them with the closest characters", \
        "Les remplacer par les caractères les plus proches") \
    row(ConversionStartFailed, \
        "Could not start font conversion: {0}", \
        "Impossible de lancer la conversion de la police : {0}") \
    row(FileNotReadToEnd, \
        "The font file could not be read to the end.", \
        "Le fichier de police n'a pas pu être lu jusqu'au bout.") \
    row(ConversionUnfinished, \
        "Font conversion could not finish.", \
        "La conversion de la police n'a pas pu aboutir.") \
    row(Cell, "Cell", "Case") \
    row(PixelSize, "{0} px", "{0} px") \
    row(PixelSuffix, " px", " px") \
    row(PixelSizeDecimal, "{0} px", "{0} px") \
    row(AllPrintableImported, \
        "All supported printable characters are imported. Pixels outside the cell are clipped.", \
        "Tous les caractères imprimables pris en charge sont importés. Les pixels hors de la case sont coupés.") \
    row(ReadStartFailed, \
        "Could not start reading the font: {0}", \
        "Impossible de commencer la lecture de la police : {0}") \
    row(ExportQuillface, "Export .quillface…", "Exporter en .quillface…") \
    row(SizeAndCount, "{0}×{1} · {2}", "{0}×{1} · {2}") \
    row(ThisDrawing, "This drawing", "Ce dessin") \
    row(BuiltIn, "Built-in", "Fournies") \
    row(Yours, "Yours", "Les vôtres") \
    row(NoneYet, \
        "None yet. Import a font to keep it here.", \
        "Aucune pour l'instant. Importez une police pour la garder ici.") \
    row(Import, "Import…", "Importer…") \
    row(ShowsSheetBigger, "shows the sheet of glyphs bigger", "montre la planche de glyphes en plus grand") \
    row(ShowsSheetSmaller, "shows the sheet of glyphs smaller", "montre la planche de glyphes en plus petit") \
    row(ClosesCharacters, "closes the characters", "ferme les caractères") \
    row(AddsFontFromFile, "adds a font from a file", "ajoute une police depuis un fichier") \
    row(KeepsFontForDrawing, "keeps this font for the drawing", "garde cette police pour le dessin") \
    row(GivesOwnFontBack, "gives the drawing its own font back", "rend au dessin sa propre police") \
    row(TriesFontOnDrawing, "tries this font on the drawing", "essaie cette police sur le dessin") \
    row(LackingBecomeClosest, \
        "the characters the font lacks become the closest it has", \
        "les caractères qui manquent à la police deviennent les plus proches qu'elle a") \
    row(DrawsOwnGlyph, \
        "draws a glyph of your own for a character", \
        "dessine votre propre glyphe pour un caractère") \
    row(MakesVariant, \
        "makes a variant of its own; the drawing keeps the original", \
        "crée une variante à part ; le dessin garde l'original") \
    row(DeletesFromYourFonts, "deletes this font from your fonts", "supprime cette police de vos polices") \
    row(KeepsTheFont, "keeps the font", "garde la police") \
    row(Converting, "Converting…", "Conversion…") \
    row(From, "From {0}", "Depuis {0}") \
    row(Size, "Size", "Taille") \
    row(Ink, "Ink", "Encre") \
    row(Rename, "Rename", "Renommer") \
    row(Delete, "Delete", "Supprimer") \
    row(KeepInMyFonts, "Keep in my fonts", "Garder dans mes polices") \
    row(RemoveFromList, "Remove from list", "Retirer de la liste") \
    row(DeleteFontQuestion, \
        "Delete the font {0} from your fonts? Drawings that use it keep their copy.", \
        "Supprimer la police {0} de vos polices ? Les dessins qui l'utilisent gardent leur copie.") \
    row(LibraryReadFailed, \
        "Could not read the font library: {0}", \
        "Impossible de lire la bibliothèque de polices : {0}") \
    row(UseShortName, \
        "Use a short font name with letters, numbers, spaces, dashes or underscores.", \
        "Utilisez un nom de police court, fait de lettres, de chiffres, d'espaces, de tirets ou de traits de soulignement.") \
    row(ChooseDifferentName, \
        "Choose a different name for this font.", \
        "Choisissez un autre nom pour cette police.") \
    row(NoLongerInLibrary, \
        "This font is no longer in the library.", \
        "Cette police n'est plus dans la bibliothèque.") \
    row(NoGlyph, "No glyph", "Aucun glyphe") \
    row(NoGlyphBackgroundsOnly, "No glyph: paint backgrounds only", "Aucun glyphe : ne peindre que les fonds") \
    row(TypeAGlyph, "Type a glyph", "Tapez un glyphe") \
    row(NoGlyphForCharacter, "No glyph for “{0}” in this font.", "Pas de glyphe pour « {0} » dans cette police.") \
    row(GlyphNamed, "Glyph {0}", "Glyphe {0}") \
    row(FontSummary, "{0} · {1} · {2}×{3}", "{0} · {1} · {2}×{3}") \
    row(BiggerGlyphs, "Bigger glyphs", "Glyphes plus grands") \
    row(SmallerGlyphs, "Smaller glyphs", "Glyphes plus petits") \
    row(Characters, "Characters", "Caractères") \
    row(Recent, "Recent", "Récents") \
    row(NoGlyphUsedYet, "No glyph used yet", "Aucun glyphe utilisé pour l'instant") \
    row(CategoryGlyphCount, "{0}: 1 glyph", "{0} : 1 glyphe") \
    row(Letters, "Letters", "Lettres") \
    row(Digits, "Digits", "Chiffres") \
    row(Punctuation, "Punctuation", "Ponctuation") \
    row(Math, "Math", "Maths") \
    row(Arrows, "Arrows", "Flèches") \
    row(Lines, "Lines", "Traits") \
    row(Blocks, "Blocks", "Blocs") \
    row(Geometric, "Geometric", "Formes") \
    row(Braille, "Braille", "Braille") \
    row(Other, "Other", "Autres") \
    row(Mine, "Mine", "Les miens") \
    row(All, "All", "Tous") \
    row(NewGlyph, "New glyph", "Nouveau glyphe") \
    row(SelectGlyphToEdit, \
        "Select a glyph to edit its pixels.", \
        "Sélectionnez un glyphe pour modifier ses pixels.") \
    row(CharacterCode, "{0} · U+{1}", "{0} · U+{1}") \
    row(Uses, "{0} uses", "{0} utilisation{1}") \
    row(EditsUpdateEveryUse, \
        "Edits update every use in the drawing.", \
        "Les modifications s'appliquent à chaque utilisation dans le dessin.") \
    row(GlyphPixels, "Glyph pixels", "Pixels du glyphe") \
    row(DrawEraseHelp, "Left: draw · Right: erase", "Gauche : dessiner · Droite : effacer") \
    row(DuplicateGlyph, "Duplicate glyph", "Dupliquer le glyphe") \
    row(CreateIndependentVariant, \
        "Create an independent variant; the drawing keeps the original.", \
        "Créer une variante indépendante ; le dessin garde l'original.") \
    row(CharacterOptional, "Character (optional)", "Caractère (facultatif)") \
    row(LeaveEmptyForSymbol, \
        "Leave empty for a drawing symbol without a keyboard character.", \
        "Laissez vide pour un symbole de dessin sans caractère du clavier.") \
    row(CreateGlyph, "Create glyph", "Créer le glyphe") \
    row(UseUnassignedCharacter, \
        "Use one unassigned, printable character.", \
        "Utilisez un caractère imprimable non attribué.") \
    row(Utf8Incomplete, \
        "incomplete utf-8 byte sequence from index {0}", \
        "séquence d'octets UTF-8 incomplète à partir de la position {0}") \
    row(Utf8Invalid, \
        "invalid utf-8 sequence of {0} bytes from index {1}", \
        "séquence UTF-8 invalide de {0} octet{2} à partir de la position {1}")
