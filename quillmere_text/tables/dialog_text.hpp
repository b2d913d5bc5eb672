#pragma once
// The dialog texts, one row per kind in the order that numbers the kinds: name,
// English text, French text. Rows of kinds that carry data hold their pattern
// with {0}, {1} … placeholders.
// QUILLMERE_DIALOG_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_DIALOG_TEXTS(row) \
    row(NewDocument, "New document", "Nouveau document") \
    row(Columns, "Columns", "Colonnes") \
    row(Rows, "Rows", "Lignes") \
    row(Create, "Create", "Créer") \
    row(ExportDesktopOnly, \
        "File export is available in the desktop app.", \
        "L'export de fichiers est disponible dans l'application de bureau.") \
    row(ExportPng, "Export PNG", "Exporter en PNG") \
    row(ExportGif, "Export GIF", "Exporter en GIF") \
    row(ExportText, "Export text", "Exporter en texte") \
    row(Png, "PNG", "PNG") \
    row(Gif, "GIF", "GIF") \
    row(Txt, "TXT", "TXT") \
    row(Scale, "Scale", "Échelle") \
    row(PixelSize, "{0} × {1} pixels", "{0} × {1} pixels") \
    row(ImageTooLarge, \
        "This image is too large. Reduce the scale or canvas size.", \
        "Cette image est trop grande. Réduisez l'échelle ou la taille du canevas.") \
    row(Export, "Export", "Exporter") \
    row(PreviewUnavailable, "Preview unavailable", "Aperçu indisponible") \
    row(PngPreview, "PNG preview", "Aperçu PNG") \
    row(GifAlreadyPrepared, "GIF preparation already finished", "La préparation du GIF est déjà terminée") \
    row(Loop, "Loop", "Boucle") \
    row(Bytes, "{0} bytes", "{0} octets") \
    row(ExactPixels, "Exact pixels · lossless optimization", "Pixels exacts · optimisation sans perte") \
    row(TimingAdjusted, \
        "Timing adjusted to GIF's 10 ms steps (minimum 20 ms).", \
        "Durées ajustées aux pas de 10 ms du GIF (minimum 20 ms).") \
    row(PreparingGifProgress, "Preparing GIF… {0} / {1}", "Préparation du GIF… {0} / {1}") \
    row(PreparingGif, "Preparing GIF…", "Préparation du GIF…") \
    row(GifStartFailed, "Could not start GIF export: {0}", "Impossible de lancer l'export GIF : {0}") \
    row(GifUnfinished, "GIF preparation could not finish.", "La préparation du GIF n'a pas pu aboutir.") \
    row(Play, "Play", "Lire") \
    row(Pause, "Pause", "Pause") \
    row(Restart, "Restart", "Recommencer") \
    row(HintCreate, "makes the new drawing", "crée le nouveau dessin") \
    row(HintCancel, "closes without changing anything", "ferme sans rien changer") \
    row(HintSaveFirst, "saves the drawing, then goes on", "enregistre le dessin, puis continue") \
    row(HintDiscard, "goes on without saving", "continue sans enregistrer") \
    row(HintCloseMessage, "closes the message", "ferme le message") \
    row(HintRecover, "opens the drawings the backup kept", "ouvre les dessins que la copie de secours a gardés") \
    row(HintDiscardBackups, "deletes the backup copies", "supprime les copies de secours") \
    row(HintLater, \
        "keeps the backups for the next launch", \
        "garde les copies de secours pour le prochain lancement") \
    row(HintBack, "goes back to the question before", "revient à la question précédente") \
    row(HintReplace, "writes over the file there", "écrit par-dessus le fichier qui s'y trouve") \
    row(HintSaveAs, "writes to another file", "écrit dans un autre fichier") \
    row(HintCloseWindow, "closes the window", "ferme la fenêtre") \
    row(HintExport, "writes the file", "écrit le fichier") \
    row(HintPng, "a picture of the frame", "une image fixe de l'image affichée") \
    row(HintGif, "the animation, every frame", "l'animation, toutes les images") \
    row(HintText, "the glyphs as text", "les glyphes en texte") \
    row(HintDownload, "saves the drawing in your downloads", "enregistre le dessin dans vos téléchargements") \
    row(HintLanguage, "the language of the interface", "la langue de l'interface") \
    row(HintPlay, "plays the preview", "lit l'aperçu") \
    row(HintPause, "pauses the preview", "met l'aperçu en pause") \
    row(HintRestart, "plays the preview from the start", "lit l'aperçu depuis le début") \
    row(HintStopWork, "stops the work", "arrête le travail") \
    row(GifPreview, "GIF preview", "Aperçu GIF") \
    row(CharactersOnly, \
        "Characters only: colors and glyph drawings are not exported.", \
        "Caractères seulement : les couleurs et les glyphes dessinés ne sont pas exportés.") \
    row(ReadersOwnFont, "Readers see it in their own font.", "Les lecteurs le voient dans leur propre police.") \
    row(GlyphsWithoutCharacter, \
        "Glyphs without a character: {0} cell(s), written as {1}", \
        "Glyphes sans caractère : {0} case(s), écrites {1}") \
    row(NoCharacters, "No characters: the file will be empty.", "Aucun caractère : le fichier sera vide.") \
    row(UnsavedChanges, "Unsaved changes", "Modifications non enregistrées") \
    row(SaveChangesQuestion, \
        "Save the changes to “{0}” first?", \
        "Enregistrer d'abord les modifications de « {0} » ?") \
    row(SaveChanges, "Save changes", "Enregistrer les modifications") \
    row(DiscardChanges, "Discard changes", "Abandonner les modifications") \
    row(SaveDrawing, "Save drawing", "Enregistrer le dessin") \
    row(Download, "Download", "Télécharger") \
    row(SomethingWentWrong, "Something went wrong", "Une erreur s'est produite") \
    row(WaitingForFileDialog, "Waiting for the file dialog…", "En attente de la fenêtre de fichier…") \
    row(ExportingPng, "Exporting PNG", "Export PNG en cours") \
    row(OpeningProject, "Opening project", "Ouverture du projet") \
    row(RecoverUnsavedWork, "Recover unsaved work", "Récupérer le travail non enregistré") \
    row(ClosedBeforeSaved, \
        "Quillmere closed before this work was saved.", \
        "Quillmere s'est fermé avant l'enregistrement de ce travail.") \
    row(BackupsFound, \
        "{0} backups were found; the most recent opens, the others wait.", \
        "{0} copies de secours ont été trouvées ; la plus récente s'ouvre, les autres attendent.") \
    row(Recover, "Recover", "Récupérer") \
    row(DiscardBackups, "Discard backups", "Supprimer les copies de secours") \
    row(Later, "Later", "Plus tard") \
    row(Back, "Back", "Retour") \
    row(DiscardBackupQuestion, "Discard the backup?", "Supprimer la copie de secours ?") \
    row(DiscardBackupsQuestion, "Discard {0} backups?", "Supprimer {0} copies de secours ?") \
    row(CannotRecoverIt, "It cannot be recovered afterwards.", "Elle ne pourra plus être récupérée.") \
    row(CannotRecoverThem, "They cannot be recovered afterwards.", "Elles ne pourront plus être récupérées.") \
    row(BrowserKeptBackup, \
        "This browser kept a backup of a drawing that was not downloaded.", \
        "Ce navigateur a gardé une copie de secours d'un dessin qui n'a pas été téléchargé.") \
    row(BrowserKeptBackups, \
        "This browser kept {0} backups of drawings that were not downloaded; the most recent opens, the others wait.", \
        "Ce navigateur a gardé {0} copies de secours de dessins qui n'ont pas été téléchargés ; la plus récente s'ouvre, les autres attendent.") \
    row(BackupIsSafetyNet, \
        "A backup is a safety net, not a file: download the drawing to keep it.", \
        "Une copie de secours est un filet de sécurité, pas un fichier : téléchargez le dessin pour le garder.") \
    row(FileChangedOnDisk, "The file changed on disk", "Le fichier a changé sur le disque") \
    row(AnotherProgramChanged, \
        "Another program changed {0} after Quillmere last opened or saved it.", \
        "Un autre programme a modifié {0} depuis sa dernière ouverture ou son dernier enregistrement dans Quillmere.") \
    row(Replace, "Replace", "Remplacer") \
    row(SaveAs, "Save as…", "Enregistrer sous…") \
    row(ReplaceQuestion, "Replace {0}?", "Remplacer {0} ?") \
    row(FileExists, \
        "A file with this name already exists in this folder.", \
        "Un fichier de ce nom existe déjà dans ce dossier.") \
    row(Language, "Language", "Langue") \
    row(FrameDuration, "Frame duration", "Durée d'une image") \
    row(Milliseconds, "Milliseconds", "Millisecondes") \
    row(FramesPerSecond, "Frames per second", "Images par seconde") \
    row(HintDurationUnit, \
        "the unit the timeline shows and takes the duration of a frame in", \
        "l'unité dans laquelle la timeline affiche et reçoit la durée d'une image") \
    row(Shortcuts, "Shortcuts", "Raccourcis") \
    row(SearchShortcuts, "Search shortcuts", "Chercher un raccourci") \
    row(NoShortcutMatches, "No shortcut matches", "Aucun raccourci ne correspond") \
    row(RightButtonOnCanvas, "Right button on the canvas", "Bouton droit sur le canevas") \
    row(DrawsWithRightClickTool, \
        "Draws with the right-click tool (Eraser at first)", \
        "Dessine avec l'outil du clic droit (la Gomme au départ)") \
    row(RightClickOnTool, "Right-click on a tool", "Clic droit sur un outil") \
    row(MakesRightClickTool, \
        "Makes it the right-click tool (drawing tools only)", \
        "En fait l'outil du clic droit (outils de dessin seulement)") \
    row(MouseAndCanvas, "Mouse and canvas", "Souris et canevas") \
    row(Timeline, "Timeline", "Timeline") \
    row(Credits, "Credits", "Crédits") \
    row(AboutVersion, "Quillmere {0}", "Quillmere {0}") \
    row(ReleaseHeading, "{0} · {1}", "{0} · {1}") \
    row(New, "New", "Nouveau") \
    row(Fixed, "Fixed", "Corrigé") \
    row(NoVisibleChange, "No visible change", "Aucun changement visible") \
    row(SavingProject, "Saving project", "Enregistrement du projet") \
    row(WritingFile, "Writing file", "Écriture du fichier") \
    row(WorkStopped, "The work stopped unexpectedly.", "Le travail s'est arrêté de façon inattendue.")
