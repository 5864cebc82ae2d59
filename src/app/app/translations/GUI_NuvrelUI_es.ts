<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Precisión</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Tamaño de memoria</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>Fecha de lanzamiento: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 es un programa especializado en mejorar los detalles de las imágenes generadas por IA. Con algoritmos de IA amplía y completa los detalles de la imagen, por lo que resulta especialmente adecuado para imágenes generadas por IA y ofrece resultados más realistas y detallados. Además, elimina ruido y desenfoque, lo que permite optimizar los detalles de todo tipo de fotos e imágenes.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>Para saber más,</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>visite:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Contacto</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>El motor de inferencia aún no está listo; inténtelo de nuevo cuando haya una imagen abierta.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>El nombre «%1» ya lo usa un estilo del programa; elija otro.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>No se puede escribir la lista de modelos: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Información básica</translation>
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
        <translation>¡Error!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>Parece que se ha producido un problema. El siguiente archivo es un informe de errores (no contiene datos personales). Si nos lo envía, nos ayudará a seguir mejorando el programa y a ofrecerle una mejor experiencia. ¡Gracias!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Copiar archivo</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copiar ruta</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Nota:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. Envíe los informes de errores a</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. Haga clic en «Abrir correo» para abrir el cliente de correo de su equipo. Si no tiene ningún cliente de correo instalado, envíe el informe de errores manualmente.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>Abrir correo</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>Archivo copiado correctamente.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Ruta copiada correctamente.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Copiado </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>Obteniendo la información del prompt…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copiar al portapapeles</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>No hay información del prompt</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Exportando</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exportada</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Descargando...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Optimizando la exportación, espere...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Abrir la carpeta de salida al terminar</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Apagar el equipo al terminar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>El usuario interrumpió la exportación</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>No se pudo renderizar la imagen. Puede que la memoria de vídeo (y/o la RAM) esté muy ocupada. Cierre algunas aplicaciones y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>No se pudo guardar la imagen. Puede deberse a permisos insuficientes en la carpeta de salida, a la intervención de un antivirus o a que el disco está lleno.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>No se pudo escribir el prompt. Puede que un antivirus u otra aplicación tenga abierto el archivo.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>Se produjo un error al abrir el archivo del modelo. Vuelva a descargar todos los modelos e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Falta un archivo intermedio. Puede que lo haya eliminado un antivirus u otra aplicación.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>No se pudo crear la carpeta o el archivo de salida. Revise la carpeta de salida y la configuración del nombre de archivo.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Faltaban algunos archivos de origen y no se exportaron.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>No se encontró el archivo de origen. Asegúrese de que el archivo existe.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>El archivo no se pudo leer como imagen. Puede estar dañado o tener un formato no compatible.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>La imagen supera los %1 megapíxeles o los %2 píxeles por lado, más de lo que se puede mejorar.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Algunas imágenes no se pudieron exportar.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>El archivo ha cambiado desde que se añadió (hay otra imagen en su lugar). Vuelva a añadirlo para exportarlo.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Se produjo un error desconocido.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Exportando: %1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Procesando: %1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Exportando: %1 terminado.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(imagen desconocida)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: guardado como %2 (el nombre %3 supera la longitud que permite el sistema)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>No exportados:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Nombres acortados:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Exportación terminada: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Exportación terminada. Algunos nombres se acortaron para ajustarse a los límites del sistema.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Exportación terminada.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>El equipo se apagará en %n segundo.</numerusform>
            <numerusform>El equipo se apagará en %n segundos.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Deteniendo...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Modelo: usando la caché</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modelo: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Descargando el modelo...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Error al descargar el modelo; nuevo intento en %n segundo</numerusform>
            <numerusform>Error al descargar el modelo; nuevo intento en %n segundos</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Modelo descargado correctamente.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Error al descargar el modelo.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Error al cargar el modelo.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Error de clave del modelo.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Ajustes de exportación</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Exportar una</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Exportar lote</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Arrastre y suelte aquí los archivos de imagen</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Tipo de medio compatible:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>imagen</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>DPI original</translation>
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
        <translation>Nombre original</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Texto personalizado</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modelo IA</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Ampliación</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>Modelo 2.ª pasada</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauración facial</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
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
        <translation>WebP [sin pérdida]</translation>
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
        <translation>Opacidad</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
