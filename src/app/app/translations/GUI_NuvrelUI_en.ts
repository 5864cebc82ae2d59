<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Precision</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Memory size</translation>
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
        <translation>Release Date: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>To learn more,</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>Please visit:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. All rights reserved.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Contact Us</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>The inference engine is not ready; try again once a picture is open.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>The name &quot;%1&quot; is taken by a style of the program; choose another.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>The list of models cannot be written: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Basic Information</translation>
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
        <translation>Error!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Copy File</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copy Path</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Hint:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1.Please send error reports to</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>Open mailbox</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>File copied successfully.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Path copied successfully.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Copy Success </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>Prompt information acquisition in progress…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>No prompt information</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exported</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Optimizing the export process, please wait...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Open the output directory when finished</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Shutdown computer when finished</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>User interrupted the export</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>An error occurred while opening the model file. Please re-download all the models and try again.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Intermediate file missing. It may have been deleted by antivirus software or other applications.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>The output folder or file could not be created. Please check the output directory and the file name settings.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Some source files were missing and were not exported.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>Source file not found. Please ensure the file exists.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>The file could not be read as a picture. It may be damaged or in a format that is not supported.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Some pictures could not be exported.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>The file has changed since it was added (another picture is in its place). Add it again to export it.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Unknown error occurred.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Exporting: %1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Processing: %1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Exporting: %1 finished.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(unknown picture)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: saved as %2 (the name %3 is longer than the system allows)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>Not exported:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Names shortened to fit:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Export finished: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Export finished. Some names were shortened to fit the system&apos;s limits.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Export finished.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>The computer will shut down in %n second.</numerusform>
            <numerusform>The computer will shut down in %n seconds.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Stopping...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Model: Using cache</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Model: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Model downloading...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Model download failed, automatic retry after %n second</numerusform>
            <numerusform>Model download failed, automatic retry after %n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Model downloaded successfully.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Model download failed.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Model load failed.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Model key error.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Export Settings</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Single Export</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Batch Export</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Drag and drop image files here</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Supported media type:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>Original DPI</translation>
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
        <translation>Original Name</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Custom Text</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI Model</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Upscale</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>2-Pass AI Model</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Face Restoration</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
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
        <translation>WebP [lossless]</translation>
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
        <translation>Opacity</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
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
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Copy paths of the failed files</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Export File</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>Removed Files</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Loading Files</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>The files failed to load:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>The file failed to load: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Successful exports: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Export failures: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>The following files failed to export:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>The file path has been copied to the clipboard.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Copy file path</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remove Selected</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Add file failed</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Only local files and folders can be added.</translation>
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
            <numerusform> The computer will automatically shut down after %n second</numerusform>
            <numerusform> The computer will automatically shut down after %n seconds</numerusform>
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
        <translation>All Images ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Select the images to process</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Select the folder to process</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Restart Later</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Restart Now</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Language changed</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>The display language has been successfully changed. Please restart the software for the changes to take effect.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Switching...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Graphics driver not supported</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Some essential running files are missing.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>The software encountered a fatal error and will close. Error information:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>The software could not start. Error information:</translation>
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
        <translation>Export image failed!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>Use local model failed!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Please check the network proxy settings.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Please use &quot;Download all models&quot; and try again</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>Model download failed!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>Model loading failed!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>Model files missing</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Fix this issue by using the &quot;Download All Models&quot; feature</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Detail Enhancement</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Image Prompt</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Face Restoration</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>Export task failed to start, please close and try again.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Export failed</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Output name</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Add named items</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Clear the custom output name</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Clicking the &quot;Clear&quot; button will clear the custom output name.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Select Folder</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Generate more image details</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>No valid update server found!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>The update check failed: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Clearing...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>Picking a colour from the screen is not available on this desktop.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>The model file %1 cannot be read.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>The model file %1 has changed since it was added; add it again to use it.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>The file %1 cannot be read.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>The file is cut short or damaged: it is not a complete ONNX model.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>The file is not an ONNX model.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>The model has %1 inputs; a super-resolution model has one image input.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>The model has %1 outputs; a super-resolution model has one image output.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>The model takes %1 channels; it must take 3 (red, green, blue).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>No ONNX Runtime engine is loaded to check the model.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>The model cannot be converted: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime cannot load the model: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>The model fails on a %1x%2 picture: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>The model gives %1 channels; it must give 3 (red, green, blue).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>The model gives values that are not numbers or infinite.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>The model turns %1x%2 pixels into %3x%4: not a whole scale.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>The model enlarges by %1 across and %2 down; both must be the same.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>The model&apos;s scale %1 is outside 1 to 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Recent Color</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Troubleshooting instructions &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Graphics Driver Outdated</translation>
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
        <translation>Done</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Dedicated Memory</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Shared Memory</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Driver Version</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Driver Date</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Hardware Information (AI Inference)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>The mail program could not be opened.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>The page could not be opened.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>No mail program or xdg-open could open it on this system. Write to:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>No web browser or xdg-open could open it on this system. Its address:</translation>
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
        <translation>   Not a supported image file format.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Too large: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Resolution limit exceeded.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   The file is damaged or incomplete (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   Existing file.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   is an empty folder.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   The file path exceeds the maximum length limit.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   The file no longer exists.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Starting to load files...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Loading file: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>Failed to load file: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>An exception occurred while loading the file.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>The following files have been removed:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>Upgrade available</translation>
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
        <translation>Language</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Add Images</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remove Selected</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Hardware Check</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy Settings</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Download All Models</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Exit Confirmation</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>There are unprocessed images. Are you sure you want to exit?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>Continue with your last images?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Click &apos;Yes&apos; to load your previous images.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Don&apos;t show this again</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Download all models</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Abort download</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Gathering hardware information</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Check network connection</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Initialize the update process</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Fetching model information</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Downloading: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Copying files...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Download failed. Error information: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>All models downloaded.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>Download fetches every model this device uses that is not on this computer yet.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Every model this device uses is already on this computer: nothing to download.</translation>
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
        <translation>Quality</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Output path</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>The output folder could not be opened.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>No file manager or xdg-open could show it on this system. The files are in:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Smaller value = larger file and faster export, without compromising image quality.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Larger value = larger file and better quality.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Select Directory</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Lossless: every sample of the enhanced picture is kept.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>All Images</translation>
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
        <translation>Upscale</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI Model</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Outline</translation>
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
        <translation>Add</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Add Images</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Add Folder</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remove Selected</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Image Loading</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Keep the Prompt</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Face Restoration</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Routine Overlay</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Gradient Overlay</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Add Text</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>After</source>
        <translation>After</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>The file path length exceeds the limit (maximum 256 characters)!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Only files on this computer can be added.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Add file failed</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>custom size</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>The custom size %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 capped at %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 capped at %4 MP)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Load model failed.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>Your own models</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>2-Pass processing</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Custom Resolution</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Some essential running files are missing.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Your own model, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Generate More Image Details</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Download Models</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>Waiting for inference</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Please check the network proxy settings.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Stopping...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>Downloading AI models ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Model downloading…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>Waiting for inference...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>AI inference: %1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Preparing the view: %1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>Loading AI Models...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>Load AI Models OK!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Inference completed.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Inference failed.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Generate More Image Details</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>AI Inference is required.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Note: auto-download AI models if needed.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Use local AI models only</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Add Text</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Outline</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Outline Enabled</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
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
        <translation>The name cannot be empty</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>The name cannot contain /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>The name cannot exceed %1 characters</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Auto start next time</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Export Image</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Remove Text</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Remove All Text</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>Add file failed</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Only local files and folders can be added.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Drag and drop image files or folders here, or click the Add button.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. Configure AI Model and Upscale.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Click the &quot;Export&quot; button to start processing images.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy Settings</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>Shared GPU Memory</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Dedicated GPU Memory</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>Remove the selected images?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>&quot;Remove&quot; will remove the selected images from the resource manager.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>Remove all images?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>&quot;Remove&quot; will remove all images from the resource manager.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Add model…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>No models of your own yet: add an ONNX super-resolution model.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>&quot;%1&quot; was not added: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>&quot;%1&quot; was added (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>The model was removed; its file is left where it is.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>Choose an ONNX super-resolution model</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX models (*.onnx);;All files (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Name shown in the AI panel:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Temporary path</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Log path</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Output path</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Model path</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>Output DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Max tile size</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Ask whether to load the previously used resource after startup</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>Show V2 Models</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Delete temporary files on exit</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Use local AI models only (only use AI models already downloaded locally)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Clearing...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>The model folder cannot be moved into itself.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Please choose a folder outside &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copying...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>The model folder was not changed.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>%n file could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</numerusform>
            <numerusform>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>Delete the local V2 model files at the same time?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>Clicking &quot;Yes&quot; will delete all local V2 model files.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Enable Proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Test Proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Proxy Type:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Username:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>System Proxy</translation>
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
        <translation>HTTP Caching</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP Caching</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Testing...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Response time: %1ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Timeout</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>Models can be added only in the running program.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Generate more details</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>AI-generated images</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Specially used for photo restoration</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>AI Model Info</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Instructions for using x1 scaling</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Instructions for using Custom Resolution</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>Supported</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Unsupported</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Update Required</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>TensorRT Version</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>CUDA Version</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Compute Cap</translation>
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
        <translation>Update Now</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Checking for update</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>Fetch update log failed, please check your network and try again.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>You are using an outdated version: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Please upgrade to: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>You are using the latest version</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>Updating UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>Updating UpgradePixelmend.exe failed!!!</translation>
    </message>
</context>
</TS>
