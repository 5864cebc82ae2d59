# Short functions that make the project's targets, so each folder's CMakeLists.txt stays a few lines.

# pm_target_sources(OUT folder sources patterns...)
# Sets OUT to `sources` when the list is not empty, else to the files of `folder` (the calling
# folder when empty) that match the patterns, globbed so that a new file needs no CMake edit.
function(pm_target_sources out folder sources)
  if(sources)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  if(NOT folder)
    set(folder "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  list(TRANSFORM ARGN PREPEND "${folder}/" OUTPUT_VARIABLE patterns)
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pm_add_library(NAME [FOLDER dir] [DEPS targets...] [PRIVATE_DEPS targets...])
# One static library per subsystem, made of every source in its folder. Consumers include
# headers relative to the repository root ("utils/BvException.h").
function(pm_add_library name)
  cmake_parse_arguments(A "" "FOLDER" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  pm_target_sources(srcs "${A_FOLDER}" "${A_SOURCES}" *.cpp *.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE pm_warnings ${A_PRIVATE_DEPS})
endfunction()

# pm_add_test(NAME [FOLDER dir] [SOURCES files...] [DEPS targets...] [DISPLAY] [TIMEOUT seconds])
# One GoogleTest program per test folder, registered with CTest. DISPLAY marks tests that need
# an X display (test.sh runs CTest under Xvfb).
function(pm_add_test name)
  cmake_parse_arguments(A "DISPLAY" "FOLDER;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  pm_target_sources(srcs "${A_FOLDER}" "${A_SOURCES}" *.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock pm_warnings)
  target_compile_definitions(${name} PRIVATE
    PM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PM_TEST_BIN_DIR="${PM_BIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  # Test code needs little optimisation, and -O1 compiles it in about half the time of -O3.
  target_compile_options(${name} PRIVATE -O1)
  # Discovery at test time: a test program that needs a display or GL can only list itself there.
  if(A_TIMEOUT)
    # A per-test time limit, for programs whose tests wait on child processes.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# pm_add_plugin(NAME EXPORTS symbols... [FOLDER dir] [SOURCES files...] [DEPS targets...])
# A plug-in shared library lib<NAME>.so in the program's folder. Only the EXPORTS symbols are
# visible; it finds the libraries beside it (libonnxruntime.so) through a $ORIGIN run path.
function(pm_add_plugin name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;DEPS;EXPORTS" ${ARGN})
  pm_target_sources(srcs "${A_FOLDER}" "${A_SOURCES}" *.cpp *.h)
  if(NOT A_EXPORTS)
    message(FATAL_ERROR "pm_add_plugin(${name}): EXPORTS names no symbol")
  endif()
  list(JOIN A_EXPORTS "; " exported)
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  file(CONFIGURE OUTPUT "${map}" CONTENT "{\n  global: ${exported};\n  local: *;\n};\n")
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE pm_warnings ${A_DEPS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}" "LINKER:--enable-new-dtags"
                      "LINKER:--no-undefined")
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${PM_BIN_DIR}"
    BUILD_WITH_INSTALL_RPATH ON
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    LINK_DEPENDS "${map}")
endfunction()
