#pragma once
// The action texts, one row per kind in the order that numbers the kinds: name,
// English text, French text. Rows of kinds that carry data hold their pattern
// with {0}, {1} … placeholders.
// QUILLMERE_ACTION_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_ACTION_TEXTS(row) \
    row(New, "New", "Nouveau") \
    row(Open, "Open", "Ouvrir") \
    row(Save, "Save", "Enregistrer") \
    row(SaveAs, "Save as", "Enregistrer sous") \
    row(Export, "Export…", "Exporter…") \
    row(Undo, "Undo", "Annuler") \
    row(Redo, "Redo", "Rétablir") \
    row(Cut, "Cut", "Couper") \
    row(Copy, "Copy", "Copier") \
    row(Paste, "Paste", "Coller") \
    row(DeleteSelection, "Delete selection", "Supprimer la sélection") \
    row(SelectAll, "Select all", "Tout sélectionner") \
    row(Deselect, "Deselect", "Désélectionner") \
    row(ZoomIn, "Zoom in", "Zoom avant") \
    row(ZoomOut, "Zoom out", "Zoom arrière") \
    row(FitToWindow, "Fit to window", "Ajuster à la fenêtre") \
    row(Pencil, "Pencil", "Crayon") \
    row(Eraser, "Eraser", "Gomme") \
    row(Rectangle, "Rectangle", "Rectangle") \
    row(Box, "Box", "Cadre") \
    row(Ellipse, "Ellipse", "Ellipse") \
    row(Fill, "Fill", "Remplissage") \
    row(Gradient, "Gradient", "Dégradé") \
    row(ColorPicker, "Color picker", "Pipette") \
    row(RectangleSelection, "Rectangle selection", "Sélection rectangulaire") \
    row(Lasso, "Lasso", "Lasso") \
    row(MagicWand, "Magic wand", "Baguette magique") \
    row(Text, "Text", "Texte") \
    row(BigLetters, "Big letters", "Grandes lettres") \
    row(BigPixels, "Big pixels", "Gros pixels") \
    row(ReferenceTool, "Reference tool", "Outil de référence") \
    row(SwapColors, "Swap colors", "Échanger les couleurs") \
    row(PickColorFromScreen, "Pick a color from the screen", "Prendre une couleur à l'écran") \
    row(ColorToGlyph, "Send the color to the glyph", "Envoyer la couleur au glyphe") \
    row(ColorToBackground, "Send the color to the background", "Envoyer la couleur au fond") \
    row(ToggleReference, "Show or hide the reference", "Afficher ou masquer la référence") \
    row(FlipHorizontal, "Flip horizontally", "Retourner horizontalement") \
    row(FlipVertical, "Flip vertically", "Retourner verticalement") \
    row(RotateRight, "Rotate right", "Pivoter à droite") \
    row(RotateLeft, "Rotate left", "Pivoter à gauche") \
    row(Reselect, "Reselect", "Resélectionner") \
    row(InvertSelection, "Invert selection", "Inverser la sélection") \
    row(FillSelection, "Fill selection", "Remplir la sélection") \
    row(LayerViaCopy, "Layer via copy", "Calque par copie") \
    row(LayerViaCut, "Layer via cut", "Calque par coupe") \
    row(SelectionMenu, "Selection menu", "Menu de la sélection") \
    row(Help, "Help", "Aide") \
    row(Settings, "Settings", "Réglages") \
    row(ToggleTimeline, "Open or fold the timeline", "Ouvrir ou replier la timeline") \
    row(KeyboardShortcuts, "Keyboard shortcuts", "Raccourcis clavier") \
    row(WhatsNew, "What's new", "Nouveautés") \
    row(Website, "Website", "Site web") \
    row(About, "About Quillmere", "À propos de Quillmere") \
    row(PlayPause, "Play or pause", "Lire ou mettre en pause") \
    row(PreviousFrame, "Previous frame", "Image précédente") \
    row(NextFrame, "Next frame", "Image suivante") \
    row(FirstFrame, "First frame", "Première image") \
    row(LastFrame, "Last frame", "Dernière image") \
    row(LoopPlayback, "Loop playback", "Lire en boucle") \
    row(OnionSkin, "Onion skin", "Pelure d'oignon") \
    row(AddFrame, "Add frame", "Ajouter une image") \
    row(DuplicateFrame, "Duplicate frame", "Dupliquer l'image") \
    row(DeleteFrame, "Delete frame", "Supprimer l'image") \
    row(MoveFrameLeft, "Move frame left", "Déplacer l'image à gauche") \
    row(MoveFrameRight, "Move frame right", "Déplacer l'image à droite") \
    row(AddLayer, "Add layer", "Ajouter un calque") \
    row(DeleteLayer, "Delete layer", "Supprimer le calque") \
    row(MoveLayerUp, "Move layer up", "Monter le calque") \
    row(MoveLayerDown, "Move layer down", "Descendre le calque") \
    row(Grid, "Grid", "Grille") \
    row(Transparency, "Transparency", "Transparence") \
    row(Fonts, "Fonts…", "Polices…") \
    row(ReferenceImage, "Reference image", "Image de référence") \
    row(Filters, "Filters", "Filtres") \
    row(ResetColors, "Reset colors", "Réinitialiser les couleurs") \
    row(PickGlyph, "Pick a glyph", "Choisir un glyphe") \
    row(GlyphWindow, "Glyph window", "Fenêtre des glyphes") \
    row(GlyphColorN, "Glyph color {0}", "Couleur du glyphe {0}") \
    row(BackgroundColorN, "Background color {0}", "Couleur du fond {0}") \
    row(NoBackground, "No background", "Pas de fond") \
    row(PreviousColor, "Previous color", "Couleur précédente") \
    row(NextColor, "Next color", "Couleur suivante") \
    row(WriteGlyph, "Write the glyph", "Écrire le glyphe") \
    row(WriteColor, "Write the color", "Écrire la couleur") \
    row(WriteBackground, "Write the background", "Écrire le fond") \
    row(CursorLeft, "Cursor left", "Curseur à gauche") \
    row(CursorRight, "Cursor right", "Curseur à droite") \
    row(CursorUp, "Cursor up", "Curseur en haut") \
    row(CursorDown, "Cursor down", "Curseur en bas") \
    row(PressRelease, "Press and release", "Appuyer et relâcher") \
    row(LayerAbove, "Layer above", "Calque au-dessus") \
    row(LayerBelow, "Layer below", "Calque en dessous") \
    row(CustomizeShortcuts, "Customize shortcuts…", "Personnaliser les raccourcis…") \
    row(HintNew, "starts a new drawing", "commence un nouveau dessin") \
    row(HintOpen, "opens a drawing from a file", "ouvre un dessin depuis un fichier") \
    row(HintSave, "writes the drawing to its file", "écrit le dessin dans son fichier") \
    row(HintSaveAs, "writes the drawing to a new file", "écrit le dessin dans un nouveau fichier") \
    row(HintExport, \
        "makes a PNG, a GIF or a text file of the drawing", \
        "fait un PNG, un GIF ou un fichier texte du dessin") \
    row(HintUndo, "takes back the last change", "annule la dernière modification") \
    row(HintRedo, "brings back the change taken back", "rétablit la modification annulée") \
    row(HintCut, "moves the selection to the clipboard", "déplace la sélection dans le presse-papiers") \
    row(HintCopy, "copies the selection to the clipboard", "copie la sélection dans le presse-papiers") \
    row(HintPaste, \
        "floats the clipboard on the drawing, to place", \
        "fait flotter le presse-papiers sur le dessin, à placer") \
    row(HintDelete, "empties the selected cells", "vide les cases sélectionnées") \
    row(HintSelectAll, "selects the whole drawing", "sélectionne tout le dessin") \
    row(HintDeselect, "drops the selection", "abandonne la sélection") \
    row(HintZoomIn, "shows the drawing bigger", "montre le dessin en plus grand") \
    row(HintZoomOut, "shows the drawing smaller", "montre le dessin en plus petit") \
    row(HintZoomFit, "shows the whole drawing in the window", "montre tout le dessin dans la fenêtre") \
    row(HintPencil, "paints the brush cell by cell", "peint le pinceau case par case") \
    row(HintEraser, "empties the cells it passes over", "vide les cases qu'elle traverse") \
    row(HintRectangle, "draws a rectangle", "dessine un rectangle") \
    row(HintBox, "draws a frame in box-drawing glyphs", "dessine un cadre en glyphes de traits") \
    row(HintEllipse, "draws an ellipse", "dessine une ellipse") \
    row(HintFill, "paints every like cell that touches", "peint toutes les cases semblables qui se touchent") \
    row(HintGradient, "paints a ramp of glyphs", "peint une gamme de glyphes") \
    row(HintPicker, "takes the glyph and the colors of a cell", "prend le glyphe et les couleurs d'une case") \
    row(HintSelect, "picks a rectangle of cells", "choisit un rectangle de cases") \
    row(HintLasso, "picks the cells inside a free outline", "choisit les cases à l'intérieur d'un contour libre") \
    row(HintWand, "picks the like cells that touch", "choisit les cases semblables qui se touchent") \
    row(HintText, "types text into the cells", "tape du texte dans les cases") \
    row(HintBigLetters, "writes big letters in a FIGlet font", "écrit de grandes lettres dans une police FIGlet") \
    row(HintBigPixels, "writes big letters made of blocks", "écrit de grandes lettres faites de blocs") \
    row(HintReferenceTool, \
        "moves and scales the reference image", \
        "déplace et redimensionne l'image de référence") \
    row(HintMoveLayerTool, "moves the whole layer", "déplace tout le calque") \
    row(HintSwapColors, "swaps the glyph color and the background", "échange la couleur du glyphe et le fond") \
    row(HintScreenPicker, \
        "takes a color anywhere on the screen, with a loupe", \
        "prend une couleur n'importe où sur l'écran, avec une loupe") \
    row(HintColorToGlyph, \
        "the swatch under the mouse, or the last color chosen, colors the glyph", \
        "la pastille sous la souris, ou la dernière couleur choisie, colore le glyphe") \
    row(HintColorToBackground, \
        "the swatch under the mouse, or the last color chosen, fills the background", \
        "la pastille sous la souris, ou la dernière couleur choisie, remplit le fond") \
    row(HintToggleReference, "the image traced over", "l'image à décalquer") \
    row(HintSmallerBrush, "shrinks the brush or the line by one", "réduit le pinceau ou le trait d'un cran") \
    row(HintLargerBrush, "grows the brush or the line by one", "agrandit le pinceau ou le trait d'un cran") \
    row(HintFlipHorizontal, "mirrors the selection left to right", "retourne la sélection de gauche à droite") \
    row(HintFlipVertical, "mirrors the selection top to bottom", "retourne la sélection de haut en bas") \
    row(HintRotateRight, \
        "turns the selection a quarter clockwise", \
        "tourne la sélection d'un quart de tour dans le sens horaire") \
    row(HintRotateLeft, \
        "turns the selection a quarter counterclockwise", \
        "tourne la sélection d'un quart de tour dans le sens antihoraire") \
    row(HintReselect, "brings back the last selection dropped", "rétablit la dernière sélection abandonnée") \
    row(HintInvertSelection, \
        "selects everything the selection leaves out", \
        "sélectionne tout ce que la sélection laisse de côté") \
    row(HintFillSelection, \
        "paints the brush over every selected cell", \
        "peint le pinceau sur chaque case sélectionnée") \
    row(HintLayerViaCopy, \
        "copies the selection to a new layer above", \
        "copie la sélection dans un nouveau calque au-dessus") \
    row(HintLayerViaCut, \
        "moves the selection to a new layer above", \
        "déplace la sélection dans un nouveau calque au-dessus") \
    row(HintSelectionMenu, \
        "opens the menu of the selection, as a right-click does", \
        "ouvre le menu de la sélection, comme un clic droit") \
    row(HintHelp, "opens the help menu", "ouvre le menu d'aide") \
    row(HintSettings, \
        "the language, and the way to the shortcuts", \
        "la langue, et le chemin vers les raccourcis") \
    row(HintPlayPause, "plays the animation or pauses it", "lit l'animation ou la met en pause") \
    row(HintPreviousFrame, "shows the frame before", "montre l'image d'avant") \
    row(HintNextFrame, "shows the frame after", "montre l'image d'après") \
    row(HintFirstFrame, "goes back to the first frame", "revient à la première image") \
    row(HintLastFrame, "goes to the last frame", "va à la dernière image") \
    row(HintLoopPlayback, "plays the animation over and over", "lit l'animation en boucle") \
    row(HintOnionSkin, \
        "shows the frames around this one, in color", \
        "montre les images autour de celle-ci, en couleur") \
    row(HintNewFrame, "adds an empty frame after this one", "ajoute une image vide après celle-ci") \
    row(HintDuplicateFrame, "copies the frame right after it", "copie l'image juste après elle") \
    row(HintDeleteFrame, "removes the frame", "retire l'image") \
    row(HintMoveFrameLeft, "swaps the frame with the one before", "échange l'image avec la précédente") \
    row(HintMoveFrameRight, "swaps the frame with the one after", "échange l'image avec la suivante") \
    row(HintNewLayer, "adds an empty layer above this one", "ajoute un calque vide au-dessus") \
    row(HintDeleteLayer, "removes the layer", "retire le calque") \
    row(HintMoveLayerUp, "puts the layer one place higher", "monte le calque d'un cran") \
    row(HintMoveLayerDown, "puts the layer one place lower", "descend le calque d'un cran") \
    row(HintToggleGrid, "shows the lines between the cells", "montre les lignes entre les cases") \
    row(HintTransparency, \
        "shows a checkerboard where nothing is painted", \
        "montre un damier là où rien n'est peint") \
    row(HintFonts, "chooses, tries and imports fonts", "choisit, essaie et importe des polices") \
    row(HintReferencePanel, "an image to trace over or to convert", "une image à décalquer ou à convertir") \
    row(HintFilters, \
        "change the colors or the glyphs of the drawing", \
        "change les couleurs ou les glyphes du dessin") \
    row(HintResetColors, "white glyph on a transparent background", "glyphe blanc sur fond transparent") \
    row(HintPickGlyph, "type the glyph to paint with", "tapez le glyphe avec lequel peindre") \
    row(HintGlyphWindow, \
        "opens the board of every glyph of the font", \
        "ouvre la planche de tous les glyphes de la police") \
    row(HintGlyphColorN, \
        "paints the glyph with color {0} of the palette", \
        "peint le glyphe avec la couleur {0} de la palette") \
    row(HintBackgroundColorN, \
        "paints the background with color {0} of the palette", \
        "peint le fond avec la couleur {0} de la palette") \
    row(HintNoBackground, "makes the background transparent", "rend le fond transparent") \
    row(HintPreviousColor, \
        "takes the color before in the palette for the glyph", \
        "prend la couleur d'avant dans la palette pour le glyphe") \
    row(HintNextColor, \
        "takes the color after in the palette for the glyph", \
        "prend la couleur d'après dans la palette pour le glyphe") \
    row(HintWriteGlyph, \
        "turns on or off the glyph the tool writes", \
        "active ou désactive le glyphe que l'outil écrit") \
    row(HintWriteColor, \
        "turns on or off the glyph color the tool writes", \
        "active ou désactive la couleur du glyphe que l'outil écrit") \
    row(HintWriteBackground, \
        "turns on or off the background the tool writes", \
        "active ou désactive le fond que l'outil écrit") \
    row(HintCursorLeft, \
        "moves the cell cursor one cell to the left", \
        "déplace le curseur de case d'une case vers la gauche") \
    row(HintCursorRight, \
        "moves the cell cursor one cell to the right", \
        "déplace le curseur de case d'une case vers la droite") \
    row(HintCursorUp, "moves the cell cursor one cell up", "déplace le curseur de case d'une case vers le haut") \
    row(HintCursorDown, \
        "moves the cell cursor one cell down", \
        "déplace le curseur de case d'une case vers le bas") \
    row(HintPressRelease, \
        "paints under the cell cursor as a click would", \
        "peint sous le curseur de case comme le ferait un clic") \
    row(HintLayerAbove, "chooses the layer above this one", "choisit le calque au-dessus de celui-ci") \
    row(HintLayerBelow, "chooses the layer below this one", "choisit le calque en dessous de celui-ci") \
    row(HintCustomizeShortcuts, "changes the key of any action", "change la touche de n'importe quelle action") \
    row(CustomizeShortcutsTitle, "Customize shortcuts", "Personnaliser les raccourcis") \
    row(SearchActionOrKey, "Search an action or a key", "Chercher une action ou une touche") \
    row(FilterAll, "All", "Toutes") \
    row(FilterChanged, "Changed", "Modifiées") \
    row(NoKey, "No key", "Sans touche") \
    row(ActionColumn, "Action", "Action") \
    row(KeyColumn, "Key", "Touche") \
    row(OtherKey, "Other key", "Autre touche") \
    row(AddKey, "Add key", "Ajouter") \
    row(PressAKey, "Press a key…", "Appuyez sur une touche…") \
    row(GroupTools, "Tools", "Outils") \
    row(GroupGlyphAndColor, "Glyph and color", "Glyphe et couleur") \
    row(GroupDrawWithKeys, "Draw with keys", "Dessiner au clavier") \
    row(GroupSelection, "Selection", "Sélection") \
    row(GroupAnimation, "Animation", "Animation") \
    row(GroupFileAndEdit, "File and edit", "Fichier et édition") \
    row(GroupView, "View", "Affichage") \
    row(UseItHere, "Use it here", "La prendre ici") \
    row(AltNotAllowed, "Alt can't be used in shortcuts.", "Alt ne peut pas servir de raccourci.") \
    row(TabNotAllowed, "Tab can't be a shortcut.", "Tab ne peut pas être un raccourci.") \
    row(BrowserKeepsKey, "The browser keeps this key.", "Le navigateur garde cette touche.") \
    row(EditorHelp, \
        "Click a key to change it. Esc cancels, Backspace removes it.", \
        "Cliquez une touche pour la changer. Échap annule, Retour arrière la retire.") \
    row(ResetAll, "Reset all", "Tout rétablir") \
    row(ResetEveryQuestion, "Reset every shortcut?", "Rétablir tous les raccourcis ?") \
    row(Reset, "Reset", "Rétablir") \
    row(Done, "Done", "Terminé") \
    row(NoActionMatches, "No action matches.", "Aucune action ne correspond.") \
    row(HintResetOne, "gives this action the keys it comes with", "rend à cette action ses touches d'origine") \
    row(HintResetAll, "gives every action the keys it comes with", "rend à chaque action ses touches d'origine") \
    row(EveryKeyCanChange, "Every key can be changed.", "Chaque touche peut être changée.") \
    row(Customize, "Customize…", "Personnaliser…") \
    row(SameKeyNextVariant, "Same key again: next variant", "Même touche : variante suivante") \
    row(Mouse, "Mouse", "Souris") \
    row(Wheel, "Wheel", "Molette") \
    row(SpaceDrag, "Space+drag", "Espace+glisser") \
    row(Back, "Back", "Retour") \
    row(HintMousePage, \
        "shows the gestures of the mouse and of the timeline", \
        "montre les gestes de la souris et de la timeline") \
    row(HintBackToList, "goes back to the list of shortcuts", "revient à la liste des raccourcis") \
    row(PgUp, "PgUp", "PgUp") \
    row(PgDn, "PgDn", "PgDn") \
    row(SheetFlipLeftRight, "Flip left-right", "Retourner g.-d.") \
    row(SheetFlipUpDown, "Flip up-down", "Retourner h.-b.") \
    row(SheetSelectionMenu, "Selection menu", "Menu sélection") \
    row(SheetScreenPicker, "Screen picker", "Pipette d'écran") \
    row(SheetColorToGlyph, "Color to glyph", "Couleur vers glyphe") \
    row(SheetColorToBackground, "Color to background", "Couleur vers fond") \
    row(SheetShowReference, "Show the reference", "Afficher la référence") \
    row(SheetThisWindow, "This window", "Cette fenêtre") \
    row(SheetEditKeys, "Edit the keys", "Changer les touches") \
    row(SheetGlyphColors, "Glyph color 1 to 9", "Couleur 1 à 9") \
    row(SheetBackgrounds, "Background 1 to 9", "Fond 1 à 9") \
    row(SheetPreviousNextColor, "Previous, next color", "Couleur préc., suiv.") \
    row(SheetWhatToolsWrite, "What tools write", "Ce que l'outil écrit") \
    row(SheetBrushSize, "Brush size", "Taille du pinceau") \
    row(SheetMoveCursor, "Move the cursor", "Déplacer le curseur") \
    row(SheetPreviousNextFrame, "Previous, next frame", "Image préc., suiv.") \
    row(SheetFirstLastFrame, "First, last frame", "Première, dernière image") \
    row(SheetFrameLeftRight, "Frame left, right", "Image gauche, droite") \
    row(SheetLayerUpDown, "Layer up, down", "Calque haut, bas") \
    row(SheetLayerAboveBelow, "Layer above, below", "Calque dessus, dessous") \
    row(SheetReselectInvert, "Reselect, invert", "Resélect., intervertir") \
    row(SheetFlipAcrossDown, "Flip across, down", "Miroir horiz., vert.") \
    row(SheetRotateRightLeft, "Rotate right, left", "Pivoter dr., g.") \
    row(SheetLayerViaCopyCut, "Layer via copy, cut", "Calq. copie, coupe") \
    row(KeyUsedBy, "{0} is used by {1}.", "{0} est déjà prise par {1}.") \
    row(KeyComesWith, \
        "{0} comes with {1} ({2}). Using it here removes {2} from {1}.", \
        "{0} accompagne {1} ({2}). La prendre ici retire {2} à {1}.") \
    row(HintToggleTimeline, \
        "shows the frames, or folds the band to the layers", \
        "montre les images, ou replie la bande sur les calques") \
    row(HintShortcuts, \
        "lists every key and every mouse gesture", \
        "liste chaque touche et chaque geste de la souris") \
    row(HintWhatsNew, "what each version brought", "ce que chaque version a apporté") \
    row(HintWebsite, "opens the program's page in the browser", "ouvre la page du programme dans le navigateur") \
    row(HintAbout, "the version and the credits", "la version et les crédits") \
    row(CmdModifier, "Cmd+", "Cmd+") \
    row(CtrlModifier, "Ctrl+", "Ctrl+") \
    row(ShiftModifier, "Shift+", "Maj+") \
    row(KeyEnter, "Enter", "Entrée") \
    row(KeyEscape, "Esc", "Échap") \
    row(KeySpace, "Space", "Espace") \
    row(KeyHome, "Home", "Début") \
    row(KeyEnd, "End", "Fin") \
    row(KeyDelete, "Delete", "Suppr") \
    row(KeyLeft, "←", "←") \
    row(KeyRight, "→", "→") \
    row(KeyUp, "↑", "↑") \
    row(KeyDown, "↓", "↓") \
    row(KeyPageUp, "Page Up", "Page préc.") \
    row(KeyPageDown, "Page Down", "Page suiv.") \
    row(NameHintKey, "{0}: {1} ({2})", "{0} : {1} ({2})") \
    row(KeyPair, "{0} / {1}", "{0} / {1}") \
    row(NameKey, "{0} ({1})", "{0} ({1})") \
    row(NameHint, "{0}: {1}", "{0} : {1}")
