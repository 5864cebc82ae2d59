# A libFuzzer build of the fuzz entries whose readers live in the application's libraries (the
# update engine, the media and plug-in readers, the network clients, the model catalogue),
# configured with clang and -DPM_FUZZ_TREE=ON into its own build folder (scripts/fuzz-inputs.sh
# uses build-fuzz-tree). The whole tree is configured and instrumented for coverage,
# AddressSanitizer and UndefinedBehaviorSanitizer, but only the entries and the libraries they link
# are built; Qt, FFmpeg, OpenCV and the other system libraries are not instrumented. Tests and
# benchmarks are left out. The entries of the foundation readers stay in the quicker -DPM_FUZZ=ON
# build (cmake/FuzzBuild.cmake).

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PM_FUZZ_TREE needs clang for libFuzzer: configure with CC=clang CXX=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1)
# RapidJSON's member iterators trip this C++20 note under clang; the code is not ours.
add_compile_options(-Wno-ambiguous-reversed-operator)
add_link_options(-fsanitize=address,undefined)
set(PM_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PM_BUILD_BENCH OFF CACHE BOOL "" FORCE)


# The entries are made once every library of the tree is known.
function(pm_fuzz_tree_entries)
  set(fuzz "${PROJECT_SOURCE_DIR}/tests/fuzz")
  add_library(pm_fuzz_support STATIC "${fuzz}/FuzzSupport.cpp")
  target_include_directories(pm_fuzz_support PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(pm_fuzz_support PUBLIC pm_platform_log)
  # entry(NAME SOURCE DEPS...): NAME_libfuzzer from tests/fuzz/SOURCE.
  function(entry name source)
    add_executable(${name}_libfuzzer "${fuzz}/${source}")
    target_link_libraries(${name}_libfuzzer PRIVATE pm_fuzz_support ${ARGN} pm_warnings)
    target_link_options(${name}_libfuzzer PRIVATE -fsanitize=fuzzer)
  endfunction()
  entry(fuzz_update_documents UpdateDocumentsFuzzTarget.cpp pm_update)
  entry(fuzz_media MediaFuzzTarget.cpp pm_ffmpeg_decoder)
  entry(fuzz_nalus NaluFuzzTarget.cpp pm_ffmpeg_decoder)
  entry(fuzz_plugin_items PluginItemFuzzTarget.cpp pm_plugin_options)
  entry(fuzz_probe_output ProbeOutputFuzzTarget.cpp pm_app_hardware)
  entry(fuzz_text_styles TextStyleFuzzTarget.cpp pm_titles)
  entry(fuzz_cube CubeFuzzTarget.cpp pm_lut_effect)
  entry(fuzz_catalogue CatalogueFuzzTarget.cpp pm_modelmanager)
  entry(fuzz_lut_files LutFileFuzzTarget.cpp pm_lut_effect)
  target_compile_definitions(fuzz_lut_files_libfuzzer PRIVATE
                             PM_OCIO_CONFIG="${PROJECT_SOURCE_DIR}/opencolor/config.ocio")
  entry(fuzz_raw_cache RawCacheFuzzTarget.cpp pm_player)
  entry(fuzz_effect_presets EffectPresetFuzzTarget.cpp pm_frames)
  find_package(Qt6 REQUIRED COMPONENTS Core Network)
  entry(fuzz_http_answers HttpAnswerFuzzTarget.cpp pm_update pm_app)
  set_target_properties(fuzz_http_answers_libfuzzer PROPERTIES AUTOMOC ON)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL pm_fuzz_tree_entries)
