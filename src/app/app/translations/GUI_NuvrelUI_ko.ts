<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>정밀도</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>메모리 크기</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>버전: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>출시일: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1은(는) AI 생성 이미지의 디테일을 향상하기 위한 전용 소프트웨어입니다. AI 알고리즘으로 이미지 디테일을 보강하고 채워 주므로 특히 AI 생성 이미지에 적합하며, 더 사실적이고 섬세한 결과를 얻을 수 있습니다. 또한 노이즈 제거와 흐림 보정 기능을 갖추고 있어 다양한 사진과 이미지의 디테일 최적화에도 활용할 수 있습니다.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>자세한 내용은</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>다음을 방문하세요:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 모든 권리 보유.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>문의하기</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>추론 엔진이 아직 준비되지 않았습니다. 사진을 연 뒤 다시 시도하세요.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>이름 &quot;%1&quot;은(는) 프로그램의 스타일이 이미 사용 중입니다. 다른 이름을 고르세요.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>모델 목록을 쓸 수 없습니다: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>기본 정보</translation>
    </message>
    <message>
        <source>System</source>
        <translation>시스템</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>메모리</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>오류!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>문제가 발생한 것 같습니다. 아래 파일은 오류 보고서입니다(개인 정보는 포함되어 있지 않습니다). 이 파일을 보내 주시면 소프트웨어를 개선하고 더 나은 사용 경험을 제공하는 데 큰 도움이 됩니다. 감사합니다!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>파일 복사</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>경로 복사</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>폴더 열기</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>참고:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. 오류 보고서 보낼 곳:</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. &quot;메일 열기&quot;를 클릭하면 컴퓨터의 메일 프로그램이 열립니다. 메일 프로그램이 설치되어 있지 않으면 오류 보고서를 직접 보내 주세요.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>메일 열기</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>다시 시작</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>파일을 복사했습니다.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>경로를 복사했습니다.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>복사 완료 </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>프롬프트 정보를 가져오는 중…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>클립보드에 복사</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>프롬프트 정보 없음</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>내보내는 중</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>원본</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>내보낸 이미지</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>다운로드 중...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>내보내기 과정을 최적화하는 중입니다. 잠시 기다려 주세요...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>완료 후 출력 폴더 열기</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>완료 후 컴퓨터 종료</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>사용자가 내보내기를 중단했습니다</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>이미지 렌더링에 실패했습니다. 비디오 메모리(또는 RAM) 사용량이 많을 수 있습니다. 일부 응용 프로그램을 닫고 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>이미지를 저장하지 못했습니다. 출력 폴더의 권한 부족, 백신 프로그램의 간섭 또는 디스크 공간 부족이 원인일 수 있습니다.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>프롬프트를 기록하지 못했습니다. 백신 프로그램이나 다른 응용 프로그램이 파일을 열고 있을 수 있습니다.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>모델 파일을 여는 중 오류가 발생했습니다. 모든 모델을 다시 다운로드한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>중간 파일이 없습니다. 백신 프로그램이나 다른 응용 프로그램이 삭제했을 수 있습니다.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>출력 폴더나 파일을 만들 수 없습니다. 출력 폴더와 파일 이름 설정을 확인하세요.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>일부 원본 파일이 없어 내보내지 못했습니다.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>원본 파일을 찾을 수 없습니다. 파일이 있는지 확인하세요.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>파일을 이미지로 읽을 수 없습니다. 손상되었거나 지원하지 않는 형식일 수 있습니다.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>이미지가 %1메가픽셀 또는 한 변 %2픽셀보다 커서 화질을 개선할 수 있는 범위를 넘었습니다.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>일부 이미지를 내보내지 못했습니다.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>추가한 뒤 파일이 바뀌었습니다(다른 이미지로 대체됨). 내보내려면 다시 추가하세요.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>알 수 없는 오류가 발생했습니다.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>내보내는 중: %1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>처리 중: %1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>내보내기 완료: %1</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(알 수 없는 이미지)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: %2(으)로 저장됨(이름 %3이(가) 시스템 허용 길이보다 김)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>내보내지 못한 파일:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>줄인 이름:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>내보내기 완료: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>내보내기가 완료되었습니다. 일부 이름은 시스템 제한에 맞게 줄였습니다.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>내보내기가 완료되었습니다.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>%n초 후 컴퓨터가 종료됩니다.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>중지하는 중...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>모델: 캐시 사용</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>모델: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>모델 다운로드 중...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>모델 다운로드에 실패했습니다. %n초 후 자동으로 다시 시도합니다</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>모델을 다운로드했습니다.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>모델 다운로드에 실패했습니다.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>모델을 불러오지 못했습니다.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>모델 키 오류입니다.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>내보내기 설정</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>개별 내보내기</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>일괄 내보내기</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>이미지 파일을 여기로 끌어다 놓으세요</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>지원 미디어 유형:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>이미지</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>알 수 없음</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>원본 DPI</translation>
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
        <translation>원본 이름</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>사용자 지정 텍스트</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI 모델</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>확대 배율</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>해상도</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>AI 모델(2단계)</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>얼굴 복원</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>날짜</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8비트]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16비트]</translation>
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
        <translation>WebP [무손실]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8비트]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16비트]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>불투명도</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>완료</translation>
    </message>
