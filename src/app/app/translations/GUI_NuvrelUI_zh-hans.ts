<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>精度</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>内存大小</translation>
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
        <translation>发布日期：%1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 是一款专门用于增强 AI 生成图像细节的软件。它利用 AI 算法扩充和补全图像细节，特别适合 AI 生成的图像，让输出更加逼真、细节更丰富。此外，它还具备降噪和去模糊功能，适用于各类照片和图像的细节优化。</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>了解更多信息，</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>请访问：</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 保留所有权利。</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>联系我们</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>推理引擎尚未就绪；请在打开图片后重试。</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>名称“%1”已被程序的某个风格使用；请另选一个。</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>无法写入模型列表：%1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>内存</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>出错了！</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>我们似乎遇到了问题。以下文件是一份异常报告（不包含任何个人信息）。如果您能发送给我们，将帮助我们进一步改进软件，提供更好的使用体验。谢谢！</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>复制文件</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>复制路径</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>提示：</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. 请将错误报告发送至</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. 请点击“打开邮箱”以打开电脑上的邮件客户端。如果没有安装邮件客户端，请尝试手动发送错误报告。</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>打开邮箱</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新启动</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>文件复制成功。</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>路径复制成功。</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>复制成功 </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>正在获取提示词信息…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>复制到剪贴板</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>无提示词信息</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>正在导出</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原图</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>导出图</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>正在优化导出过程，请稍候...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>完成后打开输出目录</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>完成后关闭计算机</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>用户中断了导出</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>图像渲染失败。显存（和/或内存）占用可能过高，请关闭部分应用程序后重试。</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>图像保存失败。可能是输出目录权限不足、杀毒软件干扰或磁盘已满。</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>提示词写入失败。可能是杀毒软件或其他应用程序打开了该文件。</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>打开模型文件时出错。请重新下载所有模型后重试。</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>中间文件丢失，可能已被杀毒软件或其他应用程序删除。</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>无法创建输出文件夹或文件。请检查输出目录和文件名设置。</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>部分源文件缺失，未被导出。</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>找不到源文件。请确认该文件存在。</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>无法将该文件作为图片读取。文件可能已损坏，或者格式不受支持。</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>图片大于 %1 百万像素或单边 %2 像素，超出了可增强的范围。</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>部分图片未能导出。</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>该文件在添加后已被更改（原位置换成了另一张图片）。请重新添加后再导出。</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>发生未知错误。</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>正在导出：%1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>正在处理：%1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>导出完成：%1</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>（未知图片）</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1：已另存为 %2（名称 %3 超出了系统允许的长度）</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>未导出：</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>已缩短的名称：</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>导出完成：%1。</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>导出完成。部分名称已按系统限制缩短。</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>导出完成。</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>计算机将在 %n 秒后关机。</numerusform>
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
        <translation>模型：使用缓存</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>模型：%1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>模型下载中...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>模型下载失败，将在 %n 秒后自动重试</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>模型下载成功。</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>模型下载失败。</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>模型加载失败。</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>模型密钥错误。</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>导出设置</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>单张导出</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>批量导出</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>将图片文件拖放到此处</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>支持的媒体类型：</translation>
    </message>
    <message>
        <source>image</source>
        <translation>图片</translation>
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
        <translation>原始名称</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>自定义文本</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI 模型</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>放大倍数</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>二次处理 AI 模型</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>人脸修复</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 位]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 位]</translation>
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
        <translation>WebP [无损]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 位]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 位]</translation>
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
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>复制失败文件的路径</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>导出文件</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>已移除的文件</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>正在加载文件</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>以下文件加载失败：</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>以下文件加载失败： </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>导出成功：%1 个。 </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>导出失败：%1 个。 </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>以下文件导出失败：</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>文件路径已复制到剪贴板。</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>复制文件路径</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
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
        <translation>展开</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所选</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>全部移除</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>添加文件失败</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>只能添加本地文件和文件夹。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> 计算机将在 %n 秒后自动关机</numerusform>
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
        <translation>所有图片 ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>选择要处理的图片</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>选择要处理的文件夹</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>稍后重启</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>立即重启</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>语言已更改</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>显示语言已成功更改。请重新启动软件，更改才会生效。</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>正在切换...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>不支持该显卡驱动</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend 需要 OpenGL 3.3 或更高版本。请更新显卡驱动后重新启动。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>缺少部分运行必需的文件。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>请点击“下载”按钮下载最新版本并重新安装，以解决此问题。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>软件遇到严重错误，即将关闭。错误信息：</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>软件无法启动。错误信息：</translation>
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
        <translation>图片导出失败！</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>无法将文件写入指定目录。该目录不存在，或程序没有足够的权限。</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>本地模型不足！</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>本地模型不足以完成整个推理过程。请使用“下载全部模型”功能后重试。</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>未知错误！</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>请检查网络代理设置。</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>请使用“下载全部模型”后重试</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>模型下载失败！</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>模型加载失败！</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>缺少模型文件</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>请使用“下载全部模型”功能解决此问题</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>细节增强</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>图片提示词</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>人脸修复</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>导出任务启动失败，请关闭后重试。</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>导出失败</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>输出名称</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>添加命名项</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>清除自定义输出名称</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>点击“清除”按钮将清除自定义输出名称。</translation>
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
        <translation>选择文件夹</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>适应窗口</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>生成更多图像细节</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>未找到有效的更新服务器！</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>检查更新失败：%1</translation>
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
        <translation>当前桌面环境不支持从屏幕取色。</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>无法读取模型文件 %1。</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>模型文件 %1 在添加后已被更改；请重新添加后再使用。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>无法读取文件 %1。</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>文件不完整或已损坏：不是完整的 ONNX 模型。</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>该文件不是 ONNX 模型。</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>该模型有 %1 个输入；超分辨率模型只有一个图像输入。</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>该模型有 %1 个输出；超分辨率模型只有一个图像输出。</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>模型的输入不是图像（4 个维度：批次、通道、高、宽，或批次、高、宽、通道）。</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>该模型输入 %1 个通道；必须为 3 个（红、绿、蓝）。</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>该模型只固定了输入的一条边；两条边必须都可变或都固定。</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>模型的固定输入尺寸 %1x%2 不可用（每边 8 到 4096 像素）。</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>模型的输入和输出必须同为 float32 或同为 float16（ONNX 类型 %1 和 %2）。</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>未加载用于检查模型的 ONNX Runtime 引擎。</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>无法转换模型：%1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime 无法加载该模型：%1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>模型在 %1x%2 的图片上运行失败：%3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>该模型输出 %1 个通道；必须为 3 个（红、绿、蓝）。</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>模型输出了非数字或无穷大的值。</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>模型将 %1x%2 像素变为 %3x%4：不是整数倍。</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>模型横向放大 %1 倍、纵向放大 %2 倍；两者必须相同。</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>模型的放大倍数 %1 不在 1 到 8 之间。</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>该模型较慢：在本机上每输出百万像素需 %1 秒（超过 %2 秒）；大图片会耗时较长。</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>最近使用的颜色</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>您的显卡驱动运行不正常，因此 Nuvrel Pixelmend 可能无法正常工作。请点击下方链接查看完整的故障排除指南。</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>故障排除说明 &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>显卡驱动版本过旧</translation>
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
        <translation>失败</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>正在下载</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>专用显存</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>共享显存</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>驱动版本</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>驱动日期</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>硬件信息（AI 推理）</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>更新信息异常。请关闭防火墙或将本程序加入白名单后重试。</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>无法打开邮件程序。</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>无法打开该网页。</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>此系统上没有邮件程序或 xdg-open 能够打开它。请发送邮件至：</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>此系统上没有浏览器或 xdg-open 能够打开它。网址：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   不支持的图片文件格式。</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   文件过大：%1。</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   超出分辨率限制。</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   文件已损坏或不完整（%1）。</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   文件已存在。</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   是空文件夹。</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   文件路径超出最大长度限制。</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   文件已不存在。</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>开始加载文件...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>正在加载文件：%1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1。</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>文件加载失败：%1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>加载文件时发生异常。</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>以下文件已被移除：</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>有可用的升级</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所选</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>硬件检测</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>代理设置</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>下载全部模型</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>退出确认</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>还有未处理的图片。确定要退出吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>继续处理上次的图片？</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>点击“是”加载上次的图片。</translation>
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
        <translation>不再显示</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>下载全部模型</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>中止下载</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>正在收集硬件信息</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>检查网络连接</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>初始化更新过程</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>正在获取模型信息</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>正在下载：%1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>正在复制文件...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>下载失败。错误信息：%1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>所有模型已下载完成。</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>“下载”会获取此设备使用、但此电脑上尚未有的所有模型。</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>此设备使用的所有模型都已在此电脑上：无需下载。</translation>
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
        <translation>质量</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>压缩级别</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>每个采样 16 位。以 16 位保存的 PNG 或 TIFF 在放大时保留其自身的细腻色阶（人脸修复关闭时）；其他图片采用模型的精度。四舍五入到 8 位后，每个采样值都与 8 位 PNG 相同。</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>输出路径</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>无法打开输出文件夹。</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>此系统上没有文件管理器或 xdg-open 能够显示它。文件位于：
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>数值越小，文件越大，导出越快，且不影响画质。</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>数值越大，文件越大，质量越好。</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>选择目录</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>无损：增强后图片的每个采样值都会保留。</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>所有图片</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>放大倍数</translation>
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
        <translation>颜色</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>描边</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>旋转</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>添加文件夹</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>移除所选</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>图片加载中</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>保留提示词</translation>
    </message>
    <message>
        <source>View</source>
        <translation>查看</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>人脸修复</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>常规叠加</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>渐变叠加</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>常规叠加：修复后的人脸以柔和的边缘覆盖在图片上，并保留修复后的颜色。</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>渐变叠加：修复后的人脸融入图片中，颜色和光线随周围的肤色过渡。</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>添加文字</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>处理前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>处理后</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>文件路径长度超出限制（最多 256 个字符）！</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>只能添加本机上的文件。</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>添加文件失败</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>自定义尺寸</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>自定义尺寸 %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2（%3，上限 %4 px）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 将得到 %2 x %3，但输出的任一边都不能超过 %4 像素：输出为该限制内的最大尺寸。</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2（%3，上限 %4 MP）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 将得到 %2 x %3，但输出最多只能有 %4 百万像素、单边 %5 像素：输出为这些限制内的最大尺寸。</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>模型加载失败。</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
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
        <translation>分辨率</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1 至 %2 像素。输出最多 %3 百万像素：更大的尺寸会缩小到该限制内的最大尺寸。</translation>
    </message>
    <message>
        <source>W</source>
        <translation>宽</translation>
    </message>
    <message>
        <source>H</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>生成更多细节，更清晰，更锐利。
 去模糊 + 降噪。皮肤和头发效果更佳。</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>更好地支持 AI 生成图像（AIGC），
 更清晰、更平滑、质量更好。</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>还原原貌，保真度更高，更清晰，
 更平滑。去模糊 + 降噪。消除瑕疵。</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>适用于照片。保真度更高，更清晰。还原原貌。
 去模糊 + 降噪。专为高质量图像设计。</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>适用于照片，轻量快速。更高保真度，更清晰。
 压缩和有噪点的图像会先被修复。</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>二次处理</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>自定义分辨率</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>缺少部分运行必需的文件。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>请点击“下载”按钮下载最新版本并重新安装，以解决此问题。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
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
        <translation>生成更多图像细节</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>下载模型</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>等待推理</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>请检查网络代理设置。</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>正在下载 AI 模型 ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>模型下载中…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>等待推理...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>AI 推理：%1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>正在准备视图：%1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>正在加载 AI 模型...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>AI 模型加载成功！</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>推理完成。</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>推理失败。</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>生成更多图像细节</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>需要进行 AI 推理。</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>注：如有需要，将自动下载 AI 模型。</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>仅使用本地 AI 模型</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>添加文字</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>描边</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>启用描边</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>旋转</translation>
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
        <translation>名称不能为空</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>名称不能包含 /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>名称不能超过 %1 个字符</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>下次自动开始</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>导出图片</translation>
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
        <translation>添加文件失败</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>只能添加本地文件和文件夹。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. 将图片文件或文件夹拖放到此处，或点击“添加”按钮。</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. 设置 AI 模型和放大倍数。</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. 点击“导出”按钮开始处理图片。</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 保留所有权利。</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>代理设置</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>共享 GPU 内存</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>专用 GPU 内存</translation>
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
        <translation>移除所选图片？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>“移除”会将所选图片从图片列表中移除。</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>移除所有图片？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>“移除”会将所有图片从图片列表中移除。</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>添加模型…</translation>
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
        <translation>还没有自己的模型：请添加一个 ONNX 超分辨率模型。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>“%1”未添加：%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>已添加“%1”（x%2）。%3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>已添加“%1”（x%2）：可在 AI 面板中作为风格选择。</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>模型已移除；其文件保留在原处。</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>选择 ONNX 超分辨率模型</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX 模型 (*.onnx);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>在 AI 面板中显示的名称：</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>临时路径</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>日志路径</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>输出路径</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>模型路径</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>输出 DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>最大分块尺寸</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>启动后询问是否加载上次使用的图片</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>显示 V2 模型</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>退出时删除临时文件</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>启用自动推理模式（勾选“下次自动开始”选项）</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>仅使用本地 AI 模型（只使用已下载到本地的 AI 模型）</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>启用批量快速处理模式（批量导出时可显著提升导出速度）</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>图片预览时缩放比例设为 100%（取消勾选时图片将适应窗口大小）</translation>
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
        <translation>不能将模型文件夹移动到其自身内部。</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>请选择“%1”以外的文件夹。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>正在复制...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>模型文件夹未更改。</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>有 %n 个文件无法复制到“%2”。模型仍保留在“%3”中。</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>是否同时删除本地的 V2 模型文件？</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>点击“是”将删除所有本地 V2 模型文件。</translation>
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
        <translation>启用代理</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>测试代理</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>代理类型：</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>服务器：</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>系统代理</translation>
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
        <translation>HTTP 缓存</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP 缓存</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>正在测试...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>响应时间：%1 毫秒</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>超时</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>只能在运行中的程序里添加模型。</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>生成更多细节</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>生成更多细节，更清晰，更锐利，去模糊 + 降噪。皮肤和头发效果更佳。感知质量更好。[ GAN 模型 ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>AI 生成图像</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>更好地支持 AI 生成图像（AIGC）。更清晰、更平滑、质量更好。[ GAN 模型 ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>专用于照片修复</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>保真度更高，更清晰，还原原貌。去模糊 + 降噪。专为高质量图像和照片设计。[ 扩散模型 ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>AI 模型说明</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>x1 倍率使用说明</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>只提升画质而不改变原图尺寸，适用于原图模糊但无需放大的情况</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>自定义分辨率使用说明</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>所选模型会在保持比例的前提下，把图片放大到能放进您输入的宽度和高度内的最大尺寸，适合特定尺寸的打印或屏幕</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>支持</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>不支持</translation>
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
        <translation>计算能力</translation>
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
        <translation>正在检查更新</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>获取更新日志失败，请检查网络后重试。</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>您使用的是旧版本：%1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>请升级到：%1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>您使用的是最新版本</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>正在更新 UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>更新 UpgradePixelmend.exe 失败！</translation>
    </message>
</context>
</TS>
