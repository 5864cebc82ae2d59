# A ThreadSanitizer build of the worker-thread foundation and its tests, configured with
# -DPM_TSAN=ON into its own build folder (test.sh uses build-tsan). Only the logger, the thread,
# queue, pipeline and timer sources, the settings store, the package jobs and what they use are
# built, with their test programs, so it stays quick and does not depend on the rest of the tree.

# Its libraries are made of some sources of several folders: headers come from the repository root.
set(PM_LAYERED_INCLUDES OFF)
add_compile_options(-fsanitize=thread -g -O1)
add_link_options(-fsanitize=thread)

add_subdirectory(platform/log)
pm_add_library(pm_utils_threads
  SOURCES
    utils/CTimer.cpp
    utils/Logging.cpp
    utils/PipelineFrameQueue.cpp
    utils/PipelineProcessor.cpp
    utils/SecureThread.cpp
    utils/StopWatch.cpp
  DEPS pm_platform_log)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
pm_add_test(test_utils_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/utils/threads" DEPS pm_utils_threads)

# The resource package jobs (three threads joined by byte buffers) run under ThreadSanitizer too,
# on the part of the foundation they use (not all of it, to keep this build quick).
pm_add_library(pm_utils
  SOURCES
    utils/BvException.cpp
    utils/ErrnoException.cpp
    utils/LastErrorException.cpp
    utils/StdErrorCodeException.cpp
    utils/SerializationException.cpp
    utils/FileException.cpp
    utils/FileOperations.cpp
    utils/DirectroyOperations.cpp
    utils/DynamicLoading.cpp
    utils/DynamicLoadingExecption.cpp
    utils/Serialization.cpp
    utils/Configurations.cpp
    utils/JsonConfigurations.cpp
    utils/Md5.cpp
    utils/SettingsListeners.cpp
    utils/SettingsSubscription.cpp
    utils/SecureRandom.cpp
    utils/StagedFile.cpp
    utils/StringHelper.cpp
  DEPS pm_utils_threads)
add_subdirectory(utils/module)
add_subdirectory(utils/lzma)
# A killed unpack is stepped system call by system call in a child process.
add_subdirectory(tests/support/process)
pm_add_test(test_utils_lzma FOLDER "${PROJECT_SOURCE_DIR}/tests/utils/lzma" DEPS pm_utils_lzma pm_test_process)
target_compile_definitions(test_utils_lzma PRIVATE
  PM_PACKAGE_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/packages")

# The settings store: setters, getters, saves and the JSON methods called from several threads.
pm_add_test(test_utils_store
  SOURCES "${PROJECT_SOURCE_DIR}/tests/utils/ConfigurationsThreadTest.cpp"
  DEPS pm_utils)

# The decoder's frame hand-off and host image, each shared between a producer and a consumer thread.
find_package(OpenCV REQUIRED)
pm_add_library(pm_decoder_threads
  SOURCES
    Decoder/HostImage.cpp
    Decoder/MediaFrame.cpp
    Decoder/SourceFrameQueue.cpp
    utils/Rational.cpp
    utils/TimeKey.cpp
    utils/ValueKey.cpp
  DEPS pm_utils_threads opencv_core)
pm_add_test(test_decoder_threads
  SOURCES
    "${PROJECT_SOURCE_DIR}/tests/Decoder/HostImageTest.cpp"
    "${PROJECT_SOURCE_DIR}/tests/Decoder/SourceFrameQueueTest.cpp"
  DEPS pm_decoder_threads)

# Progress records: polled by one thread while another reports through them.
pm_add_library(pm_progress_threads
  SOURCES
    plugins/items/ProgressBase.cpp
    plugins/items/ApplicationInitProgress.cpp
    plugins/items/PluginLoadingProgress.cpp)
pm_add_test(test_progress_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/plugins/ProgressRecordsTest.cpp"
  DEPS pm_progress_threads)

# The text engine: the preview and the export lay out text at the same time on the one font list
# and the shared FreeType library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PM_TEXT_FONTS REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig fribidi)
pm_add_library(pm_text_threads FOLDER "${PROJECT_SOURCE_DIR}/text" DEPS pm_utils PkgConfig::PM_TEXT_FONTS)
include("${PROJECT_SOURCE_DIR}/tests/text/TextFonts.cmake")
pm_add_test(test_text_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/text/layout/TextLayoutThreadsTest.cpp"
  DEPS pm_text_threads)
pm_text_font_definitions(test_text_threads)
# The resource list: one cell tree and one lookup map shared by the GUI, loading, decoding and
# check threads. The decoders are handed in by the tests (no data root here).
pm_add_library(pm_resources_threads
  SOURCES
    resources/Cell.cpp
    resources/CellException.cpp
    resources/LoadList.cpp
    resources/LoadManager.cpp
    resources/LoadTask.cpp
    resources/LoadingResourceProgress.cpp
    resources/LocalResourceFolder.cpp
    resources/LocalResourceManager.cpp
    resources/MissResourceProgress.cpp
    resources/PackResource.cpp
    resources/PictureOpener.cpp
    resources/ProjectResource.cpp
    resources/ResourceException.cpp
    resources/ResourceFolder.cpp
    resources/ResourceShortcut.cpp
    Decoder/ColorParameter.cpp
    Decoder/FileSizeKey.cpp
    Decoder/ImageContent.cpp
    Decoder/MediaJson.cpp
    Decoder/PictureRefusal.cpp
    Decoder/Resource.cpp
    Decoder/Stream.cpp
    Decoder/VideoStream.cpp
    utils/EventManager.cpp
    utils/EventManagerSender.cpp
    utils/EventParams.cpp
    utils/HostServices.cpp
    utils/PairF.cpp
  DEPS pm_utils pm_decoder_threads pm_progress_threads)
pm_add_test(test_resources_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/resources/threads" DEPS pm_resources_threads)

# The media engine's frame registry and frame stack: every decoding thread allocates through them.
pkg_check_modules(PM_FFMPEG_THREADS REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil)
pm_add_library(pm_media_threads
  SOURCES
    Decoder/FFmpegDecoder/AVFramePool.cpp
    Decoder/FFmpegDecoder/FrameStack.cpp
  DEPS pm_decoder_threads PkgConfig::PM_FFMPEG_THREADS)
pm_add_test(test_media_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/Decoder/FFmpegDecoder/threads" DEPS pm_media_threads)

# The processing stages' threads and links, with the audio reverse stage, between a producer and a
# consumer thread.
pm_add_library(pm_media_stage_threads
  SOURCES
    Decoder/FFmpegDecoder/AVProcessor.cpp
    Decoder/FFmpegDecoder/StageLink.cpp
    Decoder/FFmpegDecoder/Audio/AudioReverseProcessor.cpp
  DEPS pm_media_threads)
pm_add_test(test_media_stage_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/Decoder/FFmpegDecoder/stagethreads"
  DEPS pm_media_stage_threads)

# The workers of the pixel loops between model runs: loops handed out to sleeping workers, callers on
# two threads at once.
pm_add_library(pm_rowpool_threads SOURCES common/ImageAI/RowPool.cpp)
pm_add_test(test_rowpool_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/common/ImageAI/RowPoolTest.cpp"
  DEPS pm_rowpool_threads)