</context>
<context>
    <name>CLoadProcessWidget</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Copiar las rutas de los archivos fallidos</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Exportar archivo</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>Archivos quitados</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Cargando archivos</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>No se pudieron cargar estos archivos:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>No se pudo cargar este archivo: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Exportaciones correctas: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Exportaciones fallidas: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>No se pudieron exportar estos archivos:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>La ruta del archivo se ha copiado al portapapeles.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Copiar ruta del archivo</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Expandir</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar en el gestor de archivos</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Quitar selección</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Quitar todo</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>No se pudo añadir el archivo</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Solo se pueden añadir archivos y carpetas locales.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> El equipo se apagará automáticamente en %n segundo</numerusform>
            <numerusform> El equipo se apagará automáticamente en %n segundos</numerusform>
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
        <translation>Todas las imágenes ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Seleccione las imágenes que desea procesar</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Seleccione la carpeta que desea procesar</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Reiniciar más tarde</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Reiniciar ahora</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Idioma cambiado</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>El idioma de la interfaz se ha cambiado. Reinicie el programa para que el cambio surta efecto.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Cambiando...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Controlador gráfico no compatible</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend necesita OpenGL 3.3 o posterior. Actualice el controlador gráfico y vuelva a iniciar el programa.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Faltan algunos archivos imprescindibles para el funcionamiento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Haga clic en el botón «Descargar» para descargar la última versión y vuelva a instalarla para resolver el problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>El programa ha sufrido un error grave y se cerrará. Información del error:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>No se pudo iniciar el programa. Información del error:</translation>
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
        <translation>¡Error al exportar la imagen!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>No se puede escribir el archivo en el directorio indicado. El directorio no existe o el programa no tiene permisos suficientes.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>¡Los modelos locales no bastan!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>Los modelos locales no bastan para completar toda la inferencia. Use la función «Descargar todos los modelos» e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>¡Error desconocido!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Revise los ajustes del proxy de red.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Use «Descargar todos los modelos» e inténtelo de nuevo</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>¡Error al descargar el modelo!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>¡Error al cargar el modelo!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>Faltan archivos de modelo</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Resuelva el problema con la función «Descargar todos los modelos»</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Mejora de detalles</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Prompt de la imagen</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauración facial</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>No se pudo iniciar la exportación. Cierre la ventana e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Error en la exportación</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Nombre de salida</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Añadir al nombre</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Borrar el nombre de salida personalizado</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Al hacer clic en «Borrar» se borrará el nombre de salida personalizado.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Ajustar</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Generar más detalles en la imagen</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>No se encontró ningún servidor de actualizaciones válido.</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>La comprobación de actualizaciones falló: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Borrando...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>En este escritorio no se puede tomar un color de la pantalla.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>No se puede leer el archivo de modelo %1.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>El archivo de modelo %1 ha cambiado desde que se añadió; vuelva a añadirlo para usarlo.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>No se puede leer el archivo %1.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>El archivo está cortado o dañado: no es un modelo ONNX completo.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>El archivo no es un modelo ONNX.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>El modelo tiene %1 entradas; un modelo de superresolución tiene una sola entrada de imagen.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>El modelo tiene %1 salidas; un modelo de superresolución tiene una sola salida de imagen.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>La entrada del modelo no es una imagen (4 dimensiones: lote, canales, alto, ancho, o lote, alto, ancho, canales).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>El modelo toma %1 canales; debe tomar 3 (rojo, verde, azul).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>El modelo fija solo uno de los lados de su entrada; ambos deben ser libres o ambos fijos.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>El tamaño de entrada fijo %1x%2 del modelo no se puede usar (de 8 a 4096 píxeles por lado).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>La entrada y la salida del modelo deben ser ambas float32 o ambas float16 (tipos ONNX %1 y %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>No hay ningún motor de ONNX Runtime cargado para comprobar el modelo.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>No se puede convertir el modelo: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime no puede cargar el modelo: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>El modelo falla con una imagen de %1x%2: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>El modelo da %1 canales; debe dar 3 (rojo, verde, azul).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>El modelo da valores que no son números o son infinitos.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>El modelo convierte %1x%2 píxeles en %3x%4: no es una escala entera.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>El modelo amplía %1 en horizontal y %2 en vertical; ambos deben ser iguales.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>La escala %1 del modelo está fuera del rango de 1 a 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>El modelo es lento: %1 s por megapíxel de salida en este equipo (más de %2 s); las imágenes grandes tardarán.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Colores recientes</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>Su controlador gráfico no funciona correctamente, por lo que Nuvrel Pixelmend podría no funcionar. Haga clic en el enlace de abajo para ver la guía completa de solución de problemas.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Instrucciones para solucionar problemas &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Controlador gráfico obsoleto</translation>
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
        <translation>Listo</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Descargando</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Memoria dedicada</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Memoria compartida</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Versión del controlador</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Fecha del controlador</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Información de hardware (inferencia de IA)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>La información de actualización es anómala. Desactive el cortafuegos o añada este programa a la lista de permitidos e inténtelo de nuevo.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>No se pudo abrir el programa de correo.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>No se pudo abrir la página.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>Ningún programa de correo ni xdg-open pudo abrirlo en este sistema. Escriba a:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>Ningún navegador web ni xdg-open pudo abrirla en este sistema. Su dirección:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   Formato de archivo de imagen no compatible.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Demasiado grande: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Se ha superado el límite de resolución.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   El archivo está dañado o incompleto (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   El archivo ya está en la lista.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   es una carpeta vacía.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   La ruta del archivo supera la longitud máxima.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   El archivo ya no existe.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Empezando a cargar archivos...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Cargando archivo: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>No se pudo cargar el archivo: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>Se produjo una excepción al cargar el archivo.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>Se han quitado estos archivos:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>Actualización disponible</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Añadir imágenes</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Quitar selección</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Comprobación de hardware</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Ajustes del proxy</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Descargar todos los modelos</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Confirmar salida</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>Hay imágenes sin procesar. ¿Seguro que desea salir?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>¿Continuar con sus últimas imágenes?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Haga clic en «Sí» para cargar sus imágenes anteriores.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>No volver a mostrar</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Descargar todos los modelos</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finalizar</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Cancelar descarga</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Recopilando información del hardware</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Comprobar la conexión de red</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Preparar la actualización</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Obteniendo información de los modelos</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Descargando: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Copiando archivos...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Error en la descarga. Información del error: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>Se han descargado todos los modelos.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>Descargar obtiene todos los modelos que usa este dispositivo y que aún no están en este equipo.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Todos los modelos que usa este dispositivo ya están en este equipo: no hay nada que descargar.</translation>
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
        <translation>Calidad</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Nivel</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 bits por muestra. Un PNG o TIFF guardado a 16 bits conserva sus propios matices finos durante la ampliación (restauración facial desactivada); las demás imágenes reciben la precisión del modelo. Redondeada a 8 bits, cada muestra es la del PNG de 8 bits.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Ruta de salida</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Examinar</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>No se pudo abrir la carpeta de salida.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>Ningún gestor de archivos ni xdg-open pudo mostrarla en este sistema. Los archivos están en:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Valor menor = archivo más grande y exportación más rápida, sin perder calidad de imagen.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Valor mayor = archivo más grande y mejor calidad.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Seleccionar directorio</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Sin pérdida: se conserva cada muestra de la imagen mejorada.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>Todas las imágenes</translation>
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
        <translation>Ampliación</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modelo IA</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotación</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Añadir imágenes</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Añadir carpeta</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Quitar selección</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Cargando imagen</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Conservar el prompt</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ver</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Restauración facial</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Superposición normal</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Superposición degradada</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Superposición normal: la cara restaurada se coloca sobre la imagen con un borde suave y conserva sus colores restaurados.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Superposición degradada: la cara restaurada se funde con la imagen y sus colores y su luz siguen la piel que la rodea.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Añadir texto</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Antes</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Después</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>La ruta del archivo supera el límite (256 caracteres como máximo).</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Solo se pueden añadir archivos de este equipo.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>No se pudo añadir el archivo</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>tamaño personalizado</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>El tamaño personalizado %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 limitado a %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 daría %2 x %3, pero ningún lado del resultado puede superar %4 píxeles: el resultado tiene el mayor tamaño dentro de ese límite.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 limitado a %4 MP)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 daría %2 x %3, pero el resultado puede tener como máximo %4 megapíxeles y %5 píxeles por lado: el resultado tiene el mayor tamaño dentro de esos límites.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Error al cargar el modelo.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>Sus propios modelos</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>De %1 a %2 píxeles. El resultado tiene como máximo %3 megapíxeles: un tamaño mayor se reduce al mayor posible dentro de ese límite.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>An</translation>
    </message>
    <message>
        <source>H</source>
        <translation>Al</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Más detalles, más claridad, más nitidez.
 Quita desenfoque y ruido. Mejor piel y cabello.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Mejor soporte para imágenes de IA (AIGC), 
 más claridad, más suavidad y mejor calidad.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Recupera el original, más fiel, más nítido, 
 más suave. Sin desenfoque ni ruido. Sin defectos.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>Para fotos. Más fiel y nítido. Como el original.
 Sin desenfoque ni ruido. Para alta calidad.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>Para fotos, ligero y rápido. Más fidelidad, más nitidez.
 Las fuentes comprimidas y con ruido se restauran primero.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>Procesamiento en 2 pasadas</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Resolución personalizada</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Faltan algunos archivos imprescindibles para el funcionamiento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Haga clic en el botón «Descargar» para descargar la última versión y vuelva a instalarla para resolver el problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Su propio modelo, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Generar más detalles en la imagen</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Descargar modelos</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>Esperando la inferencia</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Revise los ajustes del proxy de red.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Deteniendo...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>Descargando modelos de IA ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Descargando el modelo…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>Esperando la inferencia...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>Inferencia de IA: %1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Preparando la vista: %1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>Cargando modelos de IA...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>¡Modelos de IA cargados!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Inferencia completada.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Error en la inferencia.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Generar más detalles en la imagen</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>Se necesita la inferencia de IA.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Nota: los modelos de IA se descargan automáticamente si hace falta.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Usar solo modelos de IA locales</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Iniciar</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Añadir texto</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Contorno activado</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotación</translation>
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
        <translation>El nombre no puede estar vacío</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>El nombre no puede contener /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>El nombre no puede superar los %1 caracteres</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Iniciar automáticamente la próxima vez</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Exportar imagen</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Quitar texto</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Quitar todo el texto</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>No se pudo añadir el archivo</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Solo se pueden añadir archivos y carpetas locales.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Arrastre aquí imágenes o carpetas, o haga clic en Añadir.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. Configure el modelo de IA y la ampliación.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Haga clic en «Exportar» para procesar las imágenes.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Todos los derechos reservados.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Ajustes del proxy</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>Memoria de GPU compartida</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Memoria de GPU dedicada</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>¿Quitar las imágenes seleccionadas?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>«Quitar» retirará las imágenes seleccionadas de la lista de imágenes.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>¿Quitar todas las imágenes?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>«Quitar» retirará todas las imágenes de la lista de imágenes.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Añadir modelo…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>Aún no tiene modelos propios: añada un modelo de superresolución ONNX.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>«%1» no se añadió: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>Se añadió «%1» (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>Se añadió «%1» (x%2): aparece como estilo en el panel de IA.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>Se quitó el modelo; su archivo se queda donde está.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>Elija un modelo de superresolución ONNX</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>Modelos ONNX (*.onnx);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Nombre que se muestra en el panel de IA:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Ruta temporal</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Ruta de registros</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Ruta de salida</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Ruta de modelos</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>DPI de salida</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Tamaño máximo de mosaico</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Preguntar al iniciar si se cargan las últimas imágenes usadas</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>Mostrar modelos V2</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Eliminar los archivos temporales al salir</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Activar la inferencia automática (marca la opción «Iniciar automáticamente la próxima vez»)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Usar solo modelos de IA locales (solo los ya descargados en el equipo)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Activar el procesamiento rápido por lotes (puede acelerar mucho la exportación por lotes)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Mostrar la vista previa al 100 % (si no está marcado, las imágenes se ajustan a la ventana)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Borrando...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>La carpeta de modelos no se puede mover dentro de sí misma.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Elija una carpeta fuera de «%1».</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copiando...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>La carpeta de modelos no se ha cambiado.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>No se pudo copiar %n archivo a «%2». Los modelos siguen en «%3».</numerusform>
            <numerusform>No se pudieron copiar %n archivos a «%2». Los modelos siguen en «%3».</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>¿Eliminar también los archivos de modelos V2 locales?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>Al hacer clic en «Sí» se eliminarán todos los archivos de modelos V2 locales.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Activar proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Probar proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Tipo de proxy:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Servidor:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Usuario:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Puerto:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>Proxy del sistema</translation>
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
        <translation>Caché HTTP</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>Caché FTP</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Probando...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Tiempo de respuesta: %1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Tiempo agotado</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>Los modelos solo se pueden añadir en el programa en ejecución.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Generar más detalles</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Más detalles, más claridad, más nitidez; quita desenfoque y ruido. Mejor piel y cabello. Mejor calidad percibida. [ modelo GAN ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>Imágenes generadas por IA</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Mejor soporte para imágenes generadas por IA (AIGC). Más claridad, más suavidad y mejor calidad. [ modelo GAN ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Especial para restaurar fotos</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Mayor fidelidad, más claridad, recupera el original. Quita desenfoque y ruido. Pensado para imágenes y fotos de alta calidad. [ modelo de difusión ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>Información del modelo de IA</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Cómo usar la escala x1</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Solo mejora la calidad de la imagen sin cambiar el tamaño del original; adecuado cuando el original está borroso pero no hace falta ampliarlo</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizada</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Instrucciones para usar la resolución personalizada</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>El modelo elegido amplía la imagen al mayor tamaño que cabe en el ancho y el alto que escriba, manteniendo sus proporciones, para una impresión o una pantalla de un tamaño dado</translation>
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
        <translation>No compatible</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Actualización necesaria</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>Versión de TensorRT</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>Versión de CUDA</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Capacidad de cómputo</translation>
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
        <translation>Actualizar ahora</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Buscando actualizaciones</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>No se pudo obtener el registro de cambios. Compruebe su conexión de red e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>Está usando una versión obsoleta: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Actualice a: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>Está usando la última versión</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>Actualizando UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>¡Error al actualizar UpgradePixelmend.exe!</translation>
    </message>
</context>
</TS>
