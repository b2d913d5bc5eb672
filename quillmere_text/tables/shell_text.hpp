#pragma once
// The application shell texts, one row per kind in the order that numbers the
// kinds: name, English text, French text. Rows of kinds that carry data hold
// their pattern with {0}, {1} … placeholders.
// QUILLMERE_SHELL_TEXTS(row) calls row(name, english, french) for each row.
#define QUILLMERE_SHELL_TEXTS(row) \
    row(ProductName, "Quillmere", "Quillmere") \
    row(WindowTitle, "{0} - Quillmere", "{0} - Quillmere") \
    row(InvalidUtf8, "stream did not contain valid UTF-8", "le flux ne contenait pas d'UTF-8 valide") \
    row(EnterName, "Enter a name.", "Saisissez un nom.") \
    row(NameForbiddenCharacters, \
        "A name cannot contain any of these: \\ / : * ? \" < > |", \
        "Un nom ne peut contenir aucun de ces caractères : \\ / : * ? \" < > |") \
    row(NameReserved, \
        "This name is reserved by Windows: choose another.", \
        "Ce nom est réservé par Windows : choisissez-en un autre.") \
    row(NoFileDialog, \
        "No file dialog could open. Install xdg-desktop-portal or zenity, then try again.", \
        "Aucune fenêtre de fichiers n'a pu s'ouvrir. Installez xdg-desktop-portal ou zenity, puis réessayez.") \
    row(QuillmereProject, "Quillmere project", "Projet Quillmere") \
    row(PngImage, "PNG image", "Image PNG") \
    row(GifAnimation, "GIF animation", "Animation GIF") \
    row(PlainText, "Plain text", "Texte brut") \
    row(Font, "Font", "Police") \
    row(QuillmereFont, "Quillmere font", "Police Quillmere") \
    row(Images, "Images", "Images") \
    row(RefusingToOverwriteProject, "refusing to overwrite a project", "refus d'écraser un projet") \
    row(RefusingToOverwriteProjectWithFont, \
        "Refusing to overwrite a project with a font.", \
        "Refus d'écraser un projet avec une police.") \
    row(ProjectFile, "Project file", "Fichier de projet") \
    row(FontFile, "Font file", "Fichier de police") \
    row(ImageFile, "Image file", "Fichier image") \
    row(FileExceedsLimit, "{0} exceeds the {1} MiB limit.", "{0} trop volumineux : la limite est de {1} Mio.") \
    row(BrowserCouldNotRead, "the browser could not read the file", "le navigateur n'a pas pu lire le fichier") \
    row(BrowserDownloadFailed, \
        "{0}: the browser could not start the download", \
        "{0} : le navigateur n'a pas pu lancer le téléchargement") \
    row(UnsavedChanges, "Quillmere has unsaved changes.", "Quillmere a des modifications non enregistrées.") \
    row(BrowserKeepsNoBackup, "this browser keeps no backup", "ce navigateur ne garde aucune copie de secours") \
    row(BrowserBackupUnreadable, \
        "The browser's backup cannot be read: {0}", \
        "La copie de secours du navigateur ne peut pas être lue : {0}") \
    row(BackupNoLongerAvailable, \
        "This backup is no longer available.", \
        "Cette copie de secours n'est plus disponible.") \
    row(ExportStartFailed, "Could not start the export: {0}", "Impossible de lancer l'export : {0}") \
    row(ReadStartFailed, "Could not start reading {0}: {1}", "Impossible de commencer la lecture de {0} : {1}") \
    row(ImageReadStartFailed, \
        "Could not start reading the image: {0}", \
        "Impossible de commencer la lecture de l'image : {0}") \
    row(AutomaticBackupFailed, "Automatic backup failed: {0}", "La copie de secours automatique a échoué : {0}") \
    row(BackupRemoveFailed, \
        "Could not remove a backup: {0}", \
        "Impossible de supprimer une copie de secours : {0}") \
    row(NotAnEarlierBackup, "not an earlier backup", "pas une copie de secours antérieure") \
    row(InvalidBackupName, "invalid backup name", "nom de copie de secours invalide") \
    row(BackupGatePoisoned, "backup gate poisoned", "verrou des copies de secours corrompu") \
    row(BackupOwnerMissing, "backup owner missing", "propriétaire de la copie de secours absent") \
    row(BackupDirectoryMissing, "backup directory missing", "dossier des copies de secours absent") \
    row(BackupWorkerPanicked, "backup worker panicked", "la tâche de copie de secours a planté") \
    row(SettingsFromNewerVersion, \
        "the settings were written by a newer version", \
        "les réglages ont été écrits par une version plus récente") \
    row(CannotStartTitle, "Quillmere can't start", "Quillmere ne peut pas démarrer") \
    row(StoppedTitle, "Quillmere stopped", "Quillmere s'est arrêté") \
    row(WindowFailedDisplay, \
        "Quillmere could not open its window.\n• Start it inside a graphical session: WAYLAND_DISPLAY or DISPLAY must be set. Over SSH, use the computer's own screen, or forward the display with ssh -X.\n• Check the graphics drivers: it needs OpenGL 2.0 or later. Install or update Mesa (the open-source drivers) or the driver of your graphics card.\n\nDetails: {0}", \
        "Quillmere n'a pas pu ouvrir sa fenêtre.\n• Lancez-le dans une session graphique : WAYLAND_DISPLAY ou DISPLAY doit être défini. Par SSH, utilisez l'écran de l'ordinateur lui-même, ou transférez l'affichage avec ssh -X.\n• Vérifiez les pilotes graphiques : il faut OpenGL 2.0 ou plus récent. Installez ou mettez à jour Mesa (les pilotes libres) ou le pilote de votre carte graphique.\n\nDétails : {0}") \
    row(WindowFailedDriver, \
        "Your computer could not open Quillmere's window: it needs a graphics driver with OpenGL 2.0 or later.\n• Update your graphics card driver.\n• If you are using Remote Desktop, start Quillmere on the computer itself.\n\nDetails: {0}", \
        "Votre ordinateur n'a pas pu ouvrir la fenêtre de Quillmere : il faut un pilote graphique avec OpenGL 2.0 ou plus récent.\n• Mettez à jour le pilote de votre carte graphique.\n• Si vous passez par le Bureau à distance, lancez Quillmere sur l'ordinateur lui-même.\n\nDétails : {0}") \
    row(WindowFailed, \
        "Quillmere could not open its window.\n\nDetails: {0}", \
        "Quillmere n'a pas pu ouvrir sa fenêtre.\n\nDétails : {0}") \
    row(StartFailed, \
        "Quillmere could not start.\n\nDetails: {0}", \
        "Quillmere n'a pas pu démarrer.\n\nDétails : {0}") \
    row(InternalFailure, \
        "Quillmere stopped because of an internal error.\nIf your drawing had unsaved changes, Quillmere will offer to recover them the next time it starts (the last few seconds may be missing).\n\nDetails: {0}", \
        "Quillmere s'est arrêté à cause d'une erreur interne.\nSi votre dessin avait des modifications non enregistrées, Quillmere proposera de les récupérer au prochain démarrage (les dernières secondes peuvent manquer).\n\nDétails : {0}") \
    row(UnknownError, "unknown error", "erreur inconnue") \
    row(FailureAt, "{0} at {1}", "{0} à {1}")
