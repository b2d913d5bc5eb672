#pragma once
// The filter texts, one row per kind in the order that numbers the kinds: name,
// English text, French text. Rows of kinds that carry data hold their pattern
// with {0}, {1} … placeholders.
// QUILLMERE_FILTER_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_FILTER_TEXTS(row) \
    row(Hue, "Hue / Saturation", "Teinte / Saturation") \
    row(Levels, "Levels", "Niveaux") \
    row(ReplaceColor, "Replace color", "Remplacer la couleur") \
    row(ReplaceGlyph, "Replace glyph", "Remplacer le glyphe") \
    row(Wave, "Wave", "Vague") \
    row(Jitter, "Jitter", "Tremblement") \
    row(Scatter, "Scatter", "Dispersion") \
    row(Trails, "Trails", "Traînées") \
    row(ColorAndGlyph, "Color and glyph", "Couleur et glyphe") \
    row(Motion, "Motion", "Mouvement") \
    row(Direction, "Direction", "Direction") \
    row(Rows, "Rows", "Lignes") \
    row(Columns, "Columns", "Colonnes") \
    row(Amplitude, "Amplitude", "Amplitude") \
    row(Wavelength, "Wavelength", "Longueur d'onde") \
    row(Speed, "Speed", "Vitesse") \
    row(Unit, "Unit", "Unité") \
    row(Layer, "Layer", "Calque") \
    row(Cells, "Cells", "Cases") \
    row(Amount, "Amount", "Force") \
    row(Hold, "Hold", "Tenue") \
    row(Distance, "Distance", "Distance") \
    row(All, "All", "Toutes") \
    row(Up, "Up", "Haut") \
    row(Down, "Down", "Bas") \
    row(Left, "Left", "Gauche") \
    row(Right, "Right", "Droite") \
    row(Length, "Length", "Longueur") \
    row(Fade, "Fade", "Estompe") \
    row(Solid, "Solid", "Plein") \
    row(ThinOut, "Thin out", "Troué") \
    row(Saturation, "Saturation", "Saturation") \
    row(Lightness, "Lightness", "Luminosité") \
    row(Black, "Black", "Noir") \
    row(White, "White", "Blanc") \
    row(From, "From", "De") \
    row(To, "To", "Par") \
    row(Background, "Background", "Fond") \
    row(Both, "Both", "Les deux") \
    row(Filters, "Filters", "Filtres") \
    row(OnSelection, "On the selection", "Sur la sélection") \
    row(OnThisFrame, "On this frame", "Sur cette image") \
    row(OnSelectionEveryFrame, "On the selection, in every frame", "Sur la sélection, dans chaque image") \
    row(OnEveryFrame, "On every frame of the layer", "Sur chaque image du calque") \
    row(AllFramesNote, \
        "All frames: the filter reaches every frame of the layer", \
        "Toutes les images : le filtre atteint chaque image du calque") \
    row(ChoosePaletteColor, "Choose a color of the palette", "Choisir une couleur de la palette") \
    row(ChooseFontGlyph, "Choose a glyph of the font", "Choisir un glyphe de la police") \
    row(EffectsCount, "Effects ({0})", "Effets ({0})") \
    row(AddEffect, "Add effect", "Ajouter un effet") \
    row(HintApply, "writes the filter into the drawing", "écrit le filtre dans le dessin") \
    row(HintCancel, "gives the drawing back as it was", "rend le dessin tel qu'il était") \
    row(HintStack, "the effects laid on the layer", "les effets posés sur le calque") \
    row(HintAddEffect, \
        "lays an effect on the layer; its cells stay as they are", \
        "pose un effet sur le calque ; ses cases restent telles quelles") \
    row(NoEffect, "No effect on this layer", "Aucun effet sur ce calque") \
    row(ShowEffect, "Show {0}", "Afficher {0}") \
    row(HideEffect, "Hide {0}", "Masquer {0}") \
    row(ShowSettingsOf, "Show the settings of {0}", "Afficher les réglages de {0}") \
    row(HideSettingsOf, "Hide the settings of {0}", "Masquer les réglages de {0}") \
    row(MenuOf, "Menu of {0}", "Menu de {0}") \
    row(MoveUp, "Move up", "Monter") \
    row(MoveDown, "Move down", "Descendre") \
    row(Remove, "Remove", "Retirer") \
    row(BakeEffect, \
        "Write the effect into the cells of every frame, then take it off the stack", \
        "Écrire l'effet dans les cases de chaque image, puis le retirer de la pile") \
    row(Animate, "Animate {0}", "Animer : {0}") \
    row(StopAnimatingAnimated, "Stop animating {0} (animated)", "Ne plus animer : {0} (animé)") \
    row(StopAnimatingKeyHere, \
        "Stop animating {0} (key at this frame)", \
        "Ne plus animer : {0} (clé sur cette image)")
