<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Precisione</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Dimensione memoria</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Versione: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>Data di rilascio: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 è un software dedicato al miglioramento dei dettagli delle immagini generate dall&apos;IA. Utilizza algoritmi di IA per arricchire e completare i dettagli dell&apos;immagine, ed è quindi particolarmente adatto alle immagini generate dall&apos;IA, con risultati più realistici e dettagliati. Inoltre riduce rumore e sfocatura, per ottimizzare i dettagli di foto e immagini di ogni tipo.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>Per saperne di più,</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>visita:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Contattaci</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>Il motore di inferenza non è ancora pronto; riprova dopo aver aperto un&apos;immagine.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>Il nome «%1» è già usato da uno stile del programma; scegline un altro.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>Impossibile scrivere l&apos;elenco dei modelli: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Informazioni di base</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Sistema</translation>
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
        <translation>Errore!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>Sembra che si sia verificato un problema. Il file seguente è un rapporto sull&apos;errore (non contiene dati personali). Se vorrai inviarcelo, ci aiuterai a migliorare ulteriormente il software e a offrirti un&apos;esperienza migliore. Grazie!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Copia file</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copia percorso</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Apri cartella</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Suggerimento:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. Invia i rapporti sugli errori a</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. Fai clic su &quot;Apri posta&quot; per aprire il programma di posta del computer. Se non è installato alcun programma di posta, prova a inviare il rapporto manualmente.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>Apri posta</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Riavvia</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>File copiato.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Percorso copiato.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Copiato </translation>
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
        <translation>Lettura delle informazioni sul prompt in corso…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copia negli appunti</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>Nessuna informazione sul prompt</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Esportazione</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Originale</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Esportata</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Download in corso...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Ottimizzazione dell&apos;esportazione, attendere...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Apri la cartella di destinazione al termine</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Spegni il computer al termine</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>Esportazione interrotta dall&apos;utente</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>Rendering dell&apos;immagine non riuscito. La memoria video (e/o la RAM) potrebbe essere molto occupata. Chiudi alcune applicazioni e riprova.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>Impossibile salvare l&apos;immagine. Le cause possibili sono permessi insufficienti sulla cartella di destinazione, l&apos;intervento di un antivirus o un disco pieno.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>Impossibile scrivere il prompt. Un antivirus o un&apos;altra applicazione potrebbe aver aperto il file.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>Si è verificato un errore durante l&apos;apertura del file del modello. Scarica di nuovo tutti i modelli e riprova.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Manca un file intermedio. Potrebbe essere stato eliminato da un antivirus o da un&apos;altra applicazione.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>Impossibile creare la cartella o il file di destinazione. Controlla la cartella di destinazione e le impostazioni del nome file.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Alcuni file di origine mancavano e non sono stati esportati.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>File di origine non trovato. Verifica che il file esista.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>Impossibile leggere il file come immagine. Potrebbe essere danneggiato o in un formato non supportato.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>L&apos;immagine supera i %1 megapixel o i %2 pixel per lato, oltre il limite che può essere migliorato.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Alcune immagini non sono state esportate.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>Il file è cambiato da quando è stato aggiunto (al suo posto c&apos;è un&apos;altra immagine). Aggiungilo di nuovo per esportarlo.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Si è verificato un errore sconosciuto.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Esportazione: %1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Elaborazione: %1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Esportazione: %1 completata.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(immagine sconosciuta)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: salvato come %2 (il nome %3 è più lungo di quanto consenta il sistema)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>Non esportati:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Nomi accorciati:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Esportazione completata: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Esportazione completata. Alcuni nomi sono stati accorciati per rispettare i limiti del sistema.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Esportazione completata.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>Il computer si spegnerà tra %n secondo.</numerusform>
            <numerusform>Il computer si spegnerà tra %n secondi.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Interruzione in corso...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Modello: dalla cache</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modello: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Download del modello...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Download del modello non riuscito, nuovo tentativo tra %n secondo</numerusform>
            <numerusform>Download del modello non riuscito, nuovo tentativo tra %n secondi</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Modello scaricato.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Download del modello non riuscito.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Caricamento del modello non riuscito.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Errore nella chiave del modello.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Impostazioni di esportazione</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Esporta una</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Esporta tutte</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Aggiungi</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Trascina qui i file immagine</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Tipo di file supportato:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>immagine</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>Sconosciuto</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>DPI originali</translation>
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
        <source>Original Name</source>
        <translation>Nome originale</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Testo personalizzato</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modello IA</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Ingrandimento</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Risoluzione</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>Modello 2º passaggio</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Ripristino volti</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatico</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 bit]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 bit]</translation>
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
        <translation>WebP [senza perdita]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 bit]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 bit]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>Opacità</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fatto</translation>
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
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Copia i percorsi dei file non riusciti</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Esporta file</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>File rimossi</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Caricamento dei file</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>Impossibile caricare questi file:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>Impossibile caricare questo file: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Esportazioni riuscite: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Esportazioni non riuscite: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>Impossibile esportare questi file:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>Il percorso del file è stato copiato negli appunti.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Copia percorso del file</translation>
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
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Espandi</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostra nel gestore file</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Rimuovi selezionati</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Rimuovi tutto</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Impossibile aggiungere il file</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Si possono aggiungere solo file e cartelle locali.</translation>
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
            <numerusform> Il computer si spegnerà automaticamente tra %n secondo</numerusform>
            <numerusform> Il computer si spegnerà automaticamente tra %n secondi</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CNuvrelApp</name>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>All Images ( </source>
        <translation>Tutte le immagini ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Seleziona le immagini da elaborare</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Seleziona la cartella da elaborare</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Riavvia più tardi</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Riavvia ora</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Lingua cambiata</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>La lingua dell&apos;interfaccia è stata cambiata. Riavvia il software per rendere effettiva la modifica.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Cambio in corso...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Driver grafico non supportato</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend richiede OpenGL 3.3 o successivo. Aggiorna il driver grafico e riavvia il programma.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Mancano alcuni file indispensabili al funzionamento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Fai clic sul pulsante &quot;Scarica&quot; per scaricare l&apos;ultima versione e reinstallala per risolvere il problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>Il software ha riscontrato un errore irreversibile e verrà chiuso. Informazioni sull&apos;errore:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>Impossibile avviare il software. Informazioni sull&apos;errore:</translation>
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
        <translation>Esportazione dell&apos;immagine non riuscita!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>Impossibile scrivere il file nella directory indicata. La directory non esiste o il programma non ha i permessi necessari.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>I modelli locali non bastano!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>I modelli locali non bastano per completare l&apos;intera inferenza. Usa la funzione &quot;Scarica tutti i modelli&quot; e riprova.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Errore sconosciuto!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Controlla le impostazioni del proxy di rete.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Usa &quot;Scarica tutti i modelli&quot; e riprova</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>Download del modello non riuscito!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>Caricamento del modello non riuscito!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>File del modello mancanti</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Risolvi il problema con la funzione &quot;Scarica tutti i modelli&quot;</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Miglioramento dei dettagli</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Testo</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Prompt dell&apos;immagine</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Ripristino dei volti</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>Impossibile avviare l&apos;esportazione. Chiudi la finestra e riprova.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Esportazione non riuscita</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Nome di output</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Aggiungi al nome</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Cancella il nome di output personalizzato</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Facendo clic su &quot;Cancella&quot; il nome di output personalizzato verrà cancellato.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Seleziona cartella</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Adatta</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Genera più dettagli nell&apos;immagine</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>Nessun server di aggiornamento valido trovato!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>Il controllo degli aggiornamenti non è riuscito: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Pulizia in corso...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>Su questo desktop non è possibile prelevare un colore dallo schermo.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>Impossibile leggere il file del modello %1.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>Il file del modello %1 è cambiato da quando è stato aggiunto; aggiungilo di nuovo per usarlo.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>Impossibile leggere il file %1.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>Il file è troncato o danneggiato: non è un modello ONNX completo.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>Il file non è un modello ONNX.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>Il modello ha %1 ingressi; un modello di super-risoluzione ha un solo ingresso immagine.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>Il modello ha %1 uscite; un modello di super-risoluzione ha una sola uscita immagine.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>L&apos;ingresso del modello non è un&apos;immagine (4 dimensioni: lotto, canali, altezza, larghezza, oppure lotto, altezza, larghezza, canali).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>Il modello riceve %1 canali; deve riceverne 3 (rosso, verde, blu).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>Il modello fissa solo uno dei lati del suo ingresso; devono essere entrambi liberi o entrambi fissi.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>La dimensione d&apos;ingresso fissa %1x%2 del modello non è utilizzabile (da 8 a 4096 pixel per lato).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>Ingresso e uscita del modello devono essere entrambi float32 o entrambi float16 (tipi ONNX %1 e %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>Nessun motore ONNX Runtime è caricato per verificare il modello.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>Impossibile convertire il modello: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime non riesce a caricare il modello: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>Il modello fallisce su un&apos;immagine di %1x%2: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>Il modello restituisce %1 canali; deve restituirne 3 (rosso, verde, blu).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>Il modello restituisce valori che non sono numeri o sono infiniti.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>Il modello trasforma %1x%2 pixel in %3x%4: non è una scala intera.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>Il modello ingrandisce di %1 in orizzontale e di %2 in verticale; devono essere uguali.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>La scala %1 del modello è fuori dall&apos;intervallo da 1 a 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>Il modello è lento: %1 s per megapixel in uscita su questo computer (più di %2 s); le immagini grandi richiederanno molto tempo.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Colori recenti</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>Il driver grafico non funziona correttamente, quindi Nuvrel Pixelmend potrebbe non funzionare. Fai clic sul link qui sotto per consultare la guida completa alla risoluzione dei problemi.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Istruzioni per la risoluzione dei problemi &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Driver grafico obsoleto</translation>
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
        <translation>Fatto</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Non riuscito</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Download in corso</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Memoria dedicata</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Memoria condivisa</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Versione del driver</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Data del driver</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Informazioni hardware (inferenza IA)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>Le informazioni di aggiornamento non sono valide. Disattiva il firewall o aggiungi questo programma all&apos;elenco delle eccezioni e riprova.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>Impossibile aprire il programma di posta.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>Impossibile aprire la pagina.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>Nessun programma di posta né xdg-open è riuscito ad aprirlo su questo sistema. Scrivi a:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>Nessun browser né xdg-open è riuscito ad aprirla su questo sistema. Il suo indirizzo:</translation>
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
        <translation>   Formato di file immagine non supportato.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Troppo grande: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Limite di risoluzione superato.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   Il file è danneggiato o incompleto (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   File già presente.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   è una cartella vuota.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   Il percorso del file supera la lunghezza massima.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   Il file non esiste più.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Avvio del caricamento dei file...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Caricamento del file: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>Impossibile caricare il file: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>Si è verificata un&apos;eccezione durante il caricamento del file.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>Questi file sono stati rimossi:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>Aggiornamento disponibile</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Aggiungi immagini</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Rimuovi selezionati</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Verifica hardware</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Impostazioni proxy</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Controlla aggiornamenti</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Scarica tutti i modelli</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Conferma uscita</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>Ci sono immagini non elaborate. Vuoi davvero uscire?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>Continuare con le ultime immagini?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Fai clic su &quot;Sì&quot; per caricare le immagini precedenti.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Non mostrare più</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Scarica tutti i modelli</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Interrompi download</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Raccolta delle informazioni hardware</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Verifica della connessione di rete</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Preparazione dell&apos;aggiornamento</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Recupero delle informazioni sui modelli</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Download in corso: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Copia dei file...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Download non riuscito. Informazioni sull&apos;errore: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>Tutti i modelli sono stati scaricati.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>Scarica recupera ogni modello usato da questo dispositivo che non è ancora su questo computer.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Ogni modello usato da questo dispositivo è già su questo computer: niente da scaricare.</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualità</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Livello</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 bit per campione. Un PNG o TIFF salvato a 16 bit conserva le proprie sfumature fini durante l&apos;ingrandimento (ripristino dei volti disattivato); le altre immagini ricevono la precisione del modello. Arrotondato a 8 bit, ogni campione è quello del PNG a 8 bit.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Percorso di output</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Sfoglia</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>Impossibile aprire la cartella di destinazione.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>Nessun gestore file né xdg-open è riuscito a mostrarla su questo sistema. I file si trovano in:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Valore più basso = file più grande ed esportazione più rapida, senza perdita di qualità.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Valore più alto = file più grande e qualità migliore.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Seleziona directory</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Senza perdita: ogni campione dell’immagine migliorata viene mantenuto.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>Tutte le immagini</translation>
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
        <translation>Ingrandimento</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modello IA</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotazione</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>Aggiungi</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Aggiungi immagini</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Aggiungi cartella</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Rimuovi selezionati</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Caricamento immagine</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Mantieni il prompt</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualizza</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Ripristino dei volti</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Sovrapposizione normale</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Sovrapposizione sfumata</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Sovrapposizione normale: il volto ripristinato viene posato sull&apos;immagine con un bordo morbido e mantiene i colori ripristinati.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Sovrapposizione sfumata: il volto ripristinato viene fuso nell&apos;immagine, con colori e luce che seguono la pelle circostante.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Aggiungi testo</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Prima</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Dopo</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>Il percorso del file supera il limite (massimo 256 caratteri)!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Si possono aggiungere solo file presenti su questo computer.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Impossibile aggiungere il file</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>dimensione personalizzata</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>La dimensione personalizzata %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 limitato a %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 darebbe %2 x %3, ma nessun lato dell&apos;output può superare %4 pixel: l&apos;output ha la dimensione massima entro quel limite.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 limitato a %4 MP)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 darebbe %2 x %3, ma l&apos;output può avere al massimo %4 megapixel e %5 pixel per lato: l&apos;output ha la dimensione massima entro quei limiti.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Caricamento del modello non riuscito.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>I tuoi modelli</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Risoluzione</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>Da %1 a %2 pixel. L&apos;output ha al massimo %3 megapixel: una dimensione maggiore viene ridotta alla massima entro quel limite.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>L</translation>
    </message>
    <message>
        <source>H</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Più dettagli, più nitidezza, più definizione.
 Meno sfocatura e rumore. Pelle e capelli curati.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Supporto migliore per immagini IA (AIGC), 
 più nitide, più morbide, di qualità migliore.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Ripristina l&apos;originale, più fedele e nitido, 
 più morbido. Niente sfocatura, rumore, difetti.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>Per le foto. Più fedele e nitido, come l&apos;originale.
 Meno sfocatura e rumore. Per alta qualità.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>Per le foto, leggero e veloce. Più fedeltà, più nitidezza.
 Le sorgenti compresse e rumorose vengono prima restaurate.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>Elaborazione in 2 passaggi</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Risoluzione personalizzata</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Mancano alcuni file indispensabili al funzionamento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Fai clic sul pulsante &quot;Scarica&quot; per scaricare l&apos;ultima versione e reinstallala per risolvere il problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Il tuo modello, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Genera più dettagli nell&apos;immagine</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Scarica modelli</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>In attesa dell&apos;inferenza</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Controlla le impostazioni del proxy di rete.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Interruzione in corso...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>Download dei modelli IA ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Download del modello…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>In attesa dell&apos;inferenza...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>Inferenza IA: %1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Preparazione della vista: %1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>Caricamento dei modelli IA...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>Modelli IA caricati!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Inferenza completata.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Inferenza non riuscita.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Genera più dettagli nell&apos;immagine</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>È necessaria l&apos;inferenza IA.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Nota: i modelli IA vengono scaricati automaticamente se necessario.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Usa solo i modelli IA locali</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Avvia</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Aggiungi testo</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Contorno attivo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotazione</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.formato</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>Il nome non può essere vuoto</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>Il nome non può contenere /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>Il nome non può superare %1 caratteri</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Avvia automaticamente la prossima volta</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Esporta immagine</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Rimuovi testo</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Rimuovi tutto il testo</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>Impossibile aggiungere il file</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Si possono aggiungere solo file e cartelle locali.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Trascina qui immagini o cartelle, oppure fai clic su Aggiungi.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. Configura il modello IA e l&apos;ingrandimento.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Fai clic su &quot;Esporta&quot; per elaborare le immagini.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Tutti i diritti riservati.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Impostazioni proxy</translation>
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
        <translation>Memoria GPU condivisa</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Memoria GPU dedicata</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Sconosciuto</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>Rimuovere le immagini selezionate?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>&quot;Rimuovi&quot; toglie le immagini selezionate dall&apos;elenco delle immagini.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>Rimuovere tutte le immagini?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>&quot;Rimuovi&quot; toglie tutte le immagini dall&apos;elenco delle immagini.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Aggiungi modello…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>Ancora nessun modello tuo: aggiungi un modello di super-risoluzione ONNX.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>«%1» non è stato aggiunto: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>«%1» è stato aggiunto (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>«%1» è stato aggiunto (x%2): è disponibile come stile nel pannello IA.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>Il modello è stato rimosso; il suo file resta dov&apos;è.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>Scegli un modello di super-risoluzione ONNX</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>Modelli ONNX (*.onnx);;Tutti i file (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Nome mostrato nel pannello IA:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Percorso temporaneo</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Percorso dei log</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Percorso di output</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Percorso dei modelli</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>DPI di output</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Dimensione massima dei riquadri</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Chiedi all&apos;avvio se caricare le ultime immagini usate</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>Mostra i modelli V2</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Elimina i file temporanei all&apos;uscita</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Attiva l&apos;inferenza automatica (seleziona l&apos;opzione &quot;Avvia automaticamente la prossima volta&quot;)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Usa solo i modelli IA locali (solo quelli già scaricati sul computer)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Attiva l&apos;elaborazione rapida in blocco (può velocizzare molto l&apos;esportazione in blocco)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Mostra l&apos;anteprima al 100% (se non selezionato, le immagini si adattano alla finestra)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Pulizia in corso...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>La cartella dei modelli non può essere spostata dentro sé stessa.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Scegli una cartella al di fuori di &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copia in corso...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>La cartella dei modelli non è stata cambiata.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>Impossibile copiare %n file in &quot;%2&quot;. I modelli restano in &quot;%3&quot;.</numerusform>
            <numerusform>Impossibile copiare %n file in &quot;%2&quot;. I modelli restano in &quot;%3&quot;.</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>Eliminare anche i file locali dei modelli V2?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>Facendo clic su &quot;Sì&quot; verranno eliminati tutti i file locali dei modelli V2.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Attiva proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Prova proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Tipo di proxy:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Nome utente:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Porta:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>Proxy di sistema</translation>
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
        <translation>Test in corso...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Tempo di risposta: %1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Tempo scaduto</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>I modelli si possono aggiungere solo nel programma in esecuzione.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Genera più dettagli</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Più dettagli, più nitidezza, più definizione, riduce sfocatura e rumore. Pelle e capelli migliori. Migliore qualità percepita. [ modello GAN ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>Immagini generate dall&apos;IA</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Supporto migliorato per le immagini generate dall&apos;IA (AIGC). Più nitidezza, più morbidezza e qualità migliore. [ modello GAN ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Dedicato al ripristino delle foto</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Maggiore fedeltà, più nitidezza, ripristina l&apos;originale. Riduce sfocatura e rumore. Pensato per immagini e foto di alta qualità. [ modello di diffusione ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>Info sul modello IA</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Come usare la scala x1</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Migliora solo la qualità dell&apos;immagine senza cambiarne le dimensioni: adatto quando l&apos;originale è sfocato ma non serve ingrandirlo</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizzata</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Istruzioni per usare la risoluzione personalizzata</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>Il modello scelto ingrandisce l’immagine alla dimensione più grande che rientra nella larghezza e nell’altezza digitate, mantenendo le proporzioni, per una stampa o uno schermo di una data dimensione</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>Supportato</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Non supportato</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Aggiornamento necessario</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>Versione di TensorRT</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>Versione di CUDA</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Capacità di calcolo</translation>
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
        <translation>Aggiorna ora</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Ricerca di aggiornamenti</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>Impossibile recuperare il registro delle modifiche. Controlla la connessione di rete e riprova.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>Stai usando una versione obsoleta: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Aggiorna a: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>Stai usando la versione più recente</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>Aggiornamento di UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>Aggiornamento di UpgradePixelmend.exe non riuscito!</translation>
    </message>
</context>
</TS>
