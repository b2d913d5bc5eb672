#pragma once
// The general interface texts, one row per kind in the order that numbers the
// kinds: name, English text, French text. Rows of kinds that carry data hold
// their pattern with {0}, {1} … placeholders.
// QUILLMERE_TEXT_IDS(row) calls row(name, english, french) for each row.
#define QUILLMERE_TEXT_IDS(row) \
    /* Canvas help lines. */ \
    row(CanvasCannotBeDisplayed, \
        "This canvas cannot be displayed. It can still be saved.", \
        "Ce canevas ne peut pas être affiché. Il peut encore être enregistré.") \
    row(Canvas, "Canvas", "Canevas") \
    row(CanvasSize, "Canvas size", "Taille du canevas") \
    row(Zoom, "Zoom", "Zoomer") \
    row(Wheel, "Wheel", "Molette") \
    row(Pan, "Pan", "Déplacer la vue") \
    row(SpaceDragMiddleDrag, "Space + drag · Middle drag", "Espace + glisser · Glisser avec le bouton du milieu") \
    row(MoveTheSelection, "Move the selection", "Déplacer la sélection") \
    row(DragInsideIt, "Drag inside it", "Glisser à l'intérieur") \
    row(AddToTheSelection, "Add to the selection", "Ajouter à la sélection") \
    row(ShiftDragWithSelect, "Shift + drag with Select", "Maj + glisser avec Sélection") \
    row(RemoveFromTheSelection, "Remove from the selection", "Retirer de la sélection") \
    row(AltDragWithSelect, "Alt + drag with Select", "Alt + glisser avec Sélection") \
    row(StraightLineFromLastPoint, "Straight line from the last point", "Trait droit depuis le dernier point") \
    row(ShiftClickWithPencilOrEraser, "Shift + click with Pencil or Eraser", "Maj + clic avec Crayon ou Gomme") \
    row(DrawOnlyAcrossOrDown, "Draw only across or down", "Dessiner seulement à l'horizontale ou à la verticale") \
    row(ShiftDragWithPencilOrEraser, "Shift + drag with Pencil or Eraser", "Maj + glisser avec Crayon ou Gomme") \
    row(SquareOrCircle, "Square or circle", "Carré ou cercle") \
    row(ShiftDragWithRectangleOrEllipse, \
        "Shift + drag with Rectangle or Ellipse", \
        "Maj + glisser avec Rectangle ou Ellipse") \
    row(CancelShapeOrSelection, "Cancel a shape or selection", "Annuler une forme ou une sélection") \
    row(EscWhileDragging, "Esc while dragging", "Échap pendant le glisser") \
    row(NewLineOfText, "New line of text", "Nouvelle ligne de texte") \
    row(Enter, "Enter", "Entrée") \
    row(StopTyping, "Stop typing", "Arrêter la saisie") \
    row(EscWhileTyping, "Esc while typing", "Échap pendant la saisie") \
    /* Colours, swatches and the picker hint. */ \
    row(Glyph, "Glyph", "Glyphe") \
    row(GlyphColor, "Glyph color", "Couleur du glyphe") \
    row(BackgroundColor, "Background color", "Couleur de fond") \
    row(PalettePaintsIt, "{0}: the palette paints it", "{0} : la palette la peint") \
    row(NoBackground, "No background", "Pas de fond") \
    row(BrushGlyph, "Brush glyph", "Glyphe du pinceau") \
    row(ResetColors, "Reset colors", "Réinitialiser les couleurs") \
    row(Hex, "Hex", "Hexa") \
    row(AddColor, "Add color", "Ajouter la couleur") \
    row(EditSharedSwatch, "Edit shared swatch", "Modifier la pastille partagée") \
    row(Done, "Done", "Terminé") \
    row(EditingSwatch, \
        "Editing swatch: every cell using it changes", \
        "Modification de la pastille : chaque case qui l'utilise change") \
    row(EditingSwatchUsers, "{0} · {1}", "{0} · {1}") \
    row(ColorNumber, "Color {0}", "Couleur {0}") \
    row(SwatchTooltip, \
        "#{0} · click: paint the active color · right-click: background · double-click: edit", \
        "#{0} · clic : peindre la couleur active · clic droit : fond · double-clic : modifier") \
    row(ClickToPick, "Click to pick · {0} to cancel", "Clic pour prélever · {0} pour annuler") \
    row(LabelValue, "{0}: {1}", "{0} : {1}") \
    /* Colour editor. */ \
    row(SaturationAndValue, "Saturation and value", "Saturation et valeur") \
    row(Hue, "Hue", "Teinte") \
    /* Brush and line thickness. */ \
    row(BrushSummary, "Brush: {0}, size {1}", "Pinceau : {0}, taille {1}") \
    row(Round, "Round", "Rond") \
    row(Square, "Square", "Carré") \
    row(HorizontalLine, "Horizontal line", "Ligne horizontale") \
    row(VerticalLine, "Vertical line", "Ligne verticale") \
    row(SmallerBrush, "Smaller brush", "Pinceau plus petit") \
    row(LargerBrush, "Larger brush", "Pinceau plus grand") \
    row(BrushSize, "Brush size", "Taille du pinceau") \
    row(SmallestSize, "Smallest size", "Plus petite taille") \
    row(LargestSize, "Largest size", "Plus grande taille") \
    row(ChooseToolForSize, \
        "Choose Pencil, Eraser, Rectangle or Ellipse to set its size, or Gradient to set its ramp, on either mouse button", \
        "Choisissez Crayon, Gomme, Rectangle ou Ellipse pour régler sa taille, ou Dégradé pour régler sa gamme, sur l'un ou l'autre bouton de la souris") \
    row(ThicknessValue, "Thickness: {0}", "Épaisseur : {0}") \
    row(Thinner, "Thinner", "Plus fin") \
    row(Thicker, "Thicker", "Plus épais") \
    row(Thickness, "Thickness", "Épaisseur") \
    row(ThinnestLine, "Thinnest line", "Trait le plus fin") \
    row(ThickestLine, "Thickest line", "Trait le plus épais") \
    /* Box styles. */ \
    row(BoxLinesOneCellThick, "Box lines are one cell thick", "Les traits de cadre font une case d'épaisseur") \
    row(Single, "Single", "Simple") \
    row(Double, "Double", "Double") \
    row(Heavy, "Heavy", "Épais") \
    row(Rounded, "Rounded", "Arrondi") \
    row(Ascii, "ASCII", "ASCII") \
    row(BoxStyle, "{0} box", "Cadre {0}") \
    /* Gradient, dither and ramp. */ \
    row(FontHasNo, "This font has no {0}", "Cette police n'a pas {0}") \
    row(GradientShape, "Gradient: {0}", "Dégradé : {0}") \
    row(Linear, "Linear", "Linéaire") \
    row(Radial, "Radial", "Radial") \
    row(Dither, "Dither", "Tramage") \
    row(DitherStrength, "Dither strength", "Force du tramage") \
    row(LessDither, "Less dither", "Moins de tramage") \
    row(MoreDither, "More dither", "Plus de tramage") \
    row(NoDitherSharpSteps, "No dither, sharp steps", "Sans tramage, paliers nets") \
    row(FullDither, "Full dither", "Tramage complet") \
    row(Ramp, "Ramp", "Gamme") \
    row(RampCharacters, "Ramp characters", "Caractères de la gamme") \
    row(Reset, "Reset", "Réinitialiser") \
    row(BackToGradientCharacters, \
        "Back to the characters the gradient comes with", \
        "Revenir aux caractères d'origine du dégradé") \
    row(RampLightToFull, "Ramp, light to full: {0}", "Gamme, du clair au plein : {0}") \
    row(RampNeedsTwoCharacters, \
        "The ramp needs two characters of this font: the gradient draws nothing yet", \
        "La gamme demande deux caractères de cette police : le dégradé ne dessine encore rien") \
    /* Writes, Fill, Frames, Filled and Mirror. */ \
    row(Writes, "Writes", "Écrit") \
    row(Color, "Color", "Coul.") \
    row(BackgroundShort, "Backgr.", "Fond") \
    row(Local, "Local", "Local") \
    row(All, "All", "Tout") \
    row(Frames, "Frames", "Images") \
    row(Fill, "Fill", "Remplissage") \
    row(Filled, "Filled", "Plein") \
    row(MirrorLeftRight, "Mirror left-right", "Symétrie gauche-droite") \
    row(MirrorTopBottom, "Mirror top-bottom", "Symétrie haut-bas") \
    row(WritesGlyph, "Writes glyph", "Écrit le glyphe") \
    row(WritesColor, "Writes color", "Écrit la couleur") \
    row(WritesBackground, "Writes background", "Écrit le fond") \
    row(TouchingCells, "Touching cells", "Cases voisines") \
    row(Everywhere, "Everywhere", "Partout") \
    row(AllFrames, "All frames", "Toutes les images") \
    row(WritesGlyphHint, \
        "Writes glyph: the painting tools write the glyph. At least one Writes toggle stays on", \
        "Écrit le glyphe : les outils de peinture écrivent le glyphe. Au moins une option Écrit reste active") \
    row(WritesColorHint, \
        "Writes color: the painting tools write the glyph color. At least one Writes toggle stays on", \
        "Écrit la couleur : les outils de peinture écrivent la couleur du glyphe. Au moins une option Écrit reste active") \
    row(WritesBackgroundHint, \
        "Writes background: the painting tools write the background. At least one Writes toggle stays on", \
        "Écrit le fond : les outils de peinture écrivent le fond. Au moins une option Écrit reste active") \
    row(ChooseToolForReach, \
        "Choose Fill or Gradient, on either mouse button, or the Magic wand, to change how far they reach", \
        "Choisissez Remplissage ou Dégradé, sur l'un ou l'autre bouton de la souris, ou la Baguette magique, pour changer leur portée") \
    row(FramesIsForFillWand, \
        "Frames is for Fill: the Magic wand selects in one frame", \
        "Images concerne le Remplissage : la Baguette magique sélectionne dans une seule image") \
    row(FramesIsForFillGradient, \
        "Frames is for Fill: the gradient paints the current frame only", \
        "Images concerne le Remplissage : le dégradé ne peint que l'image courante") \
    row(FilledHint, \
        "Filled: Rectangle and Ellipse paint their inside too", \
        "Plein : Rectangle et Ellipse peignent aussi leur intérieur") \
    row(ChooseToolForFilled, \
        "Choose Rectangle or Ellipse, on either mouse button, to fill their inside", \
        "Choisissez Rectangle ou Ellipse, sur l'un ou l'autre bouton de la souris, pour remplir leur intérieur") \
    /* Right-click tool. */ \
    row(RightClickTool, "Right-click tool", "Outil du clic droit") \
    row(SetAsRightClickTool, \
        "Right-click: set as right-click tool", \
        "Clic droit : en faire l'outil du clic droit") \
    row(ShiftClickHelp, \
        "Shift+click: straight line from the last point\nShift+drag: across or down only", \
        "Maj+clic : trait droit depuis le dernier point\nMaj+glisser : horizontal ou vertical") \
    row(ThisIsRightClickTool, "This is the right-click tool", "C'est l'outil du clic droit") \
    row(CannotBeRightClickTool, \
        "Select, Text, Reference and Move layer cannot be the right-click tool", \
        "Sélection, Texte, Référence et Déplacer le calque ne peuvent pas être l'outil du clic droit") \
    row(ClickAgain, "Click again: {0}", "Cliquez encore : {0}") \
    /* Selection bar. */ \
    row(RightClickMark, "R", "D") \
    row(SelectionActions, "Selection actions", "Actions de sélection") \
    /* Big text. */ \
    row(TextToWriteBig, "Text to write big", "Texte à écrire en grand") \
    row(TypeHere, "Type here", "Écrivez ici") \
    row(FigletFonts, "FIGlet fonts", "Polices FIGlet") \
    row(PixelCharacter, "Pixel character", "Caractère de pixel") \
    row(PixelCharacterHint, \
        "The character every lit pixel becomes", \
        "Le caractère que devient chaque pixel allumé") \
    row(Place, "Place", "Placer") \
    row(PlaceHint, \
        "floats the letters, to move them and set them down", \
        "fait flotter les lettres, pour les déplacer et les poser") \
    /* Cell shape. */ \
    row(SquareCells, "Square cells", "Cases carrées") \
    row(CellsAlreadySquare, \
        "Your font's cells are already square", \
        "Les cases de votre police sont déjà carrées") \
    row(DragBorderToResize, \
        "Drag a canvas border to resize one side.", \
        "Glissez un bord du canevas pour redimensionner un côté.") \
    row(SquareCellsHint, \
        "Widen or heighten each cell to a square; glyphs keep their size", \
        "Élargir ou allonger chaque case en carré ; les glyphes gardent leur taille") \
    /* Stepper and panel tooltips. */ \
    row(AddColumn, "Add a column", "Ajouter une colonne") \
    row(RemoveColumn, "Remove a column", "Retirer une colonne") \
    row(AddRow, "Add a row", "Ajouter une ligne") \
    row(RemoveRow, "Remove a row", "Retirer une ligne") \
    row(HoldToRepeat, "hold to repeat", "maintenir pour répéter") \
    row(ClosesWithoutWritingLetters, "closes without writing the letters", "ferme sans écrire les lettres") \
    row(PutsImageUnderDrawing, \
        "puts an image under the drawing, to trace over", \
        "place une image sous le dessin, pour la décalquer") \
    row(TakesClipboardImageAsReference, \
        "takes the image of the clipboard as the reference", \
        "prend l'image du presse-papiers comme référence") \
    row(TakesReferenceAway, "takes the reference image away", "retire l'image de référence") \
    row(TurnsReferenceIntoGlyphs, "turns the reference into glyphs", "transforme la référence en glyphes") \
    row(TurnsImageFileIntoGlyphs, "turns an image file into glyphs", "transforme un fichier image en glyphes") \
    row(TurnsClipboardImageIntoGlyphs, \
        "turns the image of the clipboard into glyphs", \
        "transforme l'image du presse-papiers en glyphes") \
    row(ShapeAndSizeOfBrush, "the shape and the size of the brush", "la forme et la taille du pinceau") \
    row(ThicknessOfLine, "the thickness of the line", "l'épaisseur du trait") \
    row(LinearOrRadialAndDither, "linear or radial, and its dither", "linéaire ou radial, et son tramage") \
    row(PaintsMirrorAcrossVertical, \
        "paints a mirror image across the vertical axis", \
        "peint une image miroir de l'autre côté de l'axe vertical") \
    row(PaintsMirrorAcrossHorizontal, \
        "paints a mirror image across the horizontal axis", \
        "peint une image miroir de l'autre côté de l'axe horizontal") \
    row(PutsPickerColorInPalette, \
        "puts the color of the picker in the palette", \
        "met la couleur de la pipette dans la palette") \
    row(BrushPaintsNoBackground, "the brush paints no background", "le pinceau ne peint pas de fond") \
    row(GlyphTheBrushPaints, \
        "the glyph the brush paints, in its colors: click to choose another", \
        "le glyphe que peint le pinceau, dans ses couleurs : cliquez pour en choisir un autre") \
    row(ChangesPaletteColorEverywhere, \
        "changes this palette color everywhere it is used", \
        "change cette couleur de la palette partout où elle sert") \
    row(KeepsNewColor, "keeps the new color", "garde la nouvelle couleur") \
    row(GivesOldColorBack, "gives the old color back", "rend l'ancienne couleur") \
    /* Canvas size bar. */ \
    row(CanvasColumns, "Canvas columns", "Colonnes du canevas") \
    row(CanvasRows, "Canvas rows", "Lignes du canevas") \
    row(Cells, "cells", "cases") \
    row(TimesSign, "×", "×") \
    row(PixelSize, "· {0} × {1} px", "· {0} × {1} px") \
    row(CellShape, "Cell shape", "Forme des cases") \
    row(CellShapeHint, "Cell shape: square or native cells", "Forme des cases : carrées ou natives") \
    row(AlreadySmallestSize, "Already at the smallest size, 1 cell", "Déjà à la plus petite taille, 1 case") \
    row(AlreadyLargestSize, "Already at the largest size, {0} cells", "Déjà à la plus grande taille, {0} cases") \
    row(NoRoomToAdd, \
        "No room to add: the drawing is at its limit of {0} cells (layers × frames × columns × rows)", \
        "Pas de place pour ajouter : le dessin atteint sa limite de {0} cases (calques × images × colonnes × lignes)") \
    row(SizePair, "{0} × {1}", "{0} × {1}") \
    row(EachCellPixels, "Each cell: {0} × {1} pixels", "Chaque case : {0} × {1} pixels") \
    row(EachCellPixelsCentered, \
        "Each cell: {0} × {1} pixels (glyphs stay {2} × {3}, centered)", \
        "Chaque case : {0} × {1} pixels (les glyphes restent en {2} × {3}, centrés)") \
    /* Resize handles. */ \
    row(ResizeHandleLeft, "Resize handle left", "Poignée de redimensionnement gauche") \
    row(ResizeHandleRight, "Resize handle right", "Poignée de redimensionnement droite") \
    row(ResizeHandleTop, "Resize handle top", "Poignée de redimensionnement haut") \
    row(ResizeHandleBottom, "Resize handle bottom", "Poignée de redimensionnement bas") \
    row(ResizeHandleTopLeft, "Resize handle top left", "Poignée de redimensionnement haut gauche") \
    row(ResizeHandleTopRight, "Resize handle top right", "Poignée de redimensionnement haut droite") \
    row(ResizeHandleBottomLeft, "Resize handle bottom left", "Poignée de redimensionnement bas gauche") \
    row(ResizeHandleBottomRight, "Resize handle bottom right", "Poignée de redimensionnement bas droite") \
    /* Mirror axes. */ \
    row(DragToMoveAxis, "Drag to move the axis", "Glisser pour déplacer l'axe") \
    row(MirrorAxisLeftRight, "Mirror axis left-right", "Axe de symétrie gauche-droite") \
    row(MirrorAxisTopBottom, "Mirror axis top-bottom", "Axe de symétrie haut-bas") \
    /* Reference image and picture conversion. */ \
    row(ReferenceImage, "Reference image", "Image de référence") \
    row(Convert, "Convert", "Convertir") \
    row(ConvertReference, "Convert reference…", "Convertir la référence…") \
    row(ConvertImage, "Convert image…", "Convertir une image…") \
    row(ConvertPastedImage, "Convert pasted image", "Convertir l'image collée") \
    row(ImportImage, "Import image…", "Importer une image…") \
    row(PasteImage, "Paste image", "Coller une image") \
    row(Opacity, "Opacity", "Opacité") \
    row(Visible, "Visible", "Visible") \
    row(RemoveReference, "Remove reference", "Retirer la référence") \
    row(ClipboardHoldsNoImage, "The clipboard holds no image.", "Le presse-papiers ne contient pas d'image.") \
    row(PressCtrlVToPaste, "Press Ctrl+V to paste the image.", "Appuyez sur Ctrl+V pour coller l'image.") \
    row(ImportingImage, "Importing image…", "Importation de l'image…") \
    row(ImageReduced, \
        "The image was reduced to {0} × {1} to fit in the drawing file.", \
        "L'image a été réduite à {0} × {1} pour tenir dans le fichier du dessin.")
