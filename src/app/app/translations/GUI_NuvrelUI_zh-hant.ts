<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>精確度</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>記憶體大小</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>發行日期：%1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 是一款專門用來增強 AI 生成影像細節的軟體。它運用 AI 演算法擴充並補全影像細節，特別適合 AI 生成的影像，讓輸出更逼真、細節更豐富。此外，它也具備降噪與去模糊功能，適用於各類相片與影像的細節最佳化。</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>若要進一步了解，</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>請造訪：</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 保留一切權利。</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>聯絡我們</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>推論引擎尚未就緒；請在開啟圖片後重試。</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>名稱「%1」已被程式的某個風格使用；請另選一個。</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>無法寫入模型清單：%1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>基本資訊</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系統</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>記憶體</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>發生錯誤！</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>我們似乎遇到了問題。以下檔案是一份例外報告（不含任何個人資訊）。若您願意寄給我們，將有助於我們進一步改善軟體，提供更好的使用體驗。謝謝！</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>複製檔案</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>複製路徑</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>開啟資料夾</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>提示：</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. 請將錯誤報告寄至</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. 請按一下「開啟郵件」以開啟電腦上的郵件用戶端。若未安裝郵件用戶端，請嘗試手動寄送錯誤報告。</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>開啟郵件</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新啟動</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>檔案已複製。</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>路徑已複製。</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>複製成功 </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>正在取得提示詞資訊…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>複製到剪貼簿</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>沒有提示詞資訊</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>正在匯出</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始影像</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>匯出影像</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下載...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>正在最佳化匯出程序，請稍候...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>完成後開啟輸出目錄</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>完成後關閉電腦</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>使用者中斷了匯出</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>影像算繪失敗。可能是顯示記憶體（和/或記憶體）用量過高，請關閉部分應用程式後再試一次。</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>影像儲存失敗。可能是輸出目錄權限不足、防毒軟體干擾，或磁碟已滿。</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>提示詞寫入失敗。可能是防毒軟體或其他應用程式開啟了該檔案。</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>開啟模型檔案時發生錯誤。請重新下載所有模型後再試一次。</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>找不到中繼檔案，可能已被防毒軟體或其他應用程式刪除。</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>無法建立輸出資料夾或檔案。請檢查輸出目錄與檔名設定。</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>部分來源檔案遺失，未能匯出。</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>找不到來源檔案。請確認該檔案存在。</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>無法將該檔案讀取為圖片。檔案可能已損毀，或格式不受支援。</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>圖片超過 %1 百萬像素或單邊 %2 像素，超出可增強的範圍。</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>部分圖片無法匯出。</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>此檔案在加入後已變更（原位置已換成另一張圖片）。請重新加入後再匯出。</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>發生未知的錯誤。</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>正在匯出：%1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>正在處理：%1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>匯出完成：%1</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>（未知的圖片）</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1：已另存為 %2（名稱 %3 超出系統允許的長度）</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>未匯出：</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>已縮短的名稱：</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>匯出完成：%1。</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>匯出完成。部分名稱已依系統限制縮短。</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>匯出完成。</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>電腦將在 %n 秒後關機。</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>模型：使用快取</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>模型：%1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>模型下載中...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>模型下載失敗，將在 %n 秒後自動重試</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>模型下載成功。</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>模型下載失敗。</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>模型載入失敗。</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>模型金鑰錯誤。</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>匯出設定</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>單張匯出</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>批次匯出</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>將圖片檔案拖放到這裡</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>支援的媒體類型：</translation>
    </message>
    <message>
        <source>image</source>
        <translation>圖片</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>原始 DPI</translation>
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
        <translation>原始名稱</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>自訂文字</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI 模型</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>放大倍率</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解析度</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>二次處理 AI 模型</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>人臉修復</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 位元]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 位元]</translation>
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
        <translation>WebP [無損]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 位元]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 位元]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>CLoadProcessWidget</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>複製失敗檔案的路徑</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>匯出檔案</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>已移除的檔案</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>正在載入檔案</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>下列檔案載入失敗：</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>下列檔案載入失敗： </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>匯出成功：%1 個。 </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>匯出失敗：%1 個。 </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>下列檔案匯出失敗：</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>檔案路徑已複製到剪貼簿。</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>複製檔案路徑</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>在檔案管理員中顯示</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所選項目</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>全部移除</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>新增檔案失敗</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>只能新增本機檔案與資料夾。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> 電腦將在 %n 秒後自動關機</numerusform>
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
        <translation>所有圖片 ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>選擇要處理的圖片</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>選擇要處理的資料夾</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>稍後重新啟動</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>立即重新啟動</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>語言已變更</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>顯示語言已成功變更。請重新啟動軟體，變更才會生效。</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>正在切換...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>不支援此顯示卡驅動程式</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend 需要 OpenGL 3.3 或更新版本。請更新顯示卡驅動程式後重新啟動。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>缺少部分執行所需的檔案。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>請按一下「下載」按鈕下載最新版本並重新安裝，以解決此問題。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>軟體發生嚴重錯誤，即將關閉。錯誤資訊：</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>軟體無法啟動。錯誤資訊：</translation>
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
        <translation>圖片匯出失敗！</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>無法將檔案寫入指定的目錄。該目錄不存在，或程式沒有足夠的權限。</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>本機模型不足！</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>本機模型不足以完成整個推論程序。請使用「下載全部模型」功能後再試一次。</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>未知的錯誤！</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>請檢查網路 Proxy 設定。</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>請使用「下載全部模型」後再試一次</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>模型下載失敗！</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>模型載入失敗！</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>缺少模型檔案</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>請使用「下載全部模型」功能解決此問題</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>細節增強</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>圖片提示詞</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>人臉修復</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>匯出工作啟動失敗，請關閉後再試一次。</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>匯出失敗</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>輸出名稱</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>新增命名項目</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>清除自訂輸出名稱</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>按一下「清除」按鈕將清除自訂輸出名稱。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>選擇資料夾</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>符合視窗</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>生成更多影像細節</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>找不到有效的更新伺服器！</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>檢查更新失敗：%1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>正在清除...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>目前的桌面環境不支援從螢幕擷取色彩。</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>無法讀取模型檔案 %1。</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>模型檔案 %1 在新增後已被變更；請重新新增後再使用。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>無法讀取檔案 %1。</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>檔案不完整或已損毀：不是完整的 ONNX 模型。</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>該檔案不是 ONNX 模型。</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>該模型有 %1 個輸入；超解析度模型只有一個影像輸入。</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>該模型有 %1 個輸出；超解析度模型只有一個影像輸出。</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>模型的輸入不是影像（4 個維度：批次、通道、高、寬，或批次、高、寬、通道）。</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>該模型輸入 %1 個通道；必須為 3 個（紅、綠、藍）。</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>該模型只固定了輸入的一條邊；兩條邊必須都可變或都固定。</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>模型的固定輸入尺寸 %1x%2 無法使用（每邊 8 到 4096 像素）。</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>模型的輸入和輸出必須同為 float32 或同為 float16（ONNX 型別 %1 和 %2）。</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>未載入用於檢查模型的 ONNX Runtime 引擎。</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>無法轉換模型：%1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime 無法載入該模型：%1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>模型在 %1x%2 的圖片上執行失敗：%3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>該模型輸出 %1 個通道；必須為 3 個（紅、綠、藍）。</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>模型輸出了非數字或無窮大的值。</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>模型將 %1x%2 像素變為 %3x%4：不是整數倍。</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>模型橫向放大 %1 倍、縱向放大 %2 倍；兩者必須相同。</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>模型的放大倍數 %1 不在 1 到 8 之間。</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>該模型較慢：在本機上每輸出百萬像素需 %1 秒（超過 %2 秒）；大圖片會耗時較長。</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>最近使用的色彩</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>您的顯示卡驅動程式運作異常，因此 Nuvrel Pixelmend 可能無法正常運作。請按一下下方連結查看完整的疑難排解指南。</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>疑難排解說明 &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>顯示卡驅動程式版本過舊</translation>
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
        <translation>完成</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>正在下載</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>專用記憶體</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>共用記憶體</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>驅動程式版本</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>驅動程式日期</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>硬體資訊（AI 推論）</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>更新資訊異常。請關閉防火牆或將本程式加入允許清單後再試一次。</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>無法開啟郵件程式。</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>無法開啟該網頁。</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>此系統上沒有郵件程式或 xdg-open 能開啟它。請寄信至：</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>此系統上沒有瀏覽器或 xdg-open 能開啟它。網址：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   不支援的圖片檔案格式。</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   檔案過大：%1。</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   超出解析度限制。</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   檔案已損毀或不完整（%1）。</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   檔案已存在。</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   是空的資料夾。</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   檔案路徑超出長度上限。</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   檔案已不存在。</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>開始載入檔案...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>正在載入檔案：%1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1。</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>檔案載入失敗：%1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>載入檔案時發生例外狀況。</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>下列檔案已移除：</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>有可用的升級</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>首頁</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>新增圖片</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所選項目</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>硬體檢測</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy 設定</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>檢查更新</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>下載全部模型</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>確認結束</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>還有未處理的圖片。確定要結束嗎？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>要繼續處理上次的圖片嗎？</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>按一下「是」載入上次的圖片。</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>不再顯示</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>下載全部模型</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>中止下載</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>正在收集硬體資訊</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>檢查網路連線</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>初始化更新程序</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>正在取得模型資訊</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>正在下載：%1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>正在複製檔案...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>下載失敗。錯誤資訊：%1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>所有模型皆已下載完成。</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>「下載」會取得此裝置使用、但這台電腦上尚未有的所有模型。</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>此裝置使用的所有模型都已在這台電腦上：無需下載。</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>品質</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>壓縮等級</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>每個取樣 16 位元。以 16 位元儲存的 PNG 或 TIFF 在放大時會保留自身細緻的色階（人臉修復關閉時）；其他圖片則採用模型的精確度。四捨五入到 8 位元後，每個取樣值都與 8 位元 PNG 相同。</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>輸出路徑</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>瀏覽</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>無法開啟輸出資料夾。</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>此系統上沒有檔案管理員或 xdg-open 能顯示它。檔案位於：
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>數值越小，檔案越大、匯出越快，且不影響畫質。</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>數值越大，檔案越大、品質越好。</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>選擇目錄</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>無損：增強後圖片的每個取樣值都會保留。</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>所有圖片</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>硬體</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>放大倍率</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI 模型</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>色彩</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>外框</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>旋轉</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>新增圖片</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>新增資料夾</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所選項目</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>圖片載入中</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>保留提示詞</translation>
    </message>
    <message>
        <source>View</source>
        <translation>檢視</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>人臉修復</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>一般疊加</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>漸層疊加</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>一般疊加：修復後的人臉以柔和的邊緣覆蓋在圖片上，並保留修復後的色彩。</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>漸層疊加：修復後的人臉融入圖片中，色彩與光線隨周圍的膚色過渡。</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>新增文字</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>處理前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>處理後</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>檔案路徑長度超出限制（最多 256 個字元）！</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>只能新增這台電腦上的檔案。</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>新增檔案失敗</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>自訂尺寸</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>自訂尺寸 %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2（%3，上限 %4 px）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 將得到 %2 x %3，但輸出的任一邊都不能超過 %4 像素：輸出為此限制內的最大尺寸。</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2（%3，上限 %4 MP）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 將得到 %2 x %3，但輸出最多只能有 %4 百萬像素、單邊 %5 像素：輸出為這些限制內的最大尺寸。</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>模型載入失敗。</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>自己的模型</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>解析度</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1 至 %2 像素。輸出最多 %3 百萬像素：更大的尺寸會縮小到此限制內的最大尺寸。</translation>
    </message>
    <message>
        <source>W</source>
        <translation>寬</translation>
    </message>
    <message>
        <source>H</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>生成更多細節，更清晰，更銳利。
 去模糊 + 降噪。皮膚與頭髮效果更佳。</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>更完善支援 AI 生成影像（AIGC），
 更清晰、更平滑、品質更好。</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>還原原貌，保真度更高，更清晰，
 更平滑。去模糊 + 降噪。消除瑕疵。</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>適用於相片。保真度更高，更清晰。還原原貌。
 去模糊 + 降噪。專為高品質影像設計。</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>適用於照片，輕量快速。更高保真度，更清晰。
 壓縮和有雜訊的影像會先被修復。</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>二次處理</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>自訂解析度</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>缺少部分執行所需的檔案。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>請按一下「下載」按鈕下載最新版本並重新安裝，以解決此問題。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>自己的模型，x%1（%2）。</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>生成更多影像細節</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>下載模型</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>等待推論</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>請檢查網路 Proxy 設定。</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>正在下載 AI 模型 ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>模型下載中…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>等待推論...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>AI 推論：%1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>正在準備檢視：%1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>正在載入 AI 模型...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>AI 模型載入成功！</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>推論完成。</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>推論失敗。</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>生成更多影像細節</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>需要進行 AI 推論。</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>註：如有需要，將自動下載 AI 模型。</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>僅使用本機 AI 模型</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>新增文字</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>色彩</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>外框</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>啟用外框</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>旋轉</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.格式</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>名稱不可空白</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>名稱不可包含 /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>名稱不可超過 %1 個字元</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>下次自動開始</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>匯出圖片</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>移除文字</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>移除所有文字</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>新增檔案失敗</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>只能新增本機檔案與資料夾。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. 將圖片檔案或資料夾拖放到這裡，或按一下「新增」按鈕。</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. 設定 AI 模型與放大倍率。</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. 按一下「匯出」按鈕開始處理圖片。</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 保留一切權利。</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Proxy 設定</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>共用 GPU 記憶體</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>專用 GPU 記憶體</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>要移除所選圖片嗎？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>「移除」會將所選圖片從圖片清單中移除。</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>要移除所有圖片嗎？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>「移除」會將所有圖片從圖片清單中移除。</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>新增模型…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>還沒有自己的模型：請新增一個 ONNX 超解析度模型。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>「%1」未新增：%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>已新增「%1」（x%2）。%3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>已新增「%1」（x%2）：可在 AI 面板中作為風格選擇。</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>模型已移除；其檔案保留在原處。</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>選擇 ONNX 超解析度模型</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX 模型 (*.onnx);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>在 AI 面板中顯示的名稱：</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>暫存路徑</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>記錄檔路徑</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>輸出路徑</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>模型路徑</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>輸出 DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>最大分塊尺寸</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>啟動後詢問是否載入上次使用的圖片</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>顯示 V2 模型</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>結束時刪除暫存檔</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>啟用自動推論模式（勾選「下次自動開始」選項）</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>僅使用本機 AI 模型（只使用已下載到本機的 AI 模型）</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>啟用批次快速處理模式（批次匯出時可大幅提升匯出速度）</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>預覽圖片時縮放比例設為 100%（取消勾選時圖片會符合視窗大小）</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>正在清除...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>無法將模型資料夾移到其自身內部。</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>請選擇「%1」以外的資料夾。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>正在複製...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>模型資料夾未變更。</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>有 %n 個檔案無法複製到「%2」。模型仍保留在「%3」中。</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>是否同時刪除本機的 V2 模型檔案？</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>按一下「是」將刪除所有本機 V2 模型檔案。</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>啟用 Proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>測試 Proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Proxy 類型：</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>伺服器：</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>使用者名稱：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>連接埠：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼：</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>系統 Proxy</translation>
    </message>
    <message>
        <source>Socks5</source>
        <translation>SOCKS5</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>HTTP Caching</source>
        <translation>HTTP 快取</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP 快取</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>正在測試...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>回應時間：%1 毫秒</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>逾時</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>只能在執行中的程式裡新增模型。</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>生成更多細節</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>生成更多細節，更清晰，更銳利，去模糊 + 降噪。皮膚與頭髮效果更佳。感知品質更好。[ GAN 模型 ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>AI 生成影像</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>更完善支援 AI 生成影像（AIGC）。更清晰、更平滑、品質更好。[ GAN 模型 ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>專用於相片修復</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>保真度更高，更清晰，還原原貌。去模糊 + 降噪。專為高品質影像與相片設計。[ 擴散模型 ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>AI 模型說明</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>x1 倍率使用說明</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>只提升畫質而不改變原圖尺寸，適用於原圖模糊但無須放大的情況</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自訂</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>自訂解析度使用說明</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>所選模型會在保持比例的前提下，把圖片放大到能放進您輸入的寬度和高度內的最大尺寸，適合特定尺寸的列印或螢幕</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>支援</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>不支援</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>需要更新</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>TensorRT 版本</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>CUDA 版本</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>運算能力</translation>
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
        <translation>立即更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>正在檢查更新</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>無法取得更新記錄，請檢查網路後再試一次。</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>您使用的是舊版本：%1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>請升級至：%1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>您使用的是最新版本</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>正在更新 UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>更新 UpgradePixelmend.exe 失敗！</translation>
    </message>
</context>
</TS>
