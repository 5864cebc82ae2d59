<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CGlobal</name>
    <message>
        <source>Original DPI</source>
        <translation>DPI d'origine</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Original Name</source>
        <translation>Nom d'origine</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Texte personnalisé</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modèle IA</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Agrandissement</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>Modèle IA (2e passe)</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauration des visages</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Générer plus de détails</translation>
    </message>
</context>
<context>
    <name>CNuvrelApp</name>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Des fichiers indispensables manquent.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Description de l'image</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauration des visages</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Amélioration des détails</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Add images to start</source>
        <translation>Ajoutez des images pour commencer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
</TS>
