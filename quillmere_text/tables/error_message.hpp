#pragma once
// The error messages, one row per kind in the order that numbers the kinds:
// name, English text, French text. Rows of kinds that carry data hold their
// pattern with {0}, {1} … placeholders.
// QUILLMERE_ERROR_MESSAGES(row) calls row(name, english, french) for each row.
#define QUILLMERE_ERROR_MESSAGES(row) \
    row(BadCanvasSize, "canvas must be 1 to {0} cells per side", "le canevas fait de 1 à {0} cases de côté") \
    row(NoLayer, "a document needs at least one layer", "un document a besoin d'au moins un calque") \
    row(NoFrame, "a document needs at least one frame", "un document a besoin d'au moins une image") \
    row(CelCount, "expected one cel per layer and frame", "il faut un dessin par calque et par image") \
    row(BadBlocks, \
        "the drawings of the frames are not in one run per layer", \
        "les dessins des images ne forment pas une seule suite par calque") \
    row(TooManyCells, "too many cells: {0}", "trop de cases : {0}") \
    row(CelSize, "a cel does not match the canvas size", "un dessin ne correspond pas à la taille du canevas") \
    row(UnknownGlyph, "unknown glyph {0}", "glyphe {0} inconnu") \
    row(UnknownColor, "unknown color {0}", "couleur {0} inconnue") \
    row(BadTag, "tag {0} does not fit the frames", "l'étiquette {0} sort des images") \
    row(BadMirror, "a mirror axis lies outside the canvas", "un axe de symétrie est hors du canevas") \
    row(BadPicture, \
        "a picture is at least 1 by 1 pixel and holds 4 bytes per pixel", \
        "une image fait au moins 1 pixel sur 1 et compte 4 octets par pixel") \
    row(BadPlacement, \
        "a reference needs an opacity of 0 to 100, a width of 1 to {0} pixels and a position within {1} pixels of the corner", \
        "une référence demande une opacité de 0 à 100, une largeur de 1 à {0} pixels et une position à {1} pixels au plus du coin") \
    row(BadGroups, \
        "a layer is deeper than its group allows, or in more than {0} groups", \
        "un calque est plus profond que son groupe ne le permet, ou dans plus de {0} groupes") \
    row(Outdated, \
        "the drawing changed since the layer was computed", \
        "le dessin a changé depuis le calcul du calque") \
    row(BadCellSize, \
        "cell size must be 1 to {0} pixels per side", \
        "la taille de case doit être de 1 à {0} pixels de côté") \
    row(BadBitmapSize, \
        "glyph bitmap does not match the cell size", \
        "le bitmap du glyphe ne correspond pas à la taille de case") \
    row(DuplicateId, "glyph {0} is defined twice", "le glyphe {0} est défini deux fois") \
    row(IdExhausted, "no unused glyph identifier remains", "il ne reste aucun identifiant de glyphe libre") \
    row(TooManyGlyphs, "a font holds at most {0} glyphs", "une police contient au plus {0} glyphes") \
    row(UnusableCharacter, "use a printable character", "utilisez un caractère imprimable") \
    row(CharacterTaken, "another glyph already stands for {0}", "un autre glyphe représente déjà {0}") \
    row(NoSuchCel, "no such layer or frame", "ce calque ou cette image n'existe pas") \
    row(OutOfBounds, "cell outside the canvas", "case hors du canevas") \
    row(BadCanvas, "the canvas does not fit the document", "le canevas ne correspond pas au document") \
    row(NoReference, "the drawing has no reference", "le dessin n'a pas de référence") \
    row(ColorInUse, "color {0} is still in use", "la couleur {0} est encore utilisée") \
    row(TooManyCellsNotice, "Too many cells: {0}", "Trop de cases : {0}") \
    row(LayerLocked, "Layer locked: unlock it to type", "Calque verrouillé : déverrouillez-le pour écrire") \
    row(PosedLayer, \
        "Layer turned or scaled: this tool needs it straight", \
        "Calque pivoté ou mis à l'échelle : cet outil le veut droit") \
    row(FilterGlyphMissing, \
        "The font no longer has this glyph: pick another", \
        "La police n'a plus ce glyphe : choisissez-en un autre") \
    row(FilterLayerLocked, \
        "Layer locked or a group: pick an unlocked layer to apply a filter", \
        "Calque verrouillé ou groupe : choisissez un calque déverrouillé pour appliquer un filtre") \
    row(EffectLimit, "A layer holds {0} effects at most", "Un calque porte {0} effets au plus") \
    row(ApplyLayerLocked, \
        "A layer is locked: unlock it to apply the effect", \
        "Un calque est verrouillé : déverrouillez-le pour appliquer l'effet") \
    row(ApplyEffectOff, \
        "Effect turned off: turn it on to apply it", \
        "Effet désactivé : activez-le pour l'appliquer") \
    row(ApplyEffectNotFirst, \
        "Only the first effect applies: move it to the top", \
        "Seul le premier effet s'applique : placez-le en haut") \
    row(ApplyGroupHasEffects, \
        "A layer in the group has an effect on: apply or turn it off first", \
        "Un calque du groupe a un effet actif : appliquez-le ou désactivez-le d'abord") \
    row(ApplyFontTrial, \
        "Fonts are being tried: apply or cancel the font first", \
        "Des polices sont à l'essai : appliquez ou annulez d'abord la police") \
    row(NoSuchFrame, "no such frame", "cette image n'existe pas") \
    row(BadScale, "scale must be 1 to {0}", "l'échelle va de 1 à {0}") \
    row(ExportTooLargeAtScaleOne, \
        "the image would be too large even at scale 1; use a smaller canvas or font", \
        "l'image serait trop grande même à l'échelle 1 ; utilisez un canevas ou une police plus petits") \
    row(ExportTooLarge, \
        "the image would be too large; lower the scale", \
        "l'image serait trop grande ; baissez l'échelle") \
    row(EncodePng, "PNG encoding failed: {0}", "l'encodage PNG a échoué : {0}") \
    row(ExportFinished, "the export already finished", "l'export est déjà terminé") \
    row(GifBadScale, "scale must be 1 to {0}", "l'échelle va de 1 à {0}") \
    row(GifTooLarge, \
        "image too large; reduce the scale or canvas size", \
        "image trop grande ; réduisez l'échelle ou la taille du canevas") \
    row(GifTooManyColorsTransparent, \
        "too many colors for exact export: at most 255 opaque colors per image with transparency", \
        "trop de couleurs pour un export exact : 255 couleurs opaques au plus par image avec transparence") \
    row(GifTooManyColors, \
        "too many colors for exact export: at most 256 colors per image", \
        "trop de couleurs pour un export exact : 256 couleurs au plus par image") \
    row(GifFileTooLarge, \
        "file too large; reduce the scale or animation length", \
        "fichier trop volumineux ; réduisez l'échelle ou la durée de l'animation") \
    row(GifOutOfMemory, \
        "not enough memory; reduce the scale or canvas size", \
        "mémoire insuffisante ; réduisez l'échelle ou la taille du canevas") \
    row(GifPlaybackTooLarge, "file too large", "fichier trop volumineux") \
    row(GifPlaybackSize, "image too large or empty", "image trop grande ou vide") \
    row(GifNoImages, "animation has no images", "l'animation n'a aucune image") \
    row(GifUnsupportedDisposal, \
        "unsupported disposal in prepared animation", \
        "disposition non prise en charge dans l'animation préparée") \
    row(GifOutsideCanvas, "frame outside canvas", "image hors du canevas") \
    row(GifFinished, "export already finished", "export déjà terminé") \
    row(GifCodec, "{0}", "{0}") \
    row(GifInternal, "{0}", "{0}") \
    row(Overflow, "file too large", "fichier trop volumineux") \
    row(ImportInvalidOptions, \
        "Use cells from 1 to {0} pixels, a finite pixel height above 0 and at most {1}, and a threshold from 1 to 255.", \
        "Utilisez des cases de 1 à {0} pixels, une hauteur de pixel finie, supérieure à 0 et d'au plus {1}, et un seuil de 1 à 255.") \
    row(ImportFileTooLarge, \
        "Font file exceeds the {0} MiB import limit.", \
        "Le fichier de police dépasse la limite d'import de {0} Mio.") \
    row(ImportInvalidFont, \
        "This file is not a valid supported outline font.", \
        "Ce fichier n'est pas une police vectorielle valide prise en charge.") \
    row(ImportNoCharacters, \
        "This font has no supported non-control Unicode characters.", \
        "Cette police n'a aucun caractère Unicode pris en charge hors caractères de contrôle.") \
    row(ImportTooManyGlyphs, \
        "Font exceeds the {0} character import limit.", \
        "La police dépasse la limite d'import de {0} caractères.") \
    row(ImportResourceLimit, \
        "Font exceeds an import resource limit (64 Mi pixels, 1024 pixels per raster side, 8192 outline commands per glyph, 4 Mi commands in total, 32 Ki glyph parts walked per glyph, 16 Mi in total, 64 Ki charstring operations per glyph, 32 Mi in total, or 64 character maps). Try smaller cells or a smaller pixel height.", \
        "La police dépasse une limite de ressources de l'import (64 Mi pixels, 1024 pixels par côté de trame, 8192 commandes de contour par glyphe, 4 Mi commandes en tout, 32 Ki parties de glyphe parcourues par glyphe, 16 Mi en tout, 64 Ki opérations de charstring par glyphe, 32 Mi en tout, ou 64 tables de caractères). Essayez des cases plus petites ou une hauteur de pixel plus petite.") \
    row(ImportFinished, "This import already finished.", "Cet import est déjà terminé.") \
    row(NotAnImage, \
        "This file is not a PNG, JPEG or GIF image.", \
        "Ce fichier n'est pas une image PNG, JPEG ou GIF.") \
    row(Unreadable, "The image could not be read: {0}", "Impossible de lire l'image : {0}") \
    row(ReadAlready, "it was read already", "elle a déjà été lue") \
    row(ReadTooBig, "it is larger than {0} MiB", "elle dépasse {0} Mio") \
    row(ReadPixelBytes, \
        "{0} bytes of pixels are not an image of {1} by {2} pixels", \
        "{0} octets de pixels ne font pas une image de {1} sur {2} pixels") \
    row(ReadNoMemory, "there is not enough memory to read it", "la mémoire manque pour la lire") \
    row(ReadColorKind, \
        "its colors are of a kind that is not read", \
        "ses couleurs sont d'un type qui n'est pas lu") \
    row(ReadHeader, "its header could not be read", "son en-tête n'a pas pu être lu") \
    row(ReadCutShort, "unexpected end of file", "fin de fichier inattendue") \
    row(ReadJpegDamaged, "the JPEG data is damaged", "les données JPEG sont endommagées") \
    row(ReadNoScreen, "its screen has no size", "son écran n'a pas de taille") \
    row(ReadNoImage, "it holds no image", "elle ne contient aucune image") \
    row(ReadCodec, "{0}", "{0}") \
    row(PictureBytes, \
        "{0} bytes of pixels cannot make a picture of {1} by {2} pixels", \
        "{0} octets de pixels ne peuvent pas faire une image de {1} sur {2} pixels") \
    row(PictureTooBig, \
        "{0} by {1} pixels is more than {2} on a side or {3} in all", \
        "{0} sur {1} pixels, c'est plus de {2} par côté ou {3} en tout") \
    row(ReferenceNotRgba, \
        "the reference image must be an 8-bit RGBA PNG", \
        "l'image de référence doit être un PNG RGBA 8 bits") \
    row(ReferenceSide, \
        "the reference image is larger than {0} pixels on a side or {1} pixels in all", \
        "l'image de référence dépasse {0} pixels par côté ou {1} pixels en tout") \
    row(ReferenceDamaged, "the reference image is damaged: {0}", "l'image de référence est endommagée : {0}") \
    row(ReferenceEndsEarly, \
        "the reference image is damaged: it ends before its last row", \
        "l'image de référence est endommagée : elle s'arrête avant sa dernière ligne") \
    row(ReferenceRowWidth, \
        "the reference image is damaged: a row is not as wide as the image", \
        "l'image de référence est endommagée : une ligne n'a pas la largeur de l'image") \
    row(TooManyPixels, \
        "The image is too large: it has more than {0} million pixels. Reduce it first.", \
        "L'image est trop grande : elle a plus de {0} millions de pixels. Réduisez-la d'abord.") \
    row(ReferenceTooLarge, "the reference image is larger than {0} MiB", "l'image de référence dépasse {0} Mio") \
    row(TooManyFrames, \
        "This GIF has too many images to convert (at most {0}).", \
        "Ce GIF a trop d'images à convertir ({0} au plus).") \
    row(AnimationTooLarge, "This GIF is too large to convert.", "Ce GIF est trop volumineux pour être converti.") \
    row(FormatLine, "line {0}: {1}", "ligne {0} : {1}") \
    row(FileUnexpectedEnd, "unexpected end of file", "fin de fichier inattendue") \
    row(FileExpected, "expected `{0}`", "`{0}` attendu") \
    row(FileValueCount, "`{0}` takes {1} value(s)", "`{0}` prend {1} valeur{2}") \
    row(FileBadNumber, "`{0}` is not a valid number", "`{0}` n'est pas un nombre valide") \
    row(FileTrailing, "unexpected content at the end of the file", "contenu inattendu à la fin du fichier") \
    row(FileNotOfKind, "not a Quillmere {0} file", "ce n'est pas un fichier de {0} Quillmere") \
    row(FileNeedsNewer, \
        "this {0} file needs a newer version of Quillmere (format {1})", \
        "ce fichier de {0} demande une version plus récente de Quillmere (format {1})") \
    row(FileAlreadyRead, "the {0} was already read", "le fichier de {0} a déjà été lu") \
    row(FileBadCharacter, "`{0}` is not a valid character", "`{0}` n'est pas un caractère valide") \
    row(FileGlyphRow, \
        "a glyph row must be {0} characters of `.` or `#`", \
        "une ligne de glyphe doit faire {0} caractères `.` ou `#`") \
    row(FileBadColor, "`{0}` is not a color", "`{0}` n'est pas une couleur") \
    row(FileCellShape, \
        "unknown cell shape \"{0}\": expected native or square", \
        "forme de case « {0} » inconnue : native ou square attendu") \
    row(FileMirrorSyntax, \
        "mirror {0} axis \"{1}\" is not a place in half cells or -", \
        "l'axe de symétrie {0} « {1} » n'est pas une position en demi-cases ni -") \
    row(FileMirrorOutside, \
        "mirror {0} axis {1} is outside the canvas: expected 1 to {2}", \
        "l'axe de symétrie {0} {1} est hors du canevas : attendu de 1 à {2}") \
    row(FileExpectedLayer, \
        "expected `layer <visible|hidden> <unlocked|locked> <name>`", \
        "`layer <visible|hidden> <unlocked|locked> <name>` attendu") \
    row(FileExpectedTag, "expected `tag <from> <to> <name>`", "`tag <from> <to> <name>` attendu") \
    row(FileGroupState, \
        "unknown group state \"{0}\": expected open or closed", \
        "état de groupe « {0} » inconnu : open ou closed attendu") \
    row(FileMotionProperty, \
        "unknown property \"{0}\": expected position, anchor, scale, rotation or opacity", \
        "propriété « {0} » inconnue : position, anchor, scale, rotation ou opacity attendu") \
    row(FileMotionCurve, \
        "unknown curve \"{0}\": expected linear, ease-in, ease-out, ease-in-out or hold", \
        "courbe « {0} » inconnue : linear, ease-in, ease-out, ease-in-out ou hold attendu") \
    row(FileMotionValue, \
        "\"{0}\" is not a value this property can take", \
        "« {0} » n'est pas une valeur possible pour cette propriété") \
    row(FileMotionOrder, \
        "motion lines go by property (position, anchor, scale, rotation, opacity), a value first, keys on increasing images", \
        "les lignes de mouvement vont par propriété (position, anchor, scale, rotation, opacity), une valeur d'abord, des clés sur des images croissantes") \
    row(FileMotionFrame, \
        "a key on image {0}, but the file has {1} images", \
        "une clé sur l'image {0}, mais le fichier a {1} images") \
    row(FileEffectLine, "\"{0}\" is not `effect <id> <on|off>`", "« {0} » n'est pas `effect <id> <on|off>`") \
    row(FileEffectParam, \
        "\"{0}\" is not a setting this effect can take", \
        "« {0} » n'est pas un réglage possible pour cet effet") \
    row(FileEffectOrder, \
        "effect settings go in order, a value first, keys on increasing images", \
        "les réglages d'effet vont dans l'ordre, une valeur d'abord, des clés sur des images croissantes") \
    row(FileExpectedCel, "expected `cel {0} {1}`", "`cel {0} {1}` attendu") \
    row(FileCellCount, "expected {0} cells, found {1}", "{0} cases attendues, {1} trouvées") \
    row(FileBadCell, "bad cell `{0}`", "case incorrecte `{0}`") \
    row(FileVisibility, \
        "unknown visibility \"{0}\": expected visible or hidden", \
        "visibilité « {0} » inconnue : visible ou hidden attendu") \
    row(FileOpacity, "the opacity of the reference is 0 to 100", "l'opacité de la référence va de 0 à 100") \
    row(FileReferenceWidth, \
        "the width of the reference is 1 to {0} pixels", \
        "la largeur de la référence va de 1 à {0} pixels") \
    row(FileReferencePosition, \
        "the position of the reference is within {0} pixels of the corner", \
        "la position de la référence est à {0} pixels au plus du coin") \
    row(FileImageTooLong, \
        "the image is longer than the `png` line says", \
        "l'image est plus longue que ne l'indique la ligne `png`") \
    row(FileExpectedBase64, "expected a line of base64 text", "ligne de texte base64 attendue") \
    row(FileImagePadding, \
        "`=` ends the image: only its last line is padded", \
        "`=` termine l'image : seule sa dernière ligne est complétée") \
    row(FigNotFont, "This is not a FIGlet font.", "Ce n'est pas une police FIGlet.") \
    row(FigCompressed, \
        "This FIGlet font is compressed: unzip it first.", \
        "Cette police FIGlet est compressée : décompressez-la d'abord.") \
    row(FigNotUtf8, "This TOIlet font is not valid UTF-8.", "Cette police TOIlet n'est pas en UTF-8 valide.") \
    row(FigBadHeader, "not a valid FIGlet header", "en-tête FIGlet invalide") \
    row(FigNoEndMark, "a character row has no end mark", "une ligne de caractère n'a pas de marque de fin") \
    row(FigBadCode, "`{0}` is not a valid character code", "`{0}` n'est pas un code de caractère valide") \
    row(ConvertNoFrame, "The image holds no picture.", "Le fichier image ne contient aucune image.") \
    row(ConvertFrameSize, "The image could not be read.", "L'image n'a pas pu être lue.") \
    row(ConvertEmptyGrid, "The drawing has no cells.", "Le dessin n'a aucune case.") \
    row(ConvertTooLarge, "This drawing is too large to convert.", "Ce dessin est trop grand pour être converti.") \
    row(RenderOutsideCanvas, "the rectangle reaches outside the canvas", "le rectangle dépasse du canevas") \
    row(RenderEmpty, "the image would have no pixels", "l'image n'aurait aucun pixel") \
    row(RenderTooLarge, "the image would be too large", "l'image serait trop grande") \
    row(RenderOutOfMemory, "not enough memory for the image", "mémoire insuffisante pour l'image")