</context>
<context>
    <name>CLoadProcessWidget</name>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>실패한 파일의 경로 복사</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>파일 내보내기</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>제거된 파일</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>파일 불러오기</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>다음 파일을 불러오지 못했습니다:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>다음 파일을 불러오지 못했습니다: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>내보내기 성공: %1개. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>내보내기 실패: %1개. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>다음 파일을 내보내지 못했습니다:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>파일 경로를 클립보드에 복사했습니다.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>파일 경로 복사</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>뒤로</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>펼치기</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>파일 관리자에서 보기</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>선택 항목 제거</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>모두 선택</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>모두 제거</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>파일을 추가하지 못했습니다</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>로컬 파일과 폴더만 추가할 수 있습니다.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> %n초 후 컴퓨터가 자동으로 종료됩니다</numerusform>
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
        <translation>모든 이미지 ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>처리할 이미지 선택</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>처리할 폴더 선택</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>나중에 다시 시작</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>지금 다시 시작</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>언어 변경됨</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>표시 언어를 변경했습니다. 변경 사항을 적용하려면 소프트웨어를 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>전환하는 중...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>지원되지 않는 그래픽 드라이버</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>Pixelmend에는 OpenGL 3.3 이상이 필요합니다. 그래픽 드라이버를 업데이트한 후 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>실행에 필요한 일부 파일이 없습니다.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>&quot;다운로드&quot; 버튼을 클릭해 최신 버전을 다운로드한 후 다시 설치하면 이 문제를 해결할 수 있습니다.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>다운로드</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>심각한 오류가 발생하여 소프트웨어를 종료합니다. 오류 정보:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>소프트웨어를 시작할 수 없습니다. 오류 정보:</translation>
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
        <translation>이미지 내보내기에 실패했습니다!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>지정한 디렉터리에 파일을 쓸 수 없습니다. 디렉터리가 없거나 프로그램에 충분한 권한이 없습니다.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>로컬 모델이 부족합니다!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>로컬 모델만으로는 전체 추론 과정을 완료할 수 없습니다. &quot;모든 모델 다운로드&quot; 기능을 사용한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>알 수 없는 오류입니다!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>네트워크 프록시 설정을 확인하세요.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>&quot;모든 모델 다운로드&quot;를 사용한 후 다시 시도하세요</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>모델 다운로드에 실패했습니다!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>모델을 불러오지 못했습니다!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>모델 파일 없음</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>&quot;모든 모델 다운로드&quot; 기능으로 이 문제를 해결하세요</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>디테일 향상</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>텍스트</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>이미지 프롬프트</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>얼굴 복원</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>내보내기 작업을 시작하지 못했습니다. 창을 닫고 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>내보내기 실패</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>출력 이름</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>지우기</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>이름 항목 추가</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>사용자 지정 출력 이름 지우기</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>&quot;지우기&quot; 버튼을 클릭하면 사용자 지정 출력 이름이 지워집니다.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>폴더 선택</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>맞춤</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>이미지 디테일 더 생성</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>유효한 업데이트 서버를 찾을 수 없습니다!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>업데이트 확인에 실패했습니다: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>지우는 중...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>이 데스크톱에서는 화면에서 색을 추출할 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>모델 파일 %1을(를) 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>모델 파일 %1이(가) 추가된 뒤 바뀌었습니다. 사용하려면 다시 추가하세요.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>파일 %1을(를) 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>파일이 잘렸거나 손상되었습니다. 완전한 ONNX 모델이 아닙니다.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>이 파일은 ONNX 모델이 아닙니다.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>이 모델에는 입력이 %1개 있습니다. 초해상도 모델은 이미지 입력이 하나입니다.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>이 모델에는 출력이 %1개 있습니다. 초해상도 모델은 이미지 출력이 하나입니다.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>모델의 입력이 이미지가 아닙니다(4차원: 배치, 채널, 높이, 너비 또는 배치, 높이, 너비, 채널).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>이 모델은 %1개 채널을 받습니다. 3개(빨강, 초록, 파랑)를 받아야 합니다.</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>이 모델은 입력의 한쪽 변만 고정합니다. 두 변 모두 열려 있거나 모두 고정되어야 합니다.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>모델의 고정 입력 크기 %1x%2은(는) 사용할 수 없습니다(한 변 8~4096픽셀).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>모델의 입력과 출력은 모두 float32이거나 모두 float16이어야 합니다(ONNX 형식 %1, %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>모델을 확인할 ONNX Runtime 엔진이 로드되지 않았습니다.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>모델을 변환할 수 없습니다: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>ONNX Runtime이 모델을 불러올 수 없습니다: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>%1x%2 크기의 사진에서 모델이 실패합니다: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>이 모델은 %1개 채널을 출력합니다. 3개(빨강, 초록, 파랑)를 출력해야 합니다.</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>모델이 숫자가 아니거나 무한대인 값을 출력합니다.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>모델이 %1x%2 픽셀을 %3x%4(으)로 만듭니다. 정수 배율이 아닙니다.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>모델이 가로로 %1배, 세로로 %2배 확대합니다. 두 값이 같아야 합니다.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>모델의 배율 %1은(는) 1~8 범위를 벗어납니다.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>이 모델은 느립니다: 이 컴퓨터에서 출력 1메가픽셀당 %1초(%2초 초과). 큰 사진은 오래 걸립니다.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>최근 색</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>그래픽 드라이버가 정상적으로 작동하지 않아 Nuvrel Pixelmend가 제대로 작동하지 않을 수 있습니다. 아래 링크를 클릭하면 전체 문제 해결 가이드를 볼 수 있습니다.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>문제 해결 방법 &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>오래된 그래픽 드라이버</translation>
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
        <translation>완료</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>다운로드 중</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>전용 메모리</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>공유 메모리</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>드라이버 버전</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>드라이버 날짜</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>하드웨어 정보(AI 추론)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>업데이트 정보가 올바르지 않습니다. 방화벽을 끄거나 이 프로그램을 허용 목록에 추가한 후 다시 시도하세요.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>메일 프로그램을 열 수 없습니다.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>페이지를 열 수 없습니다.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>이 시스템에서는 메일 프로그램이나 xdg-open으로 열 수 없습니다. 받는 사람:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>이 시스템에서는 웹 브라우저나 xdg-open으로 열 수 없습니다. 주소:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   지원하지 않는 이미지 파일 형식입니다.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   너무 큽니다: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   해상도 제한을 초과했습니다.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   파일이 손상되었거나 불완전합니다(%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   이미 추가된 파일입니다.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   은(는) 빈 폴더입니다.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   파일 경로가 최대 길이를 초과합니다.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   파일이 더 이상 없습니다.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>파일 불러오기를 시작하는 중...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>파일 불러오는 중: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>파일을 불러오지 못했습니다: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>파일을 불러오는 중 예외가 발생했습니다.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>다음 파일이 제거되었습니다:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>업그레이드 가능</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>홈</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>File</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>이미지 추가</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>모두 선택</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>선택 항목 제거</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>하드웨어 확인</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>프록시 설정</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>업데이트 확인</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>모든 모델 다운로드</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>종료 확인</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>처리하지 않은 이미지가 있습니다. 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>지난번 이미지로 계속할까요?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>이전 이미지를 불러오려면 &quot;예&quot;를 클릭하세요.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>아니요</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>예</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>다시 표시하지 않음</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>모든 모델 다운로드</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>다운로드</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>마침</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>다운로드 중단</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>하드웨어 정보 수집 중</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>네트워크 연결 확인</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>업데이트 과정 준비</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>모델 정보 가져오는 중</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>다운로드 중: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>파일 복사 중...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>다운로드에 실패했습니다. 오류 정보: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>모든 모델을 다운로드했습니다.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>다운로드는 이 장치가 사용하는 모델 중 아직 이 컴퓨터에 없는 모든 모델을 가져옵니다.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>이 장치가 사용하는 모든 모델이 이미 이 컴퓨터에 있습니다. 다운로드할 것이 없습니다.</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>형식</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>품질</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>레벨</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>샘플당 16비트. 16비트로 저장된 PNG나 TIFF는 확대할 때도 고유의 미세한 계조를 유지합니다(얼굴 복원 꺼짐). 그 밖의 이미지는 모델의 정밀도를 받습니다. 8비트로 반올림하면 모든 샘플이 8비트 PNG와 같습니다.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>출력 경로</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>찾아보기</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>출력 폴더를 열 수 없습니다.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>이 시스템에서는 파일 관리자나 xdg-open으로 표시할 수 없습니다. 파일 위치:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>값이 작을수록 파일이 커지고 내보내기가 빨라지며, 화질은 떨어지지 않습니다.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>값이 클수록 파일이 커지고 품질이 좋아집니다.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>디렉터리 선택</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>무손실: 향상된 이미지의 모든 샘플이 그대로 보존됩니다.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>모든 이미지</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>하드웨어</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>확대 배율</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>AI 모델</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>크기</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>색</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>외곽선</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>회전</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>이미지 추가</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>폴더 추가</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>선택 항목 제거</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>이미지 불러오는 중</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>프롬프트 유지</translation>
    </message>
    <message>
        <source>View</source>
        <translation>보기</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>얼굴 복원</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>일반 오버레이</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>그라데이션 오버레이</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>일반 오버레이: 복원한 얼굴을 부드러운 가장자리로 이미지 위에 얹고 복원된 색을 그대로 유지합니다.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>그라데이션 오버레이: 복원한 얼굴을 이미지에 자연스럽게 섞어 색과 빛이 주변 피부를 따르게 합니다.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>텍스트 추가</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>처리 전</translation>
    </message>
    <message>
        <source>After</source>
        <translation>처리 후</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>파일 경로가 제한을 초과했습니다(최대 256자)!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>이 컴퓨터의 파일만 추가할 수 있습니다.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>파일을 추가하지 못했습니다</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>사용자 지정 크기</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>사용자 지정 크기 %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2(%3, %4px로 제한됨)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1(으)로는 %2 x %3이(가) 되지만 출력의 한 변은 %4픽셀을 넘을 수 없습니다. 출력은 이 제한 안에서 가장 큰 크기가 됩니다.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2(%3, %4MP로 제한됨)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1(으)로는 %2 x %3이(가) 되지만 출력은 최대 %4메가픽셀, 한 변 %5픽셀까지입니다. 출력은 이 제한 안에서 가장 큰 크기가 됩니다.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>모델을 불러오지 못했습니다.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>내 모델</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>해상도</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>%1~%2픽셀. 출력은 최대 %3메가픽셀이며, 더 큰 크기는 이 제한 안에서 가장 큰 크기로 줄어듭니다.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>너비</translation>
    </message>
    <message>
        <source>H</source>
        <translation>높이</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>더 많은 디테일, 더 선명하고 더 날카롭게.
 흐림 보정 + 노이즈 제거. 피부와 머리카락 개선.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>AI 생성 이미지(AIGC) 지원 강화, 
 더 선명하고 매끄러운 고품질.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>원본 복원, 더 높은 충실도, 더 선명하게, 
 더 매끄럽게. 흐림·노이즈 제거. 결함 제거.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>사진용. 더 높은 충실도, 더 선명하게. 원본 복원.
 흐림 보정 + 노이즈 제거. 고품질 이미지용.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>사진용, 가볍고 빠름. 충실도와 선명도 향상.
 압축되거나 노이즈가 있는 원본은 먼저 복원합니다.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>2단계 처리</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>사용자 지정 해상도</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>실행에 필요한 일부 파일이 없습니다.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>&quot;다운로드&quot; 버튼을 클릭해 최신 버전을 다운로드한 후 다시 설치하면 이 문제를 해결할 수 있습니다.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>다운로드</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>내 모델, x%1(%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>이미지 디테일 더 생성</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>모델 다운로드</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>추론 대기 중</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>중단</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>네트워크 프록시 설정을 확인하세요.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>중지하는 중...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>AI 모델 다운로드 중 ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>모델 다운로드 중…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>추론 대기 중...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>AI 추론: %1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>보기 준비 중: %1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>AI 모델 불러오는 중...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>AI 모델을 불러왔습니다!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>추론이 완료되었습니다.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>추론에 실패했습니다.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>이미지 디테일 더 생성</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>AI 추론이 필요합니다.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>참고: 필요하면 AI 모델을 자동으로 다운로드합니다.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>로컬 AI 모델만 사용</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>시작</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>텍스트 추가</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>색</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>외곽선</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>외곽선 사용</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>크기</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>회전</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.형식</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>이름은 비워 둘 수 없습니다</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>이름에 /\:*?&quot;&lt;&gt;| 문자는 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>이름은 %1자를 넘을 수 없습니다</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>다음부터 자동 시작</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>이미지 내보내기</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>텍스트 제거</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>모든 텍스트 제거</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>파일을 추가하지 못했습니다</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>로컬 파일과 폴더만 추가할 수 있습니다.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. 이미지 파일이나 폴더를 여기로 끌어다 놓거나 추가 버튼을 클릭하세요.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. AI 모델과 확대 배율을 설정하세요.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. &quot;내보내기&quot; 버튼을 클릭해 이미지 처리를 시작하세요.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. 모든 권리 보유.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>프록시 설정</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>공유 GPU 메모리</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>전용 GPU 메모리</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>알 수 없음</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>선택한 이미지를 제거할까요?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>&quot;제거&quot;를 누르면 선택한 이미지가 이미지 목록에서 제거됩니다.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>모든 이미지를 제거할까요?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>&quot;제거&quot;를 누르면 모든 이미지가 이미지 목록에서 제거됩니다.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>모델 추가…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>아직 내 모델이 없습니다. ONNX 초해상도 모델을 추가하세요.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>&quot;%1&quot;을(를) 추가하지 못했습니다: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>&quot;%1&quot;을(를) 추가했습니다(x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>&quot;%1&quot;을(를) 추가했습니다(x%2). AI 패널에서 스타일로 고를 수 있습니다.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>모델을 제거했습니다. 파일은 그 자리에 그대로 있습니다.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>ONNX 초해상도 모델 선택</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>ONNX 모델 (*.onnx);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>AI 패널에 표시할 이름:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>임시 경로</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>로그 경로</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>출력 경로</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>모델 경로</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>출력 DPI</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>최대 타일 크기</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>시작 후 이전에 사용한 이미지를 불러올지 묻기</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>V2 모델 표시</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>종료 시 임시 파일 삭제</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>자동 추론 모드 사용(&quot;다음부터 자동 시작&quot; 옵션을 켭니다)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>로컬 AI 모델만 사용(이미 다운로드한 AI 모델만 사용)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>일괄 빠른 처리 모드 사용(일괄 내보내기 속도를 크게 높일 수 있음)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>이미지 미리 보기를 100%로 표시(선택하지 않으면 창 크기에 맞춤)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>지우기</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>지우는 중...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>모델 폴더를 그 폴더 안으로 옮길 수 없습니다.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>&quot;%1&quot; 바깥의 폴더를 선택하세요.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>복사하는 중...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>모델 폴더가 변경되지 않았습니다.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>파일 %n개를 &quot;%2&quot;(으)로 복사하지 못했습니다. 모델은 &quot;%3&quot;에 그대로 있습니다.</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>로컬 V2 모델 파일도 함께 삭제할까요?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>&quot;예&quot;를 클릭하면 로컬 V2 모델 파일이 모두 삭제됩니다.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>아니요</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>예</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>프록시 사용</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>프록시 테스트</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>프록시 유형:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>서버:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>사용자 이름:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>포트:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>비밀번호:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>시스템 프록시</translation>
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
        <translation>HTTP 캐싱</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>FTP 캐싱</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>테스트하는 중...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>응답 시간: %1ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>시간 초과</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>모델은 실행 중인 프로그램에서만 추가할 수 있습니다.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>디테일 더 생성</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>더 많은 디테일, 더 선명하고 더 날카롭게, 흐림 보정 + 노이즈 제거. 피부와 머리카락 개선. 체감 품질 향상. [ GAN 모델 ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>AI 생성 이미지</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>AI 생성 이미지(AIGC) 지원 강화. 더 선명하고 매끄러운 고품질. [ GAN 모델 ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>사진 복원 전용</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>더 높은 충실도, 더 선명하게, 원본 복원. 흐림 보정 + 노이즈 제거. 고품질 이미지와 사진용. [ 확산 모델 ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>AI 모델 정보</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>x1 배율 사용 안내</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>원본 이미지 크기는 그대로 두고 화질만 개선합니다. 원본이 흐릿하지만 확대할 필요는 없을 때 적합합니다</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>사용자 지정</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>사용자 지정 해상도 사용 방법</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>선택한 모델은 비율을 유지한 채 입력한 너비와 높이 안에 들어가는 가장 큰 크기로 이미지를 확대합니다. 정해진 크기의 인쇄물이나 화면에 알맞습니다</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>지원됨</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>지원 안 됨</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>업데이트 필요</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>TensorRT 버전</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>CUDA 버전</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>연산 능력</translation>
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
        <translation>지금 업데이트</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>업데이트 확인 중</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>업데이트 기록을 가져오지 못했습니다. 네트워크를 확인한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>오래된 버전을 사용 중입니다: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>다음 버전으로 업그레이드하세요: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>최신 버전을 사용 중입니다</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>UpgradePixelmend.exe 업데이트 중...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>UpgradePixelmend.exe 업데이트에 실패했습니다!</translation>
    </message>
</context>
</TS>
