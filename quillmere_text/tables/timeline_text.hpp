#pragma once
// The timeline texts, one row per kind in the order that numbers the kinds:
// name, English text, French text. Rows of kinds that carry data hold their
// pattern with {0}, {1} … placeholders.
// QUILLMERE_TIMELINE_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_TIMELINE_TEXTS(row) \
    row(FirstFrame, "First frame", "Première image") \
    row(PreviousFrame, "Previous frame", "Image précédente") \
    row(NextFrame, "Next frame", "Image suivante") \
    row(LastFrame, "Last frame", "Dernière image") \
    row(LoopPlayback, "Loop playback", "Lire en boucle") \
    row(OnionSkin, "Onion skin", "Pelure d'oignon") \
    row(OnionSkinSettings, "Onion skin settings", "Réglages de la pelure d'oignon") \
    row(Before, "Before", "Avant") \
    row(After, "After", "Après") \
    row(OnionFramesBefore, "Onion frames before", "Images de pelure avant") \
    row(OnionFramesAfter, "Onion frames after", "Images de pelure après") \
    row(MillisecondsSuffix, " ms", " ms") \
    row(WidestDuration, "99999 ms", "99999 ms") \
    row(PickedFramesDuration, \
        "Duration of each of the {0} picked frames", \
        "Durée de chacune des {0} images sélectionnées") \
    row(FrameDuration, "Duration of the frame", "Durée de l'image") \
    row(FramesPerSecond, "{0} fps", "{0} i/s") \
    row(BelowLowestRate, "< 0.01 fps", "< 0.01 i/s") \
    row(DecimalNumber, "{0}", "{0}") \
    row(FpsSuffix, " fps", " i/s") \
    row(Milliseconds, "{0} ms", "{0} ms") \
    row(Frames, "Frames", "Images") \
    row(AddFrame, "Add frame", "Ajouter une image") \
    row(DuplicateFrame, "Duplicate frame", "Dupliquer l'image") \
    row(DeleteFrame, "Delete frame", "Supprimer l'image") \
    row(KeepsOneFrame, "a drawing keeps at least one frame", "un dessin garde au moins une image") \
    row(PlaysAnimation, "plays the animation", "lit l'animation") \
    row(PausesAnimation, "pauses the animation", "met l'animation en pause") \
    row(OnionFramesHint, "how many frames the onion skin shows", "combien d'images la pelure d'oignon montre") \
    row(CopiesPickedFrames, \
        "copies the picked frames right after them", \
        "copie les images sélectionnées juste après elles") \
    row(RemovesPickedFrames, "removes the picked frames", "retire les images sélectionnées") \
    row(MoveFrameLeft, "Move frame left", "Déplacer l'image à gauche") \
    row(MovingFrames, "Moving 1 frame", "Déplacement d'une image") \
    row(MoveFrameRight, "Move frame right", "Déplacer l'image à droite") \
    row(LayerFrameCell, "Layer {0}, frame {1}", "Calque {0}, image {1}") \
    row(Drawn, "drawn", "dessinée") \
    row(Empty, "empty", "vide") \
    row(HeldFromTo, "held from frame {0} to {1}", "maintenue de l'image {0} à {1}") \
    row(SplitHere, "Split here", "Couper ici") \
    row(MakeUnique, "Make unique", "Rendre unique") \
    row(DeleteBlock, "Delete block", "Supprimer le bloc") \
    row(Extend, "Extend", "Prolonger") \
    row(MergeIdenticalFrames, "Merge identical frames", "Fusionner les images identiques") \
    row(LayerVisible, "Layer {0} visible", "Calque {0} visible") \
    row(HideLayer, "Hide the layer", "Masquer le calque") \
    row(ShowLayer, "Show the layer", "Afficher le calque") \
    row(LayerLocked, "Layer {0} locked", "Calque {0} verrouillé") \
    row(UnlockLayer, "Unlock the layer", "Déverrouiller le calque") \
    row(LockLayer, \
        "Lock the layer: drawing leaves it alone", \
        "Verrouiller le calque : le dessin n'y touche plus") \
    row(SoloLetter, "S", "S") \
    row(LayerSolo, "Layer {0} solo", "Calque {0} en solo") \
    row(ShowOnlyThisLayer, "Show only this layer on the canvas", "Afficher seulement ce calque sur le canevas") \
    row(ShowEveryLayer, \
        "Show every layer on the canvas again", \
        "Afficher de nouveau tous les calques sur le canevas") \
    row(FrameNumber, "Frame {0}", "Image {0}") \
    row(FrameNamed, "Frame {0} · {1}", "Image {0} · {1}") \
    row(Layers, "Layers", "Calques") \
    row(AddLayer, "Add layer", "Ajouter un calque") \
    row(KeepsOneLayer, "a drawing keeps at least one layer", "un dessin garde au moins un calque") \
    row(LayerIsLocked, "the layer is locked", "le calque est verrouillé") \
    row(DeleteLayer, "Delete layer", "Supprimer le calque") \
    row(MoveLayerUp, "Move layer up", "Monter le calque") \
    row(MoveLayerDown, "Move layer down", "Descendre le calque") \
    row(RenameLayer, "Rename layer", "Renommer le calque") \
    row(GroupLayer, "Group layer", "Grouper le calque") \
    row(Ungroup, "Ungroup", "Dégrouper") \
    row(LayerContent, "Layer {0} content", "Contenu du calque {0}") \
    row(ShowGroupLayers, "Show the layers of the group", "Afficher les calques du groupe") \
    row(HideGroupLayers, "Hide the layers of the group", "Masquer les calques du groupe") \
    row(LayerTracks, "Layer {0} tracks", "Pistes du calque {0}") \
    row(ShowTracks, \
        "Show the tracks: position, anchor, scale, rotation, opacity", \
        "Afficher les pistes : position, ancre, échelle, rotation, opacité") \
    row(HideTracks, "Hide the tracks", "Masquer les pistes") \
    row(LayerProperty, "Layer {0}, {1}", "Calque {0}, {1}") \
    row(LayerPropertyFrame, "Layer {0}, {1}, frame {2}", "Calque {0}, {1}, image {2}") \
    row(LayerPropertyKey, "Layer {0}, {1} key, frame {2}", "Calque {0}, {1} (clé), image {2}") \
    row(LabelValue, "{0}: {1}", "{0} : {1}") \
    row(LayerNamedRow, "Layer {0}, {1}: {2}", "Calque {0}, {1} : {2}") \
    row(LayerNamedRowFrame, "Layer {0}, {1}: {2}, frame {3}", "Calque {0}, {1} : {2}, image {3}") \
    row(LayerNamedRowKey, "Layer {0}, {1}: {2} key, frame {3}", "Calque {0}, {1} : {2} (clé), image {3}") \
    row(EasingName, "{0}", "{0}") \
    row(DeleteKey, "Delete key", "Supprimer la clé") \
    row(CopyKey, "Copy key", "Copier la clé") \
    row(PasteKey, "Paste key", "Coller la clé") \
    row(Animate, "Animate", "Animer") \
    row(SelectFramesInRow, "Select frames in a row", "Sélectionner des images à la suite") \
    row(ShiftClickFrameNumber, "Shift + click a frame number", "Maj + clic sur un numéro d'image") \
    row(SelectFramesApart, "Select frames apart", "Sélectionner des images séparées") \
    row(CtrlClickFrameNumbers, "Ctrl + click frame numbers", "Ctrl + clic sur des numéros d'images") \
    row(RenameALayer, "Rename a layer", "Renommer un calque") \
    row(DoubleClickName, "Double-click its name", "Double-clic sur son nom") \
    row(MoveFrameOrLayer, "Move a frame or a layer", "Déplacer une image ou un calque") \
    row(DragIt, "Drag it", "Le glisser") \
    row(MoreActions, "More actions", "Plus d'actions") \
    row(RightClickFrameOrLayer, \
        "Right-click a frame number or a layer name", \
        "Clic droit sur un numéro d'image ou un nom de calque")
