<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Précision</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Taille de la mémoire</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version&#xa0;: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>Date de publication&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 est un logiciel conçu pour améliorer les détails des images générées par IA. Grâce à des algorithmes d&apos;IA, il enrichit et complète les détails de l&apos;image, ce qui le rend particulièrement adapté aux images générées par IA, pour des résultats plus réalistes et plus détaillés. Il réduit aussi le bruit et le flou, ce qui permet d&apos;optimiser les détails de toutes sortes de photos et d&apos;images.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>Pour en savoir plus,</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>rendez-vous sur&#xa0;:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Tous droits réservés.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Nous contacter</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>Le moteur d&apos;inférence n&apos;est pas encore prêt ; réessayez une fois une image ouverte.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>Le nom « %1 » est déjà celui d&apos;un style du programme ; choisissez-en un autre.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>Impossible d&apos;écrire la liste des modèles : %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Informations de base</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Système</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>Processeur</translation>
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
        <translation>Erreur&#xa0;!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>Un problème semble être survenu. Le fichier ci-dessous est un rapport d&apos;erreur (il ne contient aucune donnée personnelle). En nous l&apos;envoyant, vous nous aiderez à améliorer le logiciel et à vous offrir une meilleure expérience. Merci&#xa0;!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Copier le fichier</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copier le chemin</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Remarque&#xa0;:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. Envoyez les rapports d&apos;erreur à</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. Cliquez sur «&#xa0;Ouvrir la messagerie&#xa0;» pour lancer le client de messagerie de votre ordinateur. Si aucun client de messagerie n&apos;est installé, envoyez le rapport d&apos;erreur manuellement.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>Ouvrir la messagerie</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Redémarrer</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>Fichier copié.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Chemin copié.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Copie réussie </translation>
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
        <translation>Lecture des informations de prompt en cours…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copier dans le presse-papiers</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>Aucune information de prompt</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Exportation</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exporté</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Téléchargement…</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Optimisation de l&apos;exportation, veuillez patienter…</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Ouvrir le dossier de sortie à la fin</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Éteindre l&apos;ordinateur à la fin</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>Exportation interrompue par l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>Le rendu de l&apos;image a échoué. La mémoire vidéo (et/ou la mémoire vive) est peut-être saturée. Fermez quelques applications et réessayez.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>Impossible d&apos;enregistrer l&apos;image. Le dossier de sortie n&apos;est peut-être pas accessible en écriture, un antivirus a pu intervenir, ou le disque est plein.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>Impossible d&apos;écrire le prompt. Un antivirus ou une autre application a peut-être ouvert le fichier.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>Une erreur s&apos;est produite à l&apos;ouverture du fichier de modèle. Téléchargez de nouveau tous les modèles et réessayez.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Un fichier intermédiaire est manquant. Il a peut-être été supprimé par un antivirus ou une autre application.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>Impossible de créer le dossier ou le fichier de sortie. Vérifiez le dossier de sortie et les réglages du nom de fichier.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Certains fichiers source étaient manquants et n&apos;ont pas été exportés.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>Fichier source introuvable. Vérifiez que le fichier existe.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>Impossible de lire le fichier comme une image. Il est peut-être endommagé ou dans un format non pris en charge.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>L&apos;image dépasse %1 mégapixels ou %2 pixels de côté&#xa0;: elle est trop grande pour être améliorée.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Certaines images n&apos;ont pas pu être exportées.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>Le fichier a changé depuis son ajout (une autre image l&apos;a remplacé). Ajoutez-le de nouveau pour l&apos;exporter.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Une erreur inconnue s&apos;est produite.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Exportation&#xa0;: %1…</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Traitement&#xa0;: %1…</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Exportation&#xa0;: %1 terminée.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(image inconnue)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1&#xa0;: enregistré sous %2 (le nom %3 dépasse la longueur permise par le système)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>Non exportés&#xa0;:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Noms raccourcis&#xa0;:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Exportation terminée&#xa0;: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Exportation terminée. Certains noms ont été raccourcis pour respecter les limites du système.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Exportation terminée.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>L&apos;ordinateur va s&apos;éteindre dans %n seconde.</numerusform>
            <numerusform>L&apos;ordinateur va s&apos;éteindre dans %n secondes.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Arrêt en cours…</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Modèle&#xa0;: depuis le cache</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modèle&#xa0;: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Téléchargement du modèle…</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Échec du téléchargement du modèle, nouvel essai dans %n seconde</numerusform>
            <numerusform>Échec du téléchargement du modèle, nouvel essai dans %n secondes</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Modèle téléchargé.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Échec du téléchargement du modèle.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Échec du chargement du modèle.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Erreur de clé du modèle.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Paramètres d&apos;exportation</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Export unique</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Export groupé</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Glissez-déposez des images ici</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Type de média pris en charge&#xa0;:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Original DPI</source>
        <translation>DPI d&apos;origine</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Original Name</source>
        <translation>Nom d&apos;origine</translation>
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
        <translation>Modèle 2e passe</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauration visages</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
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
        <translation>Automatique</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 bits]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 bits]</translation>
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
        <translation>WebP [sans perte]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 bits]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 bits]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>Opacité</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Copier les chemins des fichiers en échec</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Exporter le fichier</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>Fichiers retirés</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Chargement des fichiers</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>Ces fichiers n&apos;ont pas pu être chargés&#xa0;:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>Ce fichier n&apos;a pas pu être chargé&#xa0;: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Exportations réussies&#xa0;: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Échecs d&apos;exportation&#xa0;: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>Ces fichiers n&apos;ont pas pu être exportés&#xa0;:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>Le chemin du fichier a été copié dans le presse-papiers.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Copier le chemin du fichier</translation>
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
        <translation>Retour</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Développer</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Retirer la sélection</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Tout retirer</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Impossible d&apos;ajouter le fichier</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Seuls des fichiers et dossiers locaux peuvent être ajoutés.</translation>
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
            <numerusform> L&apos;ordinateur s&apos;éteindra automatiquement dans %n seconde</numerusform>
            <numerusform> L&apos;ordinateur s&apos;éteindra automatiquement dans %n secondes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CNuvrelApp</name>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Des fichiers indispensables au fonctionnement sont manquants.</translation>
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
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>All Images ( </source>
        <translation>Toutes les images ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Sélectionnez les images à traiter</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Sélectionnez le dossier à traiter</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Redémarrer plus tard</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Redémarrer maintenant</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Langue modifiée</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>La langue d&apos;affichage a été modifiée. Redémarrez le logiciel pour que le changement prenne effet.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Changement en cours…</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Pilote graphique non pris en charge</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend nécessite OpenGL 3.3 ou une version ultérieure. Mettez à jour le pilote graphique et relancez le logiciel.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Cliquez sur «&#xa0;Télécharger&#xa0;» pour télécharger la dernière version, puis réinstallez-la pour résoudre ce problème.</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>Le logiciel a rencontré une erreur fatale et va se fermer. Informations sur l&apos;erreur&#xa0;:</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>Le logiciel n&apos;a pas pu démarrer. Informations sur l&apos;erreur&#xa0;:</translation>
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
        <translation>Échec de l&apos;exportation de l&apos;image&#xa0;!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>Impossible d&apos;écrire le fichier dans le dossier indiqué. Le dossier n&apos;existe pas ou le programme n&apos;a pas les droits suffisants.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>Les modèles locaux ne suffisent pas&#xa0;!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>Les modèles locaux ne suffisent pas pour mener toute l&apos;inférence. Utilisez la fonction «&#xa0;Télécharger tous les modèles&#xa0;» et réessayez.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Erreur inconnue&#xa0;!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Vérifiez les paramètres du proxy réseau.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Utilisez «&#xa0;Télécharger tous les modèles&#xa0;» et réessayez</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>Échec du téléchargement du modèle&#xa0;!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>Échec du chargement du modèle&#xa0;!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>Fichiers de modèle manquants</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Corrigez ce problème avec la fonction «&#xa0;Télécharger tous les modèles&#xa0;»</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Amélioration des détails</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Prompt de l&apos;image</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauration des visages</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>L&apos;exportation n&apos;a pas pu démarrer. Fermez la fenêtre et réessayez.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Nom de sortie</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Ajouter au nom</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Effacer le nom de sortie personnalisé</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Un clic sur «&#xa0;Effacer&#xa0;» efface le nom de sortie personnalisé.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Ajuster</translation>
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
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>Aucun serveur de mise à jour valide trouvé&#xa0;!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>La recherche de mises à jour a échoué : %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Nettoyage…</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>La capture d&apos;une couleur à l&apos;écran n&apos;est pas disponible sur ce bureau.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>Impossible de lire le fichier de modèle %1.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>Le fichier de modèle %1 a changé depuis son ajout ; ajoutez-le de nouveau pour l&apos;utiliser.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>Impossible de lire le fichier %1.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>Le fichier est tronqué ou endommagé : ce n&apos;est pas un modèle ONNX complet.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>Le fichier n&apos;est pas un modèle ONNX.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>Le modèle a %1 entrées ; un modèle de super-résolution a une seule entrée d&apos;image.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>Le modèle a %1 sorties ; un modèle de super-résolution a une seule sortie d&apos;image.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>L&apos;entrée du modèle n&apos;est pas une image (4 dimensions : lot, canaux, hauteur, largeur, ou lot, hauteur, largeur, canaux).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>Le modèle prend %1 canaux ; il doit en prendre 3 (rouge, vert, bleu).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>Le modèle ne fixe qu&apos;un des côtés de son entrée ; les deux doivent être libres ou fixés.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>La taille d&apos;entrée fixe %1x%2 du modèle n&apos;est pas utilisable (8 à 4096 pixels par côté).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>L&apos;entrée et la sortie du modèle doivent être toutes deux float32 ou toutes deux float16 (types ONNX %1 et %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>Aucun moteur ONNX Runtime n&apos;est chargé pour vérifier le modèle.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>Impossible de convertir le modèle : %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime ne peut pas charger le modèle : %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>Le modèle échoue sur une image de %1x%2 : %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>Le modèle donne %1 canaux ; il doit en donner 3 (rouge, vert, bleu).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>Le modèle donne des valeurs qui ne sont pas des nombres ou sont infinies.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>Le modèle transforme %1x%2 pixels en %3x%4 : ce n&apos;est pas une échelle entière.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>Le modèle agrandit de %1 en largeur et de %2 en hauteur ; les deux doivent être égaux.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>L&apos;échelle %1 du modèle est hors de l&apos;intervalle 1 à 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>Le modèle est lent : %1 s par mégapixel produit sur cet ordinateur (plus de %2 s) ; les grandes images prendront du temps.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Couleurs récentes</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>Votre pilote graphique ne fonctionne pas correctement&#xa0;: Nuvrel Pixelmend risque de ne pas fonctionner. Cliquez sur le lien ci-dessous pour consulter le guide de dépannage complet.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Instructions de dépannage &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Pilote graphique obsolète</translation>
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
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Téléchargement</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Mémoire dédiée</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Mémoire partagée</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Version du pilote</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Date du pilote</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Informations matérielles (inférence IA)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>Les informations de mise à jour sont anormales. Désactivez le pare-feu ou ajoutez ce programme à la liste blanche, puis réessayez.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>Impossible d&apos;ouvrir le programme de messagerie.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>Impossible d&apos;ouvrir la page.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>Aucun programme de messagerie ni xdg-open n&apos;a pu l&apos;ouvrir sur ce système. Écrivez à&#xa0;:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>Aucun navigateur web ni xdg-open n&apos;a pu l&apos;ouvrir sur ce système. Son adresse&#xa0;:</translation>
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
        <translation>   Format de fichier image non pris en charge.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Trop volumineux&#xa0;: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Limite de résolution dépassée.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   Le fichier est endommagé ou incomplet (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   Fichier déjà présent.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   est un dossier vide.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   Le chemin du fichier dépasse la longueur maximale.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   Le fichier n&apos;existe plus.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Début du chargement des fichiers…</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Chargement du fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>Échec du chargement du fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>Une exception s&apos;est produite pendant le chargement du fichier.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>Ces fichiers ont été retirés&#xa0;:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>Mise à jour disponible</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Ajouter des images</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Retirer la sélection</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Vérification du matériel</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Paramètres du proxy</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Télécharger tous les modèles</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Confirmer la fermeture</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>Certaines images n&apos;ont pas été traitées. Voulez-vous vraiment quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>Reprendre vos dernières images&#xa0;?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Cliquez sur «&#xa0;Oui&#xa0;» pour charger vos images précédentes.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Ne plus afficher</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Télécharger tous les modèles</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Interrompre le téléchargement</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Collecte des informations matérielles</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Vérification de la connexion réseau</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Préparation de la mise à jour</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Récupération des informations sur les modèles</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Téléchargement&#xa0;: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Copie des fichiers…</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Échec du téléchargement. Informations sur l&apos;erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>Tous les modèles ont été téléchargés.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>Télécharger récupère chaque modèle utilisé par cet appareil qui n’est pas encore sur cet ordinateur.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Chaque modèle utilisé par cet appareil est déjà sur cet ordinateur : rien à télécharger.</translation>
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
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Niveau</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 bits par composante. Un PNG ou un TIFF enregistré en 16 bits conserve ses propres nuances fines lors de l&apos;agrandissement (restauration des visages désactivée)&#xa0;; les autres images reçoivent la précision du modèle. Arrondie à 8 bits, chaque valeur est celle du PNG 8 bits.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Dossier de sortie</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>Impossible d&apos;ouvrir le dossier de sortie.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>Aucun gestionnaire de fichiers ni xdg-open n&apos;a pu l&apos;afficher sur ce système. Les fichiers se trouvent dans&#xa0;:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Valeur plus petite = fichier plus gros et exportation plus rapide, sans perte de qualité d&apos;image.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Valeur plus grande = fichier plus gros et meilleure qualité.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Sélectionner un répertoire</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Sans perte : chaque échantillon de l’image améliorée est conservé.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>Toutes les images</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>Matériel</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Agrandissement</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modèle IA</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contour</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Ajouter des images</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Retirer la sélection</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Chargement de l&apos;image</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Conserver le prompt</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Afficher</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Restauration des visages</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Superposition simple</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Superposition en dégradé</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Superposition simple&#xa0;: le visage restauré est posé sur l&apos;image avec un bord adouci et garde ses couleurs restaurées.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Superposition en dégradé&#xa0;: le visage restauré est fondu dans l&apos;image, ses couleurs et sa lumière suivant la peau qui l&apos;entoure.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Ajouter du texte</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Après</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>Le chemin du fichier est trop long (256 caractères au maximum)&#xa0;!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Seuls des fichiers de cet ordinateur peuvent être ajoutés.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Impossible d&apos;ajouter le fichier</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>taille personnalisée</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>La taille personnalisée %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 limité à %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 donnerait %2 x %3, mais aucun côté de l&apos;image produite ne peut dépasser %4 pixels&#xa0;: la sortie prend la plus grande taille dans cette limite.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 limité à %4 Mpx)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 donnerait %2 x %3, mais l&apos;image produite ne peut dépasser %4 mégapixels et %5 pixels de côté&#xa0;: la sortie prend la plus grande taille dans ces limites.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Échec du chargement du modèle.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>Vos propres modèles</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>De %1 à %2 pixels. L&apos;image produite ne dépasse pas %3 mégapixels&#xa0;: une taille plus grande est ramenée à la plus grande possible dans cette limite.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>L</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Plus de détails, de clarté et de netteté.
 Anti-flou + anti-bruit. Peau et cheveux soignés.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Meilleur rendu des images IA (AIGC), 
 plus net, plus lisse, de meilleure qualité.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Restitue l&apos;original, plus fidèle, plus net, 
 plus lisse. Anti-flou + anti-bruit. Sans défauts.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>Pour les photos. Fidèle et net, comme l&apos;original.
 Anti-flou + anti-bruit. Pour images de qualité.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>Pour les photos, léger et rapide. Plus fidèle, plus net.
 Les sources compressées et bruitées sont d'abord restaurées.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>Traitement en 2 passes</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Résolution personnalisée</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Des fichiers indispensables au fonctionnement sont manquants.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Cliquez sur «&#xa0;Télécharger&#xa0;» pour télécharger la dernière version, puis réinstallez-la pour résoudre ce problème.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Votre propre modèle, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Générer plus de détails dans l&apos;image</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Télécharger les modèles</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>En attente de l&apos;inférence</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompre</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Vérifiez les paramètres du proxy réseau.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Arrêt en cours…</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>Téléchargement des modèles IA ( %1/%2 )…</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Téléchargement du modèle…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>En attente de l&apos;inférence…</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>Inférence IA&#xa0;: %1&#xa0;%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Préparation de l&apos;aperçu&#xa0;: %1&#xa0;%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>Chargement des modèles IA…</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>Modèles IA chargés&#xa0;!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Inférence terminée.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Échec de l&apos;inférence.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Générer plus de détails dans l&apos;image</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>Une inférence IA est nécessaire.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Remarque&#xa0;: les modèles IA sont téléchargés automatiquement si besoin.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Utiliser uniquement les modèles IA locaux</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Ajouter du texte</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contour</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Contour activé</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.format</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>Le nom ne peut pas être vide</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>Le nom ne peut pas contenir /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>Le nom ne peut pas dépasser %1 caractères</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Démarrer automatiquement la prochaine fois</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Exporter l&apos;image</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Retirer le texte</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Retirer tous les textes</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>Impossible d&apos;ajouter le fichier</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Seuls des fichiers et dossiers locaux peuvent être ajoutés.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Glissez ici des images ou des dossiers, ou cliquez sur Ajouter.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. Choisissez le modèle IA et l&apos;agrandissement.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Cliquez sur «&#xa0;Exporter&#xa0;» pour traiter les images.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Tous droits réservés.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Paramètres du proxy</translation>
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
        <translation>Mémoire GPU partagée</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Mémoire GPU dédiée</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>Retirer les images sélectionnées&#xa0;?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>«&#xa0;Retirer&#xa0;» enlève les images sélectionnées de la liste des images.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>Retirer toutes les images&#xa0;?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>«&#xa0;Retirer&#xa0;» enlève toutes les images de la liste des images.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Ajouter un modèle…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>Aucun modèle personnel pour l&apos;instant : ajoutez un modèle de super-résolution ONNX.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>« %1 » n&apos;a pas été ajouté : %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>« %1 » a été ajouté (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>« %1 » a été ajouté (x%2) : il est proposé comme style dans le panneau IA.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>Le modèle a été retiré ; son fichier reste à sa place.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>Choisir un modèle de super-résolution ONNX</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>Modèles ONNX (*.onnx);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Nom affiché dans le panneau IA :</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Dossier temporaire</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Dossier des journaux</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Dossier de sortie</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Dossier des modèles</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>DPI de sortie</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Taille maximale des tuiles</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Proposer au démarrage de recharger les dernières images utilisées</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>Afficher les modèles V2</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Supprimer les fichiers temporaires en quittant</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Activer l&apos;inférence automatique (coche l&apos;option «&#xa0;Démarrer automatiquement la prochaine fois&#xa0;»)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Utiliser uniquement les modèles IA locaux (seulement ceux déjà téléchargés)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Activer le traitement rapide par lot (peut accélérer nettement l&apos;exportation par lot)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Afficher l&apos;aperçu à 100&#xa0;% (sinon, les images sont ajustées à la taille de la fenêtre)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Nettoyage…</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>Le dossier des modèles ne peut pas être déplacé dans lui-même.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Choisissez un dossier en dehors de «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copie en cours…</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>Le dossier des modèles n&apos;a pas été modifié.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>%n fichier n&apos;a pas pu être copié vers «&#xa0;%2&#xa0;». Les modèles restent dans «&#xa0;%3&#xa0;».</numerusform>
            <numerusform>%n fichiers n&apos;ont pas pu être copiés vers «&#xa0;%2&#xa0;». Les modèles restent dans «&#xa0;%3&#xa0;».</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>Supprimer aussi les fichiers de modèles V2 locaux&#xa0;?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>«&#xa0;Oui&#xa0;» supprime tous les fichiers de modèles V2 locaux.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Activer le proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Tester le proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Type de proxy&#xa0;:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Serveur&#xa0;:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Nom d&apos;utilisateur&#xa0;:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port&#xa0;:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>Proxy système</translation>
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
        <translation>Cache HTTP</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>Cache FTP</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Test en cours…</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Temps de réponse&#xa0;: %1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Délai dépassé</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>Les modèles ne peuvent être ajoutés que dans le programme en cours d&apos;exécution.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Générer plus de détails</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Plus de détails, plus de clarté, plus de netteté, réduit le flou et le bruit. Peau et cheveux plus beaux. Meilleure qualité perçue. [ modèle GAN ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>Images générées par IA</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Meilleure prise en charge des images générées par IA (AIGC). Plus de clarté, plus lisse, de meilleure qualité. [ modèle GAN ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Spécialement conçu pour la restauration de photos</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Meilleure fidélité, plus de clarté, restitue l&apos;original. Réduit le flou et le bruit. Conçu pour les images et photos de haute qualité. [ modèle de diffusion ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>Infos sur le modèle IA</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Utilisation de l&apos;échelle x1</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Améliore seulement la qualité de l&apos;image sans changer la taille de l&apos;original&#xa0;: idéal quand l&apos;original est flou mais n&apos;a pas besoin d&apos;être agrandi</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personnalisée</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Mode d’emploi de la résolution personnalisée</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>Le modèle choisi agrandit l’image à la plus grande taille qui tient dans la largeur et la hauteur saisies, en gardant ses proportions, pour un tirage ou un écran d’une taille donnée</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>Compatible</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Incompatible</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Mise à jour requise</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>Version de TensorRT</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>Version de CUDA</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Capacité de calcul</translation>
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
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Recherche de mises à jour</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>Impossible de récupérer le journal des modifications. Vérifiez votre connexion réseau et réessayez.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>Votre version est obsolète&#xa0;: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Mettez à jour vers&#xa0;: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>Vous utilisez la dernière version</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>Mise à jour d&apos;UpgradePixelmend.exe…</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>Échec de la mise à jour d&apos;UpgradePixelmend.exe&#xa0;!</translation>
    </message>
</context>
</TS>
