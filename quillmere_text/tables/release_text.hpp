#pragma once
// Texts of the what's new list, one row per kind in the order that numbers the
// kinds: name, English text, French text.
// QUILLMERE_RELEASE_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_RELEASE_TEXTS(row) \
    row(Release24Item1, \
        "Four motion effects join the stack: Wave, Jitter, Scatter and Trails. Your drawing ripples, shivers, flies apart or leaves a comet tail, and not a single cell gets hurt.", \
        "Quatre effets de mouvement rejoignent la pile : Vague, Tremblement, Dispersion et Traînées. Le dessin ondule, frissonne, s'éparpille ou laisse un sillage de comète, sans qu'une seule case soit touchée.") \
    row(Release24Item2, \
        "Like the look? Apply freezes any of them into your frames for good.", \
        "Le résultat vous plaît ? Appliquer le fige pour de bon dans vos images.") \
    row(Release23Item1, \
        "The export dialog previews the finished GIF and plays it back exactly as it will be written.", \
        "La fenêtre d'export montre le GIF fini et le rejoue exactement tel qu'il sera écrit.") \
    row(Release23Item2, \
        "Plain-text export shows the text before you write it, with its size in bytes.", \
        "L'export en texte montre le texte avant de l'écrire, avec sa taille en octets.") \
    row(Release23Item3, \
        "PNG export previews the frame over a checkerboard, so transparent cells are easy to spot.", \
        "L'export PNG montre l'image sur un damier : les cases transparentes se repèrent d'un coup d'œil.") \
    row(Release23Item4, \
        "A very large PNG export no longer freezes the window: it runs in the background and can be cancelled.", \
        "Un très grand export PNG ne bloque plus la fenêtre : il se fait en arrière-plan et peut être annulé.") \
    row(Release22Item1, \
        "The conversion workshop turns pictures into characters with four ways of choosing glyphs.", \
        "L'atelier de conversion transforme les images en caractères, avec quatre façons de choisir les glyphes.") \
    row(Release22Item2, \
        "Shade rules let you decide which glyphs stand for light and dark.", \
        "Les règles d'ombre décident quels glyphes rendent le clair et le sombre.") \
    row(Release22Item3, \
        "The workshop writes its result as a new layer, in one step you can undo.", \
        "L'atelier écrit son résultat dans un nouveau calque, en une étape que l'on peut annuler.") \
    row(Release21Item1, \
        "Pick a colour from anywhere on the screen with the screen eyedropper and its loupe.", \
        "Prenez une couleur n'importe où à l'écran avec la pipette d'écran et sa loupe.") \
    row(Release20Item1, \
        "Import outline fonts (TTF and OTF) into your font library as bitmap fonts.", \
        "Importez des polices vectorielles (TTF et OTF) dans votre bibliothèque comme polices bitmap.") \
    row(Release20Item2, \
        "Try a font on your drawing before you apply it.", \
        "Essayez une police sur votre dessin avant de l'appliquer.") \
    row(Release19Item1, \
        "Big text writes words in FIGlet and TOIlet fonts, eighteen of them built in.", \
        "Le grand texte écrit des mots en polices FIGlet et TOIlet, dont dix-huit fournies.") \
    row(Release19Item2, \
        "Big text arrives as a floating paste that you can place before setting it down.", \
        "Le grand texte arrive en collage flottant, à placer avant de le poser.") \
    row(Release18Item1, \
        "The filters window applies hue, levels and colour or glyph replacement to a selection or a layer.", \
        "La fenêtre des filtres applique teinte, niveaux et remplacement de couleur ou de glyphe à une sélection ou un calque.") \
    row(Release17Item1, \
        "Layers can move, turn, grow and fade over time with motion keys.", \
        "Les calques peuvent se déplacer, tourner, grandir et s'estomper au fil du temps avec des clés de mouvement.") \
    row(Release17Item2, "Each motion key has its own easing.", "Chaque clé de mouvement a son propre lissage.") \
    row(Release17Item3, \
        "Live effects stay editable until you apply them.", \
        "Les effets en direct restent modifiables jusqu'à ce que vous les appliquiez.") \
    row(Release17Item4, \
        "The layer details show place, size, turn and opacity at the current frame.", \
        "Le détail du calque montre place, taille, rotation et opacité à l'image en cours.") \
    row(Release16Item1, \
        "Keyboard shortcuts can be changed, two keys for every action.", \
        "Les raccourcis clavier se modifient, deux touches pour chaque action.") \
    row(Release16Item2, \
        "The shortcut sheet lists every key and can be searched.", \
        "La liste des raccourcis montre chaque touche et se parcourt par recherche.") \
    row(Release15Item1, \
        "Tags name ranges of frames on the timeline.", \
        "Les étiquettes nomment des suites d'images sur la frise.") \
    row(Release15Item2, "Playback can loop over a tag.", "La lecture peut boucler sur une étiquette.") \
    row(Release14Item1, \
        "Onion skins show the frames before and after the current one.", \
        "La pelure d'oignon montre les images avant et après l'image en cours.") \
    row(Release13Item1, \
        "Groups keep layers together; fold them to tidy the timeline.", \
        "Les groupes rassemblent les calques ; repliez-les pour alléger la frise.") \
    row(Release12Item1, \
        "Mirror axes repeat every stroke across the drawing.", \
        "Les axes miroirs répètent chaque trait de l'autre côté du dessin.") \
    row(Release12Item2, \
        "Turn and flip a selection in quarter turns.", \
        "Tournez et retournez une sélection par quarts de tour.") \
    row(Release11Item1, \
        "A reference picture can sit behind the cells while you trace it.", \
        "Une image de référence peut se placer derrière les cases pendant que vous la décalquez.") \
    row(Release11Item2, \
        "Paste an image from the clipboard as the reference.", \
        "Collez une image du presse-papiers comme référence.") \
    row(Release10Item1, \
        "The glyph editor lets you draw the glyphs of your drawing's font.", \
        "L'éditeur de glyphes permet de dessiner les glyphes de la police du dessin.") \
    row(Release10Item2, \
        "Add new glyphs to the font for characters it lacks.", \
        "Ajoutez à la police des glyphes pour les caractères qui lui manquent.") \
    row(Release9Item1, \
        "The palette can be edited: change, add and reorder colours.", \
        "La palette se modifie : changez, ajoutez et réordonnez les couleurs.") \
    row(Release8Item1, \
        "The gradient tool fills with a run of colours or glyphs.", \
        "L'outil dégradé remplit d'une suite de couleurs ou de glyphes.") \
    row(Release8Item2, \
        "Fill can match glyph, colour or background.", \
        "Le remplissage peut suivre le glyphe, la couleur ou le fond.") \
    row(Release7Item1, \
        "Box drawing draws frames with line characters.", \
        "Le tracé de cadres dessine avec des caractères de ligne.") \
    row(Release7Item2, \
        "The text tool types characters straight onto the canvas.", \
        "L'outil texte tape les caractères directement sur la toile.") \
    row(Release7Item3, \
        "Big pixels draw with half-block characters.", \
        "Les gros pixels dessinent avec des demi-blocs.") \
    row(Release6Item1, \
        "Select by rectangle, by lasso or with the magic wand.", \
        "Sélectionnez par rectangle, au lasso ou avec la baguette magique.") \
    row(Release6Item2, \
        "Cut, copy and paste with a floating paste you can move.", \
        "Coupez, copiez et collez avec un collage flottant que l'on déplace.") \
    row(Release6Item3, \
        "Make a new layer from a selection.", \
        "Faites un nouveau calque à partir d'une sélection.") \
    row(Release6Item4, \
        "The selection outline shows exactly which cells are chosen.", \
        "Le contour de sélection montre exactement les cases choisies.") \
    row(Release5Item1, \
        "Frames with their own durations make animations.", \
        "Des images aux durées propres font des animations.") \
    row(Release5Item2, "Play the animation on the timeline.", "Lisez l'animation sur la frise.") \
    row(Release5Item3, \
        "Cels can be shared by several frames.", \
        "Une même cellule peut servir à plusieurs images.") \
    row(Release4Item1, \
        "Layers with names, visibility and locks.", \
        "Des calques avec noms, visibilité et verrous.") \
    row(Release4Item2, "Ten built-in bitmap fonts.", "Dix polices bitmap fournies.") \
    row(Release4Item3, \
        "Square cells for fonts that are taller than wide.", \
        "Des cases carrées pour les polices plus hautes que larges.") \
    row(Release4Item4, "Export to PNG at any scale from 1 to 64.", "Export PNG à toute échelle de 1 à 64.") \
    row(Release4Item5, "Export to GIF with every frame.", "Export GIF de toutes les images.") \
    row(Release4Item6, "Export to plain text.", "Export en texte brut.") \
    row(Release4Item7, "The interface speaks English and French.", "L'interface parle anglais et français.") \
    row(Release4Item8, \
        "Settings remember your choices between sessions.", \
        "Les réglages gardent vos choix d'une session à l'autre.") \
    row(Release4Item9, "The toolbar icons were redrawn.", "Les icônes de la barre d'outils ont été redessinées.") \
    row(Release4Item10, \
        "Undo after a fill restores every cell.", \
        "Annuler après un remplissage rétablit chaque case.") \
    row(Release4Item11, \
        "Zooming keeps the point under the pointer still.", \
        "Le zoom garde immobile le point sous le pointeur.") \
    row(Release3Item1, \
        "Unsaved work is backed up and offered back after a crash.", \
        "Le travail non enregistré est sauvegardé et proposé de nouveau après un plantage.") \
    row(Release3Item2, \
        "The window warns before closing with unsaved changes.", \
        "La fenêtre prévient avant de se fermer avec des modifications non enregistrées.") \
    row(Release3Item3, \
        "Files changed by another program are noticed before saving over them.", \
        "Un fichier modifié par un autre programme est repéré avant d'être écrasé.") \
    row(Release3Item4, "Open a drawing from the command line.", "Ouvrez un dessin depuis la ligne de commande.") \
    row(Release3Item5, "Save with a name of your choice.", "Enregistrez sous le nom de votre choix.") \
    row(Release2Item1, \
        "Rectangles and ellipses, outlined or filled.", \
        "Rectangles et ellipses, en contour ou pleins.") \
    row(Release2Item2, \
        "The colour picker takes glyph and colours from the canvas.", \
        "La pipette prend le glyphe et les couleurs sur la toile.") \
    row(Release2Item3, \
        "Undo and redo without losing the newest step.", \
        "Annuler et rétablir sans perdre la dernière étape.") \
    row(Release1Item1, "The pencil and the eraser.", "Le crayon et la gomme.") \
    row(Release1Item2, "Zoom and pan the canvas.", "Zoomez et déplacez la toile.") \
    row(Release0Item1, \
        "The first Quillmere: a canvas of glyph cells with colours.", \
        "Le premier Quillmere : une toile de cases de glyphes en couleurs.") \
    row(Release0Item2, \
        "Drawings are saved in Quillmere's own text format.", \
        "Les dessins s'enregistrent dans le format texte de Quillmere.") \
    row(PaletteCredit, \
        "The default palette is Resurrect 64, by Kerrie Lake.", \
        "The default palette is Resurrect 64, by Kerrie Lake.")
