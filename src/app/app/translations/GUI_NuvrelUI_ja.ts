<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>精度</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>メモリ サイズ</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>バージョン：%1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>リリース日：%1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 は、AI 生成画像のディテールを向上させるための専用ソフトウェアです。AI アルゴリズムで画像のディテールを補強・補完するため、特に AI 生成画像に適しており、よりリアルで精細な仕上がりが得られます。さらにノイズ除去とぼけ補正の機能も備えており、さまざまな写真や画像のディテール最適化にも使えます。</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>詳しくは、</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>こちらをご覧ください：</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 無断複写・転載を禁じます。</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>お問い合わせ</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>推論エンジンの準備ができていません。画像を開いてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>名前「%1」はプログラムのスタイルで使われています。別の名前を選んでください。</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>モデルの一覧を書き込めません: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>基本情報</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>メモリ</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>エラー！</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>問題が発生したようです。次のファイルはエラー レポートです（個人情報は含まれていません）。送っていただければ、ソフトウェアの改善とより良いユーザー体験の提供に役立てます。ご協力ありがとうございます。</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>ファイルをコピー</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>パスをコピー</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>フォルダーを開く</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>ヒント：</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. エラー レポートの送り先：</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2.「メールを開く」をクリックすると、お使いのコンピューターのメール ソフトが開きます。メール ソフトがインストールされていない場合は、エラー レポートを手動で送ってください。</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>メールを開く</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>再起動</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>ファイルをコピーしました。</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>パスをコピーしました。</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>コピー完了 </translation>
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
        <translation>プロンプト情報を取得しています…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>クリップボードにコピー</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>プロンプト情報はありません</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>エクスポート中</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>元画像</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>エクスポート後</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>ダウンロード中...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>エクスポート処理を最適化しています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>完了後に出力フォルダーを開く</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>完了後にコンピューターをシャットダウン</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>ユーザーがエクスポートを中断しました</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>画像のレンダリングに失敗しました。ビデオ メモリ（または RAM）の使用量が多すぎる可能性があります。いくつかのアプリケーションを閉じてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>画像を保存できませんでした。出力フォルダーの権限不足、ウイルス対策ソフトの干渉、またはディスクの空き容量不足が考えられます。</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>プロンプトを書き込めませんでした。ウイルス対策ソフトや他のアプリケーションがファイルを開いている可能性があります。</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>モデル ファイルを開くときにエラーが発生しました。すべてのモデルをダウンロードし直してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>中間ファイルが見つかりません。ウイルス対策ソフトや他のアプリケーションによって削除された可能性があります。</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>出力フォルダーまたはファイルを作成できませんでした。出力フォルダーとファイル名の設定を確認してください。</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>一部の元ファイルが見つからず、エクスポートされませんでした。</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>元ファイルが見つかりません。ファイルが存在することを確認してください。</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>ファイルを画像として読み込めませんでした。破損しているか、対応していない形式の可能性があります。</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>画像が %1 メガピクセルまたは一辺 %2 ピクセルを超えており、高画質化できる範囲を超えています。</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>一部の画像をエクスポートできませんでした。</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>追加後にファイルが変更されました（別の画像に置き換わっています）。エクスポートするには、もう一度追加してください。</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>不明なエラーが発生しました。</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>エクスポート中：%1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>処理中：%1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>エクスポート完了：%1</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>（不明な画像）</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1：%2 として保存しました（名前 %3 はシステムの上限より長いため）</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>エクスポートされなかったファイル：</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>短縮された名前：</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>エクスポート完了：%1。</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>エクスポートが完了しました。一部の名前はシステムの上限に合わせて短縮されました。</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>エクスポートが完了しました。</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>%n 秒後にコンピューターをシャットダウンします。</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>停止しています...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>モデル：キャッシュを使用</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>モデル：%1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>モデルをダウンロードしています...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>モデルのダウンロードに失敗しました。%n 秒後に自動で再試行します</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>モデルのダウンロードが完了しました。</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>モデルのダウンロードに失敗しました。</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>モデルの読み込みに失敗しました。</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>モデル キーのエラーです。</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>エクスポート設定</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>単体エクスポート</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>一括エクスポート</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>ここに画像ファイルをドラッグ＆ドロップ</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>対応メディア：</translation>
    </message>
    <message>
        <source>image</source>
        <translation>画像</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>元の DPI</translation>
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
        <translation>元のファイル名</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>カスタム テキスト</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI モデル</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>拡大率</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>AI モデル（2 パス）</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>顔の修復</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 ビット]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 ビット]</translation>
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
        <translation>WebP [ロスレス]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 ビット]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 ビット]</translation>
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
        <translation>完了</translation>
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>失敗したファイルのパスをコピー</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>ファイルのエクスポート</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>削除されたファイル</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>ファイルの読み込み</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>次のファイルを読み込めませんでした：</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>次のファイルを読み込めませんでした： </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>エクスポート成功：%1 件。 </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>エクスポート失敗：%1 件。 </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>次のファイルをエクスポートできませんでした：</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>ファイル パスをクリップボードにコピーしました。</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>ファイル パスをコピー</translation>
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
        <translation>戻る</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイル マネージャーで表示</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>選択項目を削除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべて選択</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>すべて削除</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>ファイルを追加できませんでした</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>追加できるのはローカルのファイルとフォルダーだけです。</translation>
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
            <numerusform> %n 秒後にコンピューターを自動でシャットダウンします</numerusform>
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
        <translation>すべての画像 ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>処理する画像を選択</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>処理するフォルダーを選択</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>後で再起動</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>今すぐ再起動</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>表示言語の変更</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>表示言語を変更しました。変更を反映するには、ソフトウェアを再起動してください。</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>切り替えています...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>グラフィックス ドライバーが対応していません</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend には OpenGL 3.3 以降が必要です。グラフィックス ドライバーを更新してから、もう一度起動してください。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>動作に必要なファイルの一部が見つかりません。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>「ダウンロード」ボタンをクリックして最新版をダウンロードし、再インストールするとこの問題を解決できます。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>重大なエラーが発生したため、ソフトウェアを終了します。エラー情報：</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>ソフトウェアを起動できませんでした。エラー情報：</translation>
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
        <translation>画像のエクスポートに失敗しました！</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>指定したディレクトリにファイルを書き込めません。ディレクトリが存在しないか、プログラムに十分な権限がありません。</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>ローカル モデルが不足しています！</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>ローカルのモデルだけでは推論の全工程を完了できません。「すべてのモデルをダウンロード」機能を使ってから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>不明なエラーです！</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>ネットワークのプロキシ設定を確認してください。</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>「すべてのモデルをダウンロード」を使ってから、もう一度お試しください</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>モデルのダウンロードに失敗しました！</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>モデルの読み込みに失敗しました！</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>モデル ファイルが見つかりません</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>「すべてのモデルをダウンロード」機能を使うと、この問題を解決できます</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>ディテール強化</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>画像プロンプト</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>顔の修復</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>エクスポート タスクを開始できませんでした。ウィンドウを閉じてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>エクスポートに失敗しました</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>出力ファイル名</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>名前の項目を追加</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>カスタム出力名をクリア</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>「クリア」ボタンをクリックすると、カスタム出力名が消去されます。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>フォルダーを選択</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>全体表示</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>画像のディテールをさらに生成</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>有効な更新サーバーが見つかりません！</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>更新の確認に失敗しました: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>クリアしています...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>このデスクトップでは、画面から色を取得できません。</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>モデルファイル %1 を読み込めません。</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>モデルファイル %1 は追加後に変更されています。使うにはもう一度追加してください。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>ファイル %1 を読み込めません。</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>ファイルが途中で切れているか破損しています。完全な ONNX モデルではありません。</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>このファイルは ONNX モデルではありません。</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>このモデルには入力が %1 個あります。超解像モデルの入力は画像 1 つです。</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>このモデルには出力が %1 個あります。超解像モデルの出力は画像 1 つです。</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>モデルの入力が画像ではありません（4 次元: バッチ・チャンネル・高さ・幅、またはバッチ・高さ・幅・チャンネル）。</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>このモデルの入力は %1 チャンネルです。3 チャンネル（赤・緑・青）が必要です。</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>このモデルは入力の片方の辺だけを固定しています。両方とも可変か、両方とも固定である必要があります。</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>モデルの固定入力サイズ %1x%2 は使えません（1 辺 8〜4096 ピクセル）。</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>モデルの入力と出力は、両方 float32 か両方 float16 である必要があります（ONNX 型 %1 と %2）。</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>モデルを確認する ONNX Runtime エンジンが読み込まれていません。</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>モデルを変換できません: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime はこのモデルを読み込めません: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>%1x%2 の画像でモデルが失敗します: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>このモデルの出力は %1 チャンネルです。3 チャンネル（赤・緑・青）が必要です。</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>モデルが数値でない値、または無限大の値を出力します。</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>モデルは %1x%2 ピクセルを %3x%4 にします。整数倍ではありません。</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>モデルの拡大率が横 %1、縦 %2 です。同じである必要があります。</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>モデルの倍率 %1 は 1〜8 の範囲外です。</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>このモデルは低速です: このコンピューターで出力 1 メガピクセルあたり %1 秒（%2 秒超）。大きな画像は時間がかかります。</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>最近使った色</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>グラフィックス ドライバーが正常に動作していないため、Nuvrel Pixelmend が正しく動作しない可能性があります。下のリンクをクリックすると、トラブルシューティング ガイドの全文を確認できます。</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>トラブルシューティングの手順 &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>グラフィックス ドライバーが古くなっています</translation>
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
        <translation>完了</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>ダウンロード中</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>専用メモリ</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>共有メモリ</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>ドライバーのバージョン</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>ドライバーの日付</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>ハードウェア情報（AI 推論）</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>更新情報が正しくありません。ファイアウォールを無効にするか、このプログラムを許可リストに追加してから、もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>メール プログラムを開けませんでした。</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>ページを開けませんでした。</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>このシステムでは、メール プログラムでも xdg-open でも開けませんでした。宛先：</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>このシステムでは、Web ブラウザーでも xdg-open でも開けませんでした。アドレス：</translation>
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
        <translation>   対応していない画像ファイル形式です。</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   サイズが大きすぎます：%1。</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   解像度の上限を超えています。</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   ファイルが破損しているか不完全です（%1）。</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   既に追加されているファイルです。</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   は空のフォルダーです。</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   ファイル パスが最大長を超えています。</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   ファイルが存在しなくなりました。</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>ファイルの読み込みを開始しています...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>ファイルを読み込み中：%1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1。</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>ファイルを読み込めませんでした：%1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>ファイルの読み込み中に例外が発生しました。</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>次のファイルが削除されました：</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>アップグレードがあります</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>ホーム</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>画像を追加</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべて選択</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>選択項目を削除</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>ハードウェア チェック</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>プロキシ設定</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>更新を確認</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>すべてのモデルをダウンロード</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>終了の確認</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>未処理の画像があります。終了してもよろしいですか？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>前回の画像で続けますか？</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>「はい」をクリックすると、前回の画像を読み込みます。</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>今後表示しない</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>すべてのモデルをダウンロード</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>ダウンロードを中止</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>ハードウェア情報を収集しています</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>ネットワーク接続を確認</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>更新処理を準備</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>モデル情報を取得しています</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>ダウンロード中：%1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>ファイルをコピーしています...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>ダウンロードに失敗しました。エラー情報：%1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>すべてのモデルをダウンロードしました。</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>ダウンロードでは、このデバイスが使うモデルのうち、まだこのコンピューターにないものをすべて取得します。</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>このデバイスが使うモデルはすべてこのコンピューターにあります。ダウンロードするものはありません。</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>品質</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>レベル</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>1 サンプルあたり 16 ビット。16 ビットで保存された PNG や TIFF は、拡大しても元の細かな階調を保ちます（顔の修復はオフ）。その他の画像にはモデルの精度が使われます。8 ビットに丸めると、各サンプルは 8 ビット PNG と同じ値になります。</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>出力先</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>出力フォルダーを開けませんでした。</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>このシステムでは、ファイル マネージャーでも xdg-open でも表示できませんでした。ファイルの場所：
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>値が小さいほどファイルは大きく、エクスポートは速くなります。画質は変わりません。</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>値が大きいほどファイルは大きく、画質は高くなります。</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>ディレクトリを選択</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>ロスレス: 補正後の画像のすべての値がそのまま保存されます。</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>すべての画像</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>ハードウェア</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>拡大率</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI モデル</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>色</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>アウトライン</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>画像を追加</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>フォルダーを追加</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>選択項目を削除</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>画像を読み込み中</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>プロンプトを保持</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>顔の修復</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>通常の重ね合わせ</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>グラデーションの重ね合わせ</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>通常の重ね合わせ：修復した顔を柔らかい縁で画像に重ね、修復後の色をそのまま保ちます。</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>グラデーションの重ね合わせ：修復した顔を画像になじませ、色と光を周囲の肌に合わせます。</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>テキストを追加</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>処理前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>処理後</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>ファイル パスが長すぎます（最大 256 文字）！</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>追加できるのはこのコンピューター上のファイルだけです。</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>ファイルを追加できませんでした</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>カスタム サイズ</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>カスタム サイズ %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2（%3、%4 px に制限）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 では %2 x %3 になりますが、出力の一辺は %4 ピクセルを超えられません。出力はこの制限内で最大のサイズになります。</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2（%3、%4 MP に制限）</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 では %2 x %3 になりますが、出力は最大 %4 メガピクセル、一辺 %5 ピクセルまでです。出力はこれらの制限内で最大のサイズになります。</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>モデルの読み込みに失敗しました。</translation>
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
        <translation>自分のモデル</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1～%2 ピクセル。出力は最大 %3 メガピクセルです。これより大きいサイズは、制限内で最大のサイズに縮小されます。</translation>
    </message>
    <message>
        <source>W</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>H</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>ディテール、鮮明さ、シャープさを向上。
 ぼけ補正＋ノイズ除去。肌や髪がより美しく。</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>AI 生成画像（AIGC）への対応を強化、
 より鮮明で滑らか、高品質に。</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>元の姿を復元し、忠実度と鮮明さを向上、
 より滑らか。ぼけ補正＋ノイズ除去。欠点除去。</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>写真向け。忠実度と鮮明さを向上。元の姿を復元。
 ぼけ補正＋ノイズ除去。高品質な画像向けに設計。</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>写真向け、軽量で高速。忠実度と鮮明さを向上。
 圧縮やノイズのある画像は先に復元します。</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>2 パス処理</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>カスタム解像度</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>動作に必要なファイルの一部が見つかりません。</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>「ダウンロード」ボタンをクリックして最新版をダウンロードし、再インストールするとこの問題を解決できます。</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>自分のモデル、x%1（%2）。</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>画像のディテールをさらに生成</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>モデルをダウンロード</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>推論を待っています</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>ネットワークのプロキシ設定を確認してください。</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>停止しています...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>AI モデルをダウンロードしています ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>モデルをダウンロードしています…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>推論を待っています...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>AI 推論：%1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>表示を準備中：%1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>AI モデルを読み込んでいます...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>AI モデルを読み込みました！</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>推論が完了しました。</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>推論に失敗しました。</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>画像のディテールをさらに生成</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>AI 推論が必要です。</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>注：必要に応じて AI モデルを自動でダウンロードします。</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>ローカルの AI モデルのみ使用</translation>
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
        <translation>テキストを追加</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>色</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>アウトライン</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>アウトラインを有効化</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.形式</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>名前を空にすることはできません</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>名前に /\:*?&quot;&lt;&gt;| は使えません</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>名前は %1 文字以内にしてください</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>次回から自動で開始</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>画像をエクスポート</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>テキストを削除</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>すべてのテキストを削除</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>ファイルを追加できませんでした</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>追加できるのはローカルのファイルとフォルダーだけです。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. 画像やフォルダーをここにドロップするか、「追加」をクリックします。</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. AI モデルと拡大率を設定します。</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3.「エクスポート」をクリックして処理を開始します。</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 無断複写・転載を禁じます。</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>プロキシ設定</translation>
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
        <translation>共有 GPU メモリ</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>専用 GPU メモリ</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>選択した画像を削除しますか？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>「削除」をクリックすると、選択した画像を画像リストから削除します。</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>すべての画像を削除しますか？</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>「削除」をクリックすると、すべての画像を画像リストから削除します。</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>モデルを追加…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>自分のモデルはまだありません。ONNX の超解像モデルを追加してください。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>「%1」は追加されませんでした: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>「%1」を追加しました（x%2）。%3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>「%1」を追加しました（x%2）。AI パネルでスタイルとして選べます。</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>モデルを削除しました。ファイルはそのまま残ります。</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>ONNX の超解像モデルを選択</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX モデル (*.onnx);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>AI パネルに表示する名前:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>一時フォルダー</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>ログ フォルダー</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>出力先</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>モデル フォルダー</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>出力 DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>最大タイル サイズ</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>起動時に、前回使用した画像を読み込むかどうかを確認する</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>V2 モデルを表示</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>終了時に一時ファイルを削除する</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>自動推論モードを有効にする（「次回から自動で開始」オプションをオンにします）</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>ローカルの AI モデルのみ使用（ダウンロード済みの AI モデルだけを使います）</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>一括高速処理モードを有効にする（一括エクスポートを大幅に高速化できます）</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>プレビューを 100% で表示する（オフの場合はウィンドウ サイズに合わせて表示）</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>クリアしています...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>モデル フォルダーをそれ自身の中に移動することはできません。</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>「%1」の外にあるフォルダーを選んでください。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>コピーしています...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>モデル フォルダーは変更されませんでした。</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>%n 個のファイルを「%2」にコピーできませんでした。モデルは「%3」に残っています。</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>ローカルの V2 モデル ファイルも同時に削除しますか？</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>「はい」をクリックすると、ローカルの V2 モデル ファイルをすべて削除します。</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>プロキシを有効にする</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>プロキシをテスト</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>プロキシの種類：</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>サーバー：</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>ユーザー名：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>ポート：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>パスワード：</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>システム プロキシ</translation>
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
        <translation>HTTP キャッシュ</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP キャッシュ</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>テストしています...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>応答時間：%1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>タイムアウト</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>モデルは実行中のプログラムでのみ追加できます。</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>ディテールをさらに生成</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>ディテール、鮮明さ、シャープさを向上、ぼけ補正＋ノイズ除去。肌や髪がより美しく、見た目の品質も向上。[ GAN モデル ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>AI 生成画像</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>AI 生成画像（AIGC）への対応を強化。より鮮明で滑らか、高品質に。[ GAN モデル ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>写真の修復専用</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>忠実度と鮮明さを向上し、元の姿を復元。ぼけ補正＋ノイズ除去。高品質な画像や写真向けに設計。[ 拡散モデル ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>AI モデル情報</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>x1 スケールの使い方</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>元画像のサイズを変えずに画質だけを向上させます。元画像がぼやけているものの、拡大する必要はない場合に適しています</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>カスタム解像度の使い方</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>選んだモデルは、縦横比を保ったまま、入力した幅と高さに収まる最大のサイズまで画像を拡大します。決まったサイズの印刷や画面に向いています</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>対応</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>非対応</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>更新が必要</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>TensorRT のバージョン</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>CUDA のバージョン</translation>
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
        <translation>今すぐ更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>更新を確認しています</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>更新履歴を取得できませんでした。ネットワークを確認してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>古いバージョンをお使いです：%1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>次のバージョンにアップグレードしてください：%1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>最新バージョンをお使いです</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>UpgradePixelmend.exe を更新しています...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>UpgradePixelmend.exe の更新に失敗しました！</translation>
    </message>
</context>
</TS>
