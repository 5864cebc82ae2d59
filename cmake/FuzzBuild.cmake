# A libFuzzer build of the JSON fuzz entry, configured with clang and -DPM_FUZZ=ON into its own
# build folder (scripts/fuzz-json.sh uses build-fuzz). Only the logger and the foundation sources
# the JSON readers need are built, all instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer, so it stays quick and does not depend on the rest of the tree.
# Its libraries are made of some sources of several folders: headers come from the repository root.
set(PM_LAYERED_INCLUDES OFF)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PM_FUZZ needs clang for libFuzzer: configure with CC=clang CXX=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -g -O1)
# RapidJSON's member iterators trip this C++20 note under clang; the code is not ours.
add_compile_options(-Wno-ambiguous-reversed-operator)
add_link_options(-fsanitize=address,undefined)

add_subdirectory(src/foundation/log)
pm_add_library(pm_utils_json
  SOURCES
    src/foundation/utils/BvException.cpp
    src/foundation/utils/Configurations.cpp
    src/foundation/utils/ErrnoException.cpp
    src/foundation/utils/FileException.cpp
    src/foundation/utils/FileOperations.cpp
    src/foundation/utils/JsonConfigurations.cpp
    src/foundation/utils/LastErrorException.cpp
    src/foundation/utils/Logging.cpp
    src/foundation/utils/SecureRandom.cpp
    src/foundation/utils/Serialization.cpp
    src/foundation/utils/SettingsListeners.cpp
    src/foundation/utils/SettingsSubscription.cpp
    src/foundation/utils/SerializationException.cpp
    src/foundation/utils/StagedFile.cpp
    src/foundation/utils/StdErrorCodeException.cpp
    src/foundation/utils/StringHelper.cpp
  DEPS pm_platform_log)

add_executable(fuzz_json_libfuzzer "${PROJECT_SOURCE_DIR}/tests/fuzz/JsonFuzzTarget.cpp"
               "${PROJECT_SOURCE_DIR}/src/inference/modelmanager/ModelCrcCheck.cpp")
