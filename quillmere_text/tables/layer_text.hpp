#pragma once
// The layer texts, one row per kind in the order that numbers the kinds: name,
// English text, French text. Rows of kinds that carry data hold their pattern
// with {0}, {1} … placeholders.
// QUILLMERE_LAYER_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_LAYER_TEXTS(row) \
    row(MoveLayer, "Move layer", "Déplacer le calque") \
    row(MoveTheLayer, "Move the layer", "Déplacer le calque") \
    row(DragWithMoveLayer, "Drag with Move layer", "Glisser avec Déplacer le calque") \
    row(TurnTheLayer, "Turn the layer", "Tourner le calque") \
    row(ShiftDragWithMoveLayer, "Shift + drag with Move layer", "Maj + glisser avec Déplacer le calque") \
    row(ScaleTheLayer, "Scale the layer", "Redimensionner le calque") \
    row(CtrlDragWithMoveLayer, "Ctrl + drag with Move layer", "Ctrl + glisser avec Déplacer le calque") \
    row(Layer, "Layer", "Calque") \
    row(PlaceSizeTurnOpacity, \
        "the place, the size, the turn and the opacity of the layer", \
        "la place, la taille, l'angle et l'opacité du calque") \
    row(LetsValueChange, \
        "lets the value change from frame to frame", \
        "laisse la valeur changer d'une image à l'autre") \
    row(KeepsOneValue, "keeps one value for every frame", "garde une seule valeur pour toutes les images") \
    row(Verbatim, "{0}", "{0}") \
    row(SettingsOf, "Settings of {0}", "Réglages de {0}") \
    row(NewLayerName, "Layer {0}", "Calque {0}") \
    row(NewGroupName, "Group {0}", "Groupe {0}") \
    row(PropertyName, "{0}", "{0}") \
    row(Animate, "Animate {0}", "Animer : {0}") \
    row(StopAnimatingAnimated, "Stop animating {0} (animated)", "Ne plus animer : {0} (animé)") \
    row(StopAnimatingKeyHere, \
        "Stop animating {0} (key at this frame)", \
        "Ne plus animer : {0} (clé sur cette image)") \
    row(PropertyAxis, "{0} {1}", "{0} {1}") \
    row(AxisX, "X", "X") \
    row(AxisY, "Y", "Y") \
    row(Percent, " %", " %") \
    row(Degrees, "°", "°")
