# A ThreadSanitizer build of the worker-thread foundation and its tests, configured with
# -DPM_TSAN=ON into its own build folder (test.sh uses build-tsan). Only the logger, the thread,
# queue, pipeline and timer sources, the settings store, the package jobs and what they use are
# built, with their test programs, so it stays quick and does not depend on the rest of the tree.

# Its libraries are made of some sources of several folders: headers come from the repository root.
set(PM_LAYERED_INCLUDES OFF)
add_compile_options(-fsanitize=thread -g -O1)
add_link_options(-fsanitize=thread)

add_subdirectory(src/foundation/log)
pm_add_library(pm_utils_threads
  SOURCES
    src/foundation/utils/CTimer.cpp
    src/foundation/utils/Logging.cpp
    src/foundation/utils/PipelineFrameQueue.cpp
    src/foundation/utils/PipelineProcessor.cpp
    src/foundation/utils/SecureThread.cpp
    src/foundation/utils/StopWatch.cpp
  DEPS pm_platform_log)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
pm_add_test(test_utils_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/foundation/utils/threads" DEPS pm_utils_threads)

# The resource package jobs (three threads joined by byte buffers) run under ThreadSanitizer too,
# on the part of the foundation they use (not all of it, to keep this build quick).
pm_add_library(pm_utils
  SOURCES
    src/foundation/utils/BvException.cpp
    src/foundation/utils/ErrnoException.cpp
    src/foundation/utils/LastErrorException.cpp
    src/foundation/utils/StdErrorCodeException.cpp
    src/foundation/utils/SerializationException.cpp
    src/foundation/utils/FileException.cpp
    src/foundation/utils/FileOperations.cpp
    src/foundation/utils/DirectroyOperations.cpp
    src/foundation/utils/DynamicLoading.cpp
    src/foundation/utils/DynamicLoadingExecption.cpp
    src/foundation/utils/Serialization.cpp
    src/foundation/utils/Configurations.cpp
    src/foundation/utils/JsonConfigurations.cpp
    src/foundation/utils/Md5.cpp
    src/foundation/utils/SettingsListeners.cpp
    src/foundation/utils/SettingsSubscription.cpp
    src/foundation/utils/SecureRandom.cpp
    src/foundation/utils/StagedFile.cpp
    src/foundation/utils/StringHelper.cpp
  DEPS pm_utils_threads)
add_subdirectory(src/foundation/module)
add_subdirectory(src/platform/lzma)
# A killed unpack is stepped system call by system call in a child process.
add_subdirectory(tests/support/process)
pm_add_test(test_utils_lzma FOLDER "${PROJECT_SOURCE_DIR}/tests/platform/lzma" DEPS pm_utils_lzma pm_test_process)
target_compile_definitions(test_utils_lzma PRIVATE
  PM_PACKAGE_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/packages")

# The settings store: setters, getters, saves and the JSON methods called from several threads.
pm_add_test(test_utils_store
  SOURCES "${PROJECT_SOURCE_DIR}/tests/foundation/utils/ConfigurationsThreadTest.cpp"
  DEPS pm_utils)

# The decoder's frame hand-off and host image, each shared between a producer and a consumer thread.
find_package(OpenCV REQUIRED)
pm_add_library(pm_decoder_threads
  SOURCES
    src/model/effectmodel/HostImage.cpp
    src/model/effectmodel/MediaFrame.cpp
    src/model/effectmodel/SourceFrameQueue.cpp
    src/foundation/utils/Rational.cpp
    src/foundation/utils/TimeKey.cpp
    src/foundation/utils/ValueKey.cpp
  DEPS pm_utils_threads opencv_core)
pm_add_test(test_decoder_threads
  SOURCES
    "${PROJECT_SOURCE_DIR}/tests/model/effectmodel/HostImageTest.cpp"
    "${PROJECT_SOURCE_DIR}/tests/model/effectmodel/SourceFrameQueueTest.cpp"
  DEPS pm_decoder_threads)

# Progress records: polled by one thread while another reports through them.
pm_add_library(pm_progress_threads
  SOURCES
    src/model/pluginitems/ProgressBase.cpp
    src/model/pluginitems/ApplicationInitProgress.cpp
    src/model/pluginitems/PluginLoadingProgress.cpp)
pm_add_test(test_progress_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/host/plugins/ProgressRecordsTest.cpp"
  DEPS pm_progress_threads)

# The text engine: the preview and the export lay out text at the same time on the one font list
# and the shared FreeType library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PM_TEXT_FONTS REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig fribidi)
pm_add_library(pm_text_threads FOLDER "${PROJECT_SOURCE_DIR}/src/base/text" DEPS pm_utils PkgConfig::PM_TEXT_FONTS)
include("${PROJECT_SOURCE_DIR}/tests/base/text/TextFonts.cmake")
pm_add_test(test_text_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/base/text/layout/TextLayoutThreadsTest.cpp"
  DEPS pm_text_threads)
pm_text_font_definitions(test_text_threads)
# The resource list: one cell tree and one lookup map shared by the GUI, loading, decoding and
# check threads. The decoders are handed in by the tests (no data root here).
pm_add_library(pm_resources_threads
  SOURCES
    src/host/resources/Cell.cpp
    src/host/resources/CellException.cpp
    src/host/resources/LoadList.cpp
    src/host/resources/LoadManager.cpp
    src/host/resources/LoadTask.cpp
    src/host/resources/LoadingResourceProgress.cpp
    src/host/resources/LocalResourceFolder.cpp
    src/host/resources/LocalResourceManager.cpp
    src/host/resources/MissResourceProgress.cpp
    src/host/resources/PackResource.cpp
    src/host/resources/PictureOpener.cpp
    src/host/resources/ProjectResource.cpp
    src/host/resources/ResourceException.cpp
    src/host/resources/ResourceFolder.cpp
    src/host/resources/ResourceShortcut.cpp
    src/model/effectmodel/ColorParameter.cpp
    src/model/effectmodel/FileSizeKey.cpp
    src/model/effectmodel/ImageContent.cpp
    src/model/effectmodel/MediaJson.cpp
    src/model/effectmodel/PictureRefusal.cpp
    src/model/effectmodel/Resource.cpp
    src/model/effectmodel/Stream.cpp
    src/model/effectmodel/VideoStream.cpp
    src/foundation/utils/EventManager.cpp
    src/foundation/utils/EventManagerSender.cpp
    src/foundation/utils/EventParams.cpp
    src/foundation/utils/HostServices.cpp
    src/foundation/utils/PairF.cpp
  DEPS pm_utils pm_decoder_threads pm_progress_threads)
pm_add_test(test_resources_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/host/resources/threads" DEPS pm_resources_threads)

# The media engine's frame registry and frame stack: every decoding thread allocates through them.
pkg_check_modules(PM_FFMPEG_THREADS REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil)
pm_add_library(pm_media_threads
  SOURCES
    src/decoders/ffmpeg/AVFramePool.cpp
    src/decoders/ffmpeg/FrameStack.cpp
  DEPS pm_decoder_threads PkgConfig::PM_FFMPEG_THREADS)
pm_add_test(test_media_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/decoders/ffmpeg/threads" DEPS pm_media_threads)

# The processing stages' threads and links, with the audio reverse stage, between a producer and a
# consumer thread.
pm_add_library(pm_media_stage_threads
  SOURCES
    src/decoders/ffmpeg/AVProcessor.cpp
    src/decoders/ffmpeg/StageLink.cpp
    src/decoders/ffmpeg/Audio/AudioReverseProcessor.cpp
  DEPS pm_media_threads)
pm_add_test(test_media_stage_threads FOLDER "${PROJECT_SOURCE_DIR}/tests/decoders/ffmpeg/stagethreads"
  DEPS pm_media_stage_threads)

# The workers of the pixel loops between model runs: loops handed out to sleeping workers, callers on
# two threads at once.
pm_add_library(pm_rowpool_threads SOURCES src/inference/imageai/RowPool.cpp)
pm_add_test(test_rowpool_threads
  SOURCES "${PROJECT_SOURCE_DIR}/tests/inference/imageai/RowPoolTest.cpp"
  DEPS pm_rowpool_threads)