target_include_directories(fuzz_json_libfuzzer PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(fuzz_json_libfuzzer PRIVATE pm_utils_json pm_warnings)
target_link_options(fuzz_json_libfuzzer PRIVATE -fsanitize=fuzzer)

# The still-image decoders' memory paths (scripts/fuzz-still-images.sh): only the decoding
# functions, which need neither the media model nor the GUI; OpenCV, libheif and LibRaw are the
# system's (not instrumented for coverage, but their allocations are checked by AddressSanitizer).
find_package(OpenCV REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
add_executable(fuzz_still_images_libfuzzer
  "${PROJECT_SOURCE_DIR}/tests/fuzz/StillImageFuzzTarget.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/image/StillImagePicture.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/image/StillImageFile.cpp"
  "${PROJECT_SOURCE_DIR}/src/model/effectmodel/ImageContent.cpp"
  "${PROJECT_SOURCE_DIR}/src/model/effectmodel/PictureRefusal.cpp"
  "${PROJECT_SOURCE_DIR}/src/model/effectmodel/PixelBudget.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/OpenCVDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/JpegDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/PngDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/PreviewReducer.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/TiffDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/opencv/WebpDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/heic/HEICDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/heic/HEICException.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/raw/RawDecoding.cpp"
  "${PROJECT_SOURCE_DIR}/src/decoders/raw/RawThumbnailList.cpp"
  "${PROJECT_SOURCE_DIR}/src/foundation/utils/OpenCVCodecs.cpp"
  "${PROJECT_SOURCE_DIR}/src/foundation/utils/DynamicLoading.cpp"
  "${PROJECT_SOURCE_DIR}/src/foundation/utils/DynamicLoadingExecption.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/heif/HeifLibrary.cpp")
# The HEIC decoder calls libheif through its first-use loader, which finds the linked library.
include(LibrarySoname)
find_library(PM_FUZZ_HEIF_FILE NAMES heif HINTS ${LIBHEIF_LIBRARY_DIRS})
pm_soname_path(_pm_fuzz_heif "${PM_FUZZ_HEIF_FILE}")
target_compile_definitions(fuzz_still_images_libfuzzer PRIVATE PM_OPENCV_IMGCODECS_LIBRARY="${OpenCV_IMGCODECS_RUNTIME}"
                           PM_HEIF_LIBRARY="${_pm_fuzz_heif}")
target_include_directories(fuzz_still_images_libfuzzer PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(fuzz_still_images_libfuzzer PRIVATE pm_utils_json pm_warnings opencv_core opencv_imgproc
                      opencv_imgcodecs PkgConfig::LIBHEIF PkgConfig::LIBRAW JPEG::JPEG PNG::PNG TIFF::TIFF
                      PkgConfig::LIBWEBP)
target_link_options(fuzz_still_images_libfuzzer PRIVATE -fsanitize=fuzzer)

# The entries of the file-based readers (scripts/fuzz-inputs.sh): the whole foundation, the package
# jobs and the picture writers with EXIF are built, instrumented like the rest of this build.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(Qt6 REQUIRED COMPONENTS Core)
pm_add_library(pm_utils FOLDER "${PROJECT_SOURCE_DIR}/src/foundation/utils" DEPS pm_platform_log Eigen3::Eigen Qt6::Core dl
               PRIVATE_DEPS opencv_core)
target_compile_definitions(pm_utils PRIVATE PM_OPENCV_IMGCODECS_LIBRARY="${OpenCV_IMGCODECS_RUNTIME}")
add_subdirectory(src/foundation/module)
add_subdirectory(src/platform/lzma)
add_subdirectory(ImageOutput)
add_library(pm_fuzz_support STATIC "${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzSupport.cpp")
target_include_directories(pm_fuzz_support PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(pm_fuzz_support PUBLIC pm_platform_log)
function(pm_libfuzzer name)
  add_executable(${name}_libfuzzer ${ARGN})
  target_link_libraries(${name}_libfuzzer PRIVATE pm_fuzz_support)
  target_link_options(${name}_libfuzzer PRIVATE -fsanitize=fuzzer)
endfunction()
set(_fuzz "${PROJECT_SOURCE_DIR}/tests/fuzz")
pm_libfuzzer(fuzz_packages "${_fuzz}/PackageFuzzTarget.cpp" "${_fuzz}/PackageUnpackCheck.cpp")
target_link_libraries(fuzz_packages_libfuzzer PRIVATE pm_utils_lzma)
pm_libfuzzer(fuzz_package_layouts "${_fuzz}/PackageLayoutFuzzTarget.cpp" "${_fuzz}/PackageUnpackCheck.cpp")
target_link_libraries(fuzz_package_layouts_libfuzzer PRIVATE pm_utils_lzma)
pm_libfuzzer(fuzz_exif "${_fuzz}/ExifFuzzTarget.cpp")
target_link_libraries(fuzz_exif_libfuzzer PRIVATE pm_imageoutput)
pm_libfuzzer(fuzz_dpi "${_fuzz}/DpiFuzzTarget.cpp")
target_link_libraries(fuzz_dpi_libfuzzer PRIVATE pm_imageoutput)
pm_libfuzzer(fuzz_icc "${_fuzz}/IccFuzzTarget.cpp" "${PROJECT_SOURCE_DIR}/src/model/effectmodel/ColorParameter.cpp"
             "${PROJECT_SOURCE_DIR}/src/model/effectmodel/MediaJson.cpp")
target_link_libraries(fuzz_icc_libfuzzer PRIVATE pm_utils)
find_package(OpenMP REQUIRED)
pm_libfuzzer(fuzz_model_tail "${_fuzz}/ModelTailFuzzTarget.cpp" "${PROJECT_SOURCE_DIR}/src/inference/imageai/DepthToSpaceTail.cpp")
target_link_libraries(fuzz_model_tail_libfuzzer PRIVATE OpenMP::OpenMP_CXX)
