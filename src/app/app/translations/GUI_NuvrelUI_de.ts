<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Genauigkeit</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Speichergröße</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>Veröffentlichungsdatum: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 ist eine Software, die eigens dafür entwickelt wurde, die Details KI-generierter Bilder zu verbessern. Mit KI-Algorithmen ergänzt und vervollständigt sie Bilddetails und eignet sich deshalb besonders für KI-generierte Bilder, die dadurch realistischer und detailreicher werden. Außerdem entrauscht sie und entfernt Unschärfe, sodass sich auch die Details verschiedenster Fotos und Bilder optimieren lassen.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>Weitere Informationen</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>finden Sie unter:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Kontakt</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>Die Inferenz-Engine ist noch nicht bereit; versuchen Sie es erneut, sobald ein Bild geöffnet ist.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>Der Name „%1“ gehört bereits zu einem Stil des Programms; wählen Sie einen anderen.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>Die Modellliste kann nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Grundlegende Informationen</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>RAM</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>Offenbar ist ein Problem aufgetreten. Die folgende Datei ist ein Fehlerbericht (sie enthält keine persönlichen Daten). Wenn Sie sie uns senden, helfen Sie uns, die Software weiter zu verbessern und ein besseres Nutzungserlebnis zu bieten. Vielen Dank!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Datei kopieren</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Hinweis:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. Bitte senden Sie Fehlerberichte an</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. Klicken Sie auf „E-Mail öffnen“, um das E-Mail-Programm Ihres Computers zu öffnen. Ist kein E-Mail-Programm installiert, senden Sie den Fehlerbericht bitte von Hand.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>E-Mail öffnen</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>Datei erfolgreich kopiert.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Pfad erfolgreich kopiert.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Kopiert </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>Bildbeschreibung wird ausgelesen …</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>Keine Bildbeschreibung vorhanden</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Export läuft</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exportiert</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Wird heruntergeladen …</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Der Export wird optimiert, bitte warten …</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Ausgabeordner nach Abschluss öffnen</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Computer nach Abschluss herunterfahren</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>Export vom Benutzer abgebrochen</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>Das Bild konnte nicht berechnet werden. Möglicherweise sind Grafikspeicher und/oder Arbeitsspeicher stark ausgelastet. Bitte schließen Sie einige Anwendungen und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>Das Bild konnte nicht gespeichert werden. Mögliche Ursachen sind fehlende Schreibrechte für den Ausgabeordner, ein eingreifendes Antivirenprogramm oder ein voller Datenträger.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>Die Bildbeschreibung konnte nicht geschrieben werden. Möglicherweise hat ein Antivirenprogramm oder eine andere Anwendung die Datei geöffnet.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>Beim Öffnen der Modelldatei ist ein Fehler aufgetreten. Bitte laden Sie alle Modelle erneut herunter und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Eine Zwischendatei fehlt. Sie wurde möglicherweise von einem Antivirenprogramm oder einer anderen Anwendung gelöscht.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>Der Ausgabeordner oder die Datei konnte nicht angelegt werden. Bitte prüfen Sie den Ausgabeordner und die Einstellungen für den Dateinamen.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Einige Quelldateien fehlten und wurden nicht exportiert.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>Quelldatei nicht gefunden. Bitte stellen Sie sicher, dass die Datei vorhanden ist.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>Die Datei konnte nicht als Bild gelesen werden. Sie ist möglicherweise beschädigt oder hat ein nicht unterstütztes Format.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>Das Bild ist größer als %1 Megapixel oder %2 Pixel an einer Seite und kann daher nicht verbessert werden.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Einige Bilder konnten nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>Die Datei hat sich seit dem Hinzufügen geändert (an ihrer Stelle liegt ein anderes Bild). Fügen Sie sie erneut hinzu, um sie zu exportieren.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Export: %1 …</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Verarbeitung: %1 …</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Export: %1 abgeschlossen.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(unbekanntes Bild)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: gespeichert als %2 (der Name %3 ist länger, als das System erlaubt)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>Nicht exportiert:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Gekürzte Namen:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Export abgeschlossen: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Export abgeschlossen. Einige Namen wurden auf die Grenzen des Systems gekürzt.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Export abgeschlossen.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>Der Computer wird in %n Sekunde heruntergefahren.</numerusform>
            <numerusform>Der Computer wird in %n Sekunden heruntergefahren.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten …</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Modell: aus dem Zwischenspeicher</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modell: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Modell wird heruntergeladen …</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Download des Modells fehlgeschlagen, neuer Versuch in %n Sekunde</numerusform>
            <numerusform>Download des Modells fehlgeschlagen, neuer Versuch in %n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Modell erfolgreich heruntergeladen.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Herunterladen des Modells fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Laden des Modells fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Fehler im Modellschlüssel.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Exporteinstellungen</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Einzelexport</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Stapelexport</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Bilddateien hierher ziehen</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Unterstützter Medientyp:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>Bild</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Original DPI</source>
        <translation>Original-DPI</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Original Name</source>
        <translation>Originalname</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Eigener Text</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>KI-Modell</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Vergrößerung</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>2-Pass-KI-Modell</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Gesichtsrestaurierung</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>72 DPI</source>
        <translation>72 DPI</translation>
    </message>
    <message>
        <source>96 DPI</source>
        <translation>96 DPI</translation>
    </message>
    <message>
        <source>150 DPI</source>
        <translation>150 DPI</translation>
    </message>
    <message>
        <source>200 DPI</source>
        <translation>200 DPI</translation>
    </message>
    <message>
        <source>300 DPI</source>
        <translation>300 DPI</translation>
    </message>
    <message>
        <source>500 DPI</source>
        <translation>500 DPI</translation>
    </message>
    <message>
        <source>1000 DPI</source>
        <translation>1000 DPI</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 Bit]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 Bit]</translation>
    </message>
    <message>
        <source>JPG</source>
        <translation>JPG</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>WebP [lossless]</source>
        <translation>WebP [verlustfrei]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 Bit]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 Bit]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>CLoadProcessWidget</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Pfade der fehlgeschlagenen Dateien kopieren</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Datei exportieren</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>Entfernte Dateien</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Dateien werden geladen</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>Diese Dateien konnten nicht geladen werden:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>Diese Datei konnte nicht geladen werden: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Erfolgreich exportiert: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Export fehlgeschlagen: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>Diese Dateien konnten nicht exportiert werden:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>Der Dateipfad wurde in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Dateipfad kopieren</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Aufklappen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Auswahl entfernen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Datei konnte nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Nur lokale Dateien und Ordner können hinzugefügt werden.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> Der Computer wird nach %n Sekunde automatisch heruntergefahren</numerusform>
            <numerusform> Der Computer wird nach %n Sekunden automatisch heruntergefahren</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CNuvrelApp</name>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Einige zum Betrieb nötige Dateien fehlen.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>All Images ( </source>
        <translation>Alle Bilder ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Zu bearbeitende Bilder auswählen</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Zu bearbeitenden Ordner auswählen</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Später neu starten</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Jetzt neu starten</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Sprache geändert</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>Die Anzeigesprache wurde geändert. Bitte starten Sie die Software neu, damit die Änderung wirksam wird.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Wird umgeschaltet …</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Grafiktreiber nicht unterstützt</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend benötigt OpenGL 3.3 oder neuer. Bitte aktualisieren Sie den Grafiktreiber und starten Sie das Programm erneut.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Bitte klicken Sie auf „Herunterladen“, um die neueste Version herunterzuladen, und installieren Sie sie neu, um das Problem zu beheben.</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>In der Software ist ein schwerer Fehler aufgetreten; sie wird geschlossen. Fehlerinformationen:</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>Die Software konnte nicht gestartet werden. Fehlerinformationen:</translation>
    </message>
    <message>
        <source>https://www.pixelmend.invalid/guide/quick-start.html</source>
        <translation>https://www.pixelmend.invalid/guide/quick-start.html</translation>
    </message>
    <message>
        <source>mailto:support@pixelmend.invalid</source>
        <translation>mailto:support@pixelmend.invalid</translation>
    </message>
    <message>
        <source>Export image failed!</source>
        <translation>Bildexport fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>Die Datei kann nicht in das angegebene Verzeichnis geschrieben werden. Das Verzeichnis existiert nicht oder dem Programm fehlen die nötigen Rechte.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>Lokale Modelle reichen nicht aus!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>Die lokalen Modelle reichen für die gesamte Berechnung nicht aus. Bitte verwenden Sie „Alle Modelle herunterladen“ und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Unbekannter Fehler!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Bitte prüfen Sie die Proxy-Einstellungen.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Bitte verwenden Sie „Alle Modelle herunterladen“ und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>Herunterladen des Modells fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>Laden des Modells fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>Modelldateien fehlen</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Beheben Sie das Problem mit „Alle Modelle herunterladen“</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Detailverbesserung</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Bildbeschreibung</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Gesichtsrestaurierung</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>Der Export konnte nicht gestartet werden. Bitte schließen Sie das Fenster und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Ausgabename</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Elemente hinzufügen</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Eigenen Ausgabenamen leeren</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Ein Klick auf „Leeren“ entfernt den eigenen Ausgabenamen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Mehr Bilddetails erzeugen</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>Kein gültiger Aktualisierungsserver gefunden!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>Die Suche nach Aktualisierungen ist fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Wird geleert …</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>Das Aufnehmen einer Farbe vom Bildschirm ist auf dieser Arbeitsoberfläche nicht möglich.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>Die Modelldatei %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>Die Modelldatei %1 wurde seit dem Hinzufügen geändert; fügen Sie sie erneut hinzu, um sie zu verwenden.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>Die Datei %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>Die Datei ist abgeschnitten oder beschädigt: Sie ist kein vollständiges ONNX-Modell.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>Die Datei ist kein ONNX-Modell.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>Das Modell hat %1 Eingaben; ein Super-Resolution-Modell hat eine Bildeingabe.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>Das Modell hat %1 Ausgaben; ein Super-Resolution-Modell hat eine Bildausgabe.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>Die Eingabe des Modells ist kein Bild (4 Dimensionen: Stapel, Kanäle, Höhe, Breite oder Stapel, Höhe, Breite, Kanäle).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>Das Modell nimmt %1 Kanäle; es muss 3 nehmen (Rot, Grün, Blau).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>Das Modell legt nur eine Seite seiner Eingabe fest; beide müssen offen oder beide fest sein.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>Die feste Eingabegröße %1x%2 des Modells ist nicht verwendbar (8 bis 4096 Pixel je Seite).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>Eingabe und Ausgabe des Modells müssen beide float32 oder beide float16 sein (ONNX-Typen %1 und %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>Es ist keine ONNX-Runtime-Engine geladen, um das Modell zu prüfen.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>Das Modell kann nicht umgewandelt werden: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime kann das Modell nicht laden: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>Das Modell scheitert an einem Bild von %1x%2: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>Das Modell gibt %1 Kanäle aus; es muss 3 ausgeben (Rot, Grün, Blau).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>Das Modell liefert Werte, die keine Zahlen oder unendlich sind.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>Das Modell macht aus %1x%2 Pixeln %3x%4: kein ganzzahliger Faktor.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>Das Modell vergrößert waagerecht um %1 und senkrecht um %2; beides muss gleich sein.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>Der Faktor %1 des Modells liegt außerhalb von 1 bis 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>Das Modell ist langsam: %1 s pro Ausgabe-Megapixel auf diesem Computer (mehr als %2 s); große Bilder dauern lange.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Zuletzt verwendete Farben</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>Ihr Grafiktreiber funktioniert nicht richtig, daher arbeitet Nuvrel Pixelmend möglicherweise nicht korrekt. Über den Link unten gelangen Sie zur vollständigen Anleitung zur Fehlerbehebung.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Anleitung zur Fehlerbehebung &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Grafiktreiber veraltet</translation>
    </message>
    <message>
        <source>https://www.pixelmend.example/guide/graphics-driver</source>
        <translation>https://www.pixelmend.example/guide/graphics-driver</translation>
    </message>
</context>
<context>
    <name>DownloadProcessWidget</name>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Wird heruntergeladen</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Dedizierter Speicher</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Gemeinsamer Speicher</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Treiberversion</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Treiberdatum</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Hardwareinformationen (KI-Berechnung)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>Die Aktualisierungsinformationen sind fehlerhaft. Bitte deaktivieren Sie die Firewall oder setzen Sie dieses Programm auf die Ausnahmeliste und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>Das E-Mail-Programm konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>Die Seite konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>Kein E-Mail-Programm und kein xdg-open konnte sie auf diesem System öffnen. Schreiben Sie an:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>Kein Webbrowser und kein xdg-open konnte sie auf diesem System öffnen. Ihre Adresse:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   Kein unterstütztes Bilddateiformat.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Zu groß: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Auflösungsgrenze überschritten.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   Die Datei ist beschädigt oder unvollständig (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   Datei bereits vorhanden.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   ist ein leerer Ordner.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   Der Dateipfad überschreitet die maximale Länge.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   Die Datei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Dateien werden geladen …</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Datei wird geladen: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>Datei konnte nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>Beim Laden der Datei ist ein Ausnahmefehler aufgetreten.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>Diese Dateien wurden entfernt:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Auswahl entfernen</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Hardwareprüfung</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy-Einstellungen</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Alle Modelle herunterladen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Upgrade available</source>
        <translation>Aktualisierung verfügbar</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Beenden bestätigen</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>Es gibt noch unbearbeitete Bilder. Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>Mit den letzten Bildern weitermachen?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Klicken Sie auf „Ja“, um Ihre vorherigen Bilder zu laden.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Alle Modelle herunterladen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Download abbrechen</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Hardwareinformationen werden erfasst</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Netzwerkverbindung prüfen</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Aktualisierung vorbereiten</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Modellinformationen werden abgerufen</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Wird heruntergeladen: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Dateien werden kopiert …</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Download fehlgeschlagen. Fehlerinformationen: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>Alle Modelle heruntergeladen.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>„Herunterladen“ holt jedes Modell, das dieses Gerät verwendet und das noch nicht auf diesem Computer ist.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Jedes Modell, das dieses Gerät verwendet, ist bereits auf diesem Computer: Es gibt nichts herunterzuladen.</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Stufe</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 Bit pro Kanal. Ein PNG oder TIFF mit 16 Bit behält bei der Vergrößerung seine eigenen feinen Abstufungen (Gesichtsrestaurierung aus); andere Bilder erhalten die Genauigkeit des Modells. Auf 8 Bit gerundet ist jeder Wert der des 8-Bit-PNGs.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Ausgabepfad</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>Der Ausgabeordner konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>Kein Dateimanager und kein xdg-open konnte ihn auf diesem System anzeigen. Die Dateien liegen in:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Kleinerer Wert = größere Datei und schnellerer Export, ohne Einbußen bei der Bildqualität.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Größerer Wert = größere Datei und bessere Qualität.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Verzeichnis auswählen</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Verlustfrei: Jeder Wert des verbesserten Bildes bleibt erhalten.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>Alle Bilder</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Vergrößerung</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>KI-Modell</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Auswahl entfernen</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Bild wird geladen</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Bildbeschreibung behalten</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Gesichtsrestaurierung</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Normale Überlagerung</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Verlaufsüberlagerung</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Normale Überlagerung: Das restaurierte Gesicht wird mit weichem Rand über das Bild gelegt und behält seine restaurierten Farben.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Verlaufsüberlagerung: Das restaurierte Gesicht wird in das Bild eingeblendet; Farben und Licht folgen der umgebenden Haut.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Text hinzufügen</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>Der Dateipfad ist zu lang (höchstens 256 Zeichen)!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Nur Dateien auf diesem Computer können hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Datei konnte nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>eigene Größe</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>Die eigene Größe %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 begrenzt auf %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 ergäbe %2 x %3, aber keine Seite der Ausgabe darf %4 Pixel überschreiten: Die Ausgabe ist die größte Größe innerhalb dieser Grenze.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 begrenzt auf %4 MP)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 ergäbe %2 x %3, aber die Ausgabe darf höchstens %4 Megapixel und %5 Pixel pro Seite haben: Die Ausgabe ist die größte Größe innerhalb dieser Grenzen.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Laden des Modells fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>Eigene Modelle</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1 bis %2 Pixel. Die Ausgabe umfasst höchstens %3 Megapixel: Eine größere Größe wird auf die größte innerhalb dieser Grenze verkleinert.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>B</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Mehr Details, mehr Klarheit, mehr Schärfe.
 Entrauscht, schärft nach. Haut &amp; Haare schöner.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Besser für KI-generierte Bilder (AIGC), 
 klarer, glatter, in höherer Qualität.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Stellt das Original her, treuer, klarer, 
 glatter. Entrauscht, schärft. Ohne Makel.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>Für Fotos. Treuer, klarer, wie das Original.
 Entrauscht, schärft. Für hochwertige Bilder.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>Für Fotos, leicht und schnell. Treuer, klarer.
 Komprimierte und verrauschte Quellen werden zuerst restauriert.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>Verarbeitung in 2 Durchgängen</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Eigene Auflösung</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Einige zum Betrieb nötige Dateien fehlen.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Bitte klicken Sie auf „Herunterladen“, um die neueste Version herunterzuladen, und installieren Sie sie neu, um das Problem zu beheben.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Ihr eigenes Modell, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Mehr Bilddetails erzeugen</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Modelle herunterladen</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>Warten auf die KI-Berechnung</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Bitte prüfen Sie die Proxy-Einstellungen.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten …</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>KI-Modelle werden heruntergeladen ( %1/%2 ) …</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Modell wird heruntergeladen …</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>Warten auf die KI-Berechnung …</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>KI-Berechnung: %1 %</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Ansicht wird vorbereitet: %1 %</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>KI-Modelle werden geladen …</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>KI-Modelle geladen!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Berechnung abgeschlossen.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Berechnung fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Mehr Bilddetails erzeugen</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>KI-Berechnung erforderlich.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Hinweis: KI-Modelle werden bei Bedarf automatisch heruntergeladen.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Nur lokale KI-Modelle verwenden</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Text hinzufügen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Kontur aktiviert</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.Format</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>Der Name darf nicht leer sein</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>Der Name darf keines dieser Zeichen enthalten: /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>Der Name darf höchstens %1 Zeichen lang sein</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Beim nächsten Mal automatisch starten</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Bild exportieren</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Text entfernen</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Alle Texte entfernen</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>Datei konnte nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Nur lokale Dateien und Ordner können hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Ziehen Sie Bilder oder Ordner hierher oder klicken Sie auf „Hinzufügen“.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. KI-Modell und Vergrößerung einstellen.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Klicken Sie auf „Exportieren“, um die Bilder zu verarbeiten.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Alle Rechte vorbehalten.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy-Einstellungen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>Gemeinsamer GPU-Speicher</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Dedizierter GPU-Speicher</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>Ausgewählte Bilder entfernen?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>„Entfernen“ nimmt die ausgewählten Bilder aus der Bildliste.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>Alle Bilder entfernen?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>„Entfernen“ nimmt alle Bilder aus der Bildliste.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Modell hinzufügen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>Noch keine eigenen Modelle: Fügen Sie ein ONNX-Super-Resolution-Modell hinzu.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>„%1“ wurde nicht hinzugefügt: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>„%1“ wurde hinzugefügt (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>„%1“ wurde hinzugefügt (x%2): Es steht im KI-Bereich als Stil zur Wahl.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>Das Modell wurde entfernt; seine Datei bleibt, wo sie ist.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>ONNX-Super-Resolution-Modell auswählen</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX-Modelle (*.onnx);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Name im KI-Bereich:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Temporärer Pfad</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Protokollpfad</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Ausgabepfad</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Modellpfad</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>Ausgabe-DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Maximale Kachelgröße</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Nach dem Start fragen, ob die zuletzt verwendeten Bilder geladen werden sollen</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>V2-Modelle anzeigen</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Temporäre Dateien beim Beenden löschen</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Automatische Berechnung aktivieren (setzt die Option „Beim nächsten Mal automatisch starten“)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Nur lokale KI-Modelle verwenden (nur bereits heruntergeladene KI-Modelle)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Schnellen Stapelmodus aktivieren (kann den Stapelexport deutlich beschleunigen)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Vorschau mit 100 % Zoom anzeigen (ohne Häkchen werden Bilder an die Fenstergröße angepasst)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Wird geleert …</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>Der Modellordner kann nicht in sich selbst verschoben werden.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Bitte wählen Sie einen Ordner außerhalb von „%1“.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Wird kopiert …</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>Der Modellordner wurde nicht geändert.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>%n Datei konnte nicht nach „%2“ kopiert werden. Die Modelle bleiben in „%3“.</numerusform>
            <numerusform>%n Dateien konnten nicht nach „%2“ kopiert werden. Die Modelle bleiben in „%3“.</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>Die lokalen V2-Modelldateien gleich mit löschen?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>Mit „Ja“ werden alle lokalen V2-Modelldateien gelöscht.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Proxy aktivieren</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Proxy testen</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Proxy-Typ:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>System-Proxy</translation>
    </message>
    <message>
        <source>Socks5</source>
        <translation>Socks5</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>HTTP Caching</source>
        <translation>HTTP-Caching</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP-Caching</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Wird getestet …</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Antwortzeit: %1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Zeitüberschreitung</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>Modelle können nur im laufenden Programm hinzugefügt werden.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Mehr Details erzeugen</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Mehr Details, mehr Klarheit, mehr Schärfe, entfernt Unschärfe und Rauschen. Bessere Haut und Haare. Bessere wahrgenommene Qualität. [ GAN-Modell ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>KI-generierte Bilder</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Bessere Unterstützung für KI-generierte Bilder (AIGC). Mehr Klarheit, glatter und in besserer Qualität. [ GAN-Modell ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Speziell für die Fotorestaurierung</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Höhere Treue, mehr Klarheit, stellt das Original wieder her. Entfernt Unschärfe und Rauschen. Für hochwertige Bilder und Fotos. [ Diffusionsmodell ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>Infos zum KI-Modell</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Hinweise zur Skalierung x1</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Verbessert nur die Bildqualität, ohne die Größe des Originalbilds zu ändern – geeignet, wenn das Original unscharf ist, aber nicht vergrößert werden muss</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Hinweise zur eigenen Auflösung</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>Das gewählte Modell vergrößert das Bild auf die größte Größe, die in die eingegebene Breite und Höhe passt, unter Beibehaltung der Proportionen – für einen Druck oder einen Bildschirm bestimmter Größe</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>Unterstützt</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Nicht unterstützt</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Aktualisierung erforderlich</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>TensorRT-Version</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>CUDA-Version</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Compute Capability</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/update-gpu-driver.htm</source>
        <translation>https://www.nuvrel.com/pixelmend/update-gpu-driver.htm</translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Update Now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Suche nach Aktualisierungen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>Das Änderungsprotokoll konnte nicht abgerufen werden. Bitte prüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>Sie verwenden eine veraltete Version: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Bitte aktualisieren Sie auf: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>Sie verwenden die neueste Version</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>UpgradePixelmend.exe wird aktualisiert …</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>Aktualisierung von UpgradePixelmend.exe fehlgeschlagen!</translation>
    </message>
</context>
</TS>
