<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CGlobal</name>
    <message>
        <source>Original DPI</source>
        <translation>Original-DPI</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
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
        <translation>KI-Modell (2. Durchgang)</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Gesichtsrestaurierung</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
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
        <source>Detail Enhancement</source>
        <translation>Detailverbesserung</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Add images to start</source>
        <translation>Bilder hinzufügen, um zu beginnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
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
</context>
</TS>
