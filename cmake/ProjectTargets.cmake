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

# Each library exports an include folder of its own (build/include/<library>), which mirrors only
# its own headers at their repository paths, so headers are still included relative to the
# repository root ("src/foundation/utils/BvException.h") but a library reaches only the headers of the libraries
# it links. The mirrors are made once every target is known (cmake/ProjectLayers.cmake), which also
# writes the list of the libraries' files that scripts/check-layers.py reads. The partial
# sanitizer and fuzz builds (cmake/TsanBuild.cmake, cmake/FuzzBuild.cmake), which compile subsets of
# folders into libraries of their own, turn this off and include from the repository root.
option(PM_LAYERED_INCLUDES "Give each library an include folder of its own headers only" ON)
include(ProjectLayers)

# Precompiled headers (g++ only). The product's libraries share two, made once each and reused by
# every library whose compiles see the same Qt modules (cmake/ProjectPch.cmake); the test programs
# share theirs (PM_TEST_PCH below). Every unit of such a target gets the header before its first
# line, so a missing #include of a header it holds goes unnoticed: -DPM_PCH=OFF builds without any
# precompiled header, and the code must build that way too.
option(PM_PCH "Precompile the standard and Qt headers the libraries and test programs parse most" ON)
# ccache caches units that use a precompiled header only with these settings and -fpch-preprocess;
# they are set for the targets that use one alone.
set(PM_PCH_CCACHE_SLOPPINESS "pch_defines,time_macros,include_file_mtime,include_file_ctime")
function(pm_pch_ccache target)
  if(PM_CCACHE)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=${PM_PCH_CCACHE_SLOPPINESS};${PM_CCACHE}")
  endif()
endfunction()
include(ProjectPch)

# pm_add_library(NAME [FOLDER dir] [SOURCES files...] [DEPS targets...] [PRIVATE_DEPS targets...])
# One static library per subsystem, made of every source in its folder (or the SOURCES given).
function(pm_add_library name)
  cmake_parse_arguments(A "" "FOLDER" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  pm_target_sources(srcs "${A_FOLDER}" "${A_SOURCES}" *.cpp *.h)
  add_library(${name} STATIC ${srcs})
  pm_own_include_folder(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE pm_warnings ${A_PRIVATE_DEPS})
  pm_library_pch(${name})
  _pm_library_unity(${name})
endfunction()

# pm_add_interface_library(NAME HEADERS files... [DEPS targets...])
# Headers that libraries and plug-ins share without code of their own (an engine's or an extension
# library's entry points).
function(pm_add_interface_library name)
  cmake_parse_arguments(A "" "" "HEADERS;DEPS" ${ARGN})
  add_library(${name} INTERFACE ${A_HEADERS})
  pm_own_include_folder(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${A_DEPS})
endfunction()

# The GoogleTest header (with a few standard headers most tests use) is precompiled once, in
# pm_test_pch, and every test program reuses it: parsing it was a quarter of a test unit's
# compile time. The compile settings below must stay those of pm_add_test, or g++ ignores the
# precompiled header (-Winvalid-pch says so) and parses the headers as before.
option(PM_TEST_PCH "Precompile the GoogleTest header once for all test programs" ${PM_PCH})

function(_pm_test_settings name use_pch)
  target_compile_definitions(${name} PRIVATE
    PM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PM_TEST_BIN_DIR="${PM_BIN_DIR}")
  # Test code needs little optimisation, and -O1 compiles it in about half the time of -O3.
  target_compile_options(${name} PRIVATE -O1)
  if(use_pch AND PM_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Qt makes its users' code -fPIC; every test unit is, so that all can share one header.
    target_compile_options(${name} PRIVATE -fPIC -Winvalid-pch)
    pm_pch_ccache(${name})
  endif()
endfunction()

function(_pm_use_test_pch name)
  if(NOT PM_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET pm_test_pch)
    set(src "${CMAKE_BINARY_DIR}/pm_test_pch.cpp")
    file(CONFIGURE OUTPUT "${src}" CONTENT "// Only carries the test programs' precompiled header.\n")
    add_library(pm_test_pch OBJECT "${src}")
    target_link_libraries(pm_test_pch PRIVATE GTest::gtest pm_warnings)
    _pm_test_settings(pm_test_pch ON)
    target_precompile_headers(pm_test_pch PRIVATE <gtest/gtest.h> <filesystem> <fstream> <thread>)
  endif()
  target_precompile_headers(${name} REUSE_FROM pm_test_pch)
endfunction()

# Test programs on Qt Widgets share a second precompiled header that adds the Qt headers nearly all
# of them parse (about 1.5 s a unit). Its units see Qt's module definitions of Widgets, Gui and Core;
# other Qt modules' definitions (Test, Network, Svg) are not tested by these headers, so programs
# that also link those keep the header valid.
function(_pm_use_test_pch_qt name)
  if(NOT PM_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET pm_test_pch_qt)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    set(src "${CMAKE_BINARY_DIR}/pm_test_pch_qt.cpp")
    file(CONFIGURE OUTPUT "${src}" CONTENT "// Only carries the Qt test programs' precompiled header.\n")
    add_library(pm_test_pch_qt OBJECT "${src}")
    target_link_libraries(pm_test_pch_qt PRIVATE GTest::gtest Qt6::Widgets pm_warnings)
    _pm_test_settings(pm_test_pch_qt ON)
    target_precompile_headers(pm_test_pch_qt PRIVATE <gtest/gtest.h> <filesystem> <fstream> <thread>
      <QApplication> <QWidget> <QImage> <QPainter> <QString> <QStringList> <QTimer> <QEventLoop>
      <QDir> <QFile> <QFileInfo> <QTemporaryDir> <QJsonArray> <QJsonDocument> <QJsonObject>)
  endif()
  target_precompile_headers(${name} REUSE_FROM pm_test_pch_qt)
endfunction()

# Test programs compile in unity batches: PM_TEST_UNITY_BATCH sources of a program are included
# into one generated unit, so the project and library headers they share (Qt, OpenCV, the engine
# interfaces), which the precompiled header does not hold, are parsed and their templates
# instantiated once a batch instead of once a file: the largest saving of a cold build
# (docs/build.md, "Build time"). Sources of one batch share one unit, so a file whose file-local
# helpers (anonymous namespaces, statics, using-declarations) clash with another's gets helpers of
# distinct names, or is listed in cmake/unity-skip.txt and compiled alone. Sources of product
# libraries that a test program compiles itself are always compiled alone.
# PM_TEST_UNITY=OFF compiles file by file, which recompiles less after an edit of one test file.
option(PM_TEST_UNITY "Compile the test programs in unity batches" ON)
set(PM_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unity unit")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/unity-skip.txt" _pm_unity_skip REGEX "^[^#]")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/unity-skip.txt")

function(_pm_test_unity name)
  if(NOT PM_TEST_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${PM_TEST_UNITY_BATCH})
  # g++ warns of a test class derived from a fixture in an anonymous namespace when the class is not
  # in the main file, for fear of a header included by several units; a unity unit's test sources are
  # included once, into that unit alone, so the fear does not hold there.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  get_target_property(srcs ${name} SOURCES)
  foreach(src IN LISTS srcs)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(NOT rel MATCHES "^tests/" OR rel IN_LIST _pm_unity_skip)
      set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# The product's libraries compile in unity batches too (PM_LIBRARY_UNITY, PM_LIBRARY_UNITY_BATCH):
# their units share the project's own headers (the effect model's templates, the GL layer, the
# settings), which no precompiled header holds. The same rules hold as for the tests: file-local
# names of one library's sources must not clash, neither as an error nor by an overload of another
# file winning a call, and a source that cannot share is listed in cmake/unity-skip.txt. The
# partial sanitizer and fuzz builds compile their subsets file by file.
option(PM_LIBRARY_UNITY "Compile the product libraries in unity batches" ON)
set(PM_LIBRARY_UNITY_BATCH 8 CACHE STRING "Library sources per unity unit")

function(_pm_library_unity name)
  if(NOT PM_LIBRARY_UNITY OR NOT PM_LAYERED_INCLUDES)
    return()
  endif()
  get_target_property(dir ${name} SOURCE_DIR)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${PM_LIBRARY_UNITY_BATCH})
  # As for the tests: a source included into one unit alone is not the header g++ fears there.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  get_target_property(srcs ${name} SOURCES)
  foreach(src IN LISTS srcs)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(rel IN_LIST _pm_unity_skip)
      set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  get_property(known GLOBAL PROPERTY PM_UNITY_LIBRARIES)
  if(NOT known)
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _pm_unity_alone_shared)
  endif()
  set_property(GLOBAL APPEND PROPERTY PM_UNITY_LIBRARIES ${name})
endfunction()

# A library source that another target compiles itself too (a test program with a definition of its
# own, a fuzz entry) stays alone: in a batch its object would bring the library's other definitions
# of the same symbols along into that target's link.
function(_pm_unity_alone_shared)
  get_property(libraries GLOBAL PROPERTY PM_UNITY_LIBRARIES)
  _pm_targets_below(all "${PROJECT_SOURCE_DIR}")
  set(shared)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(target IN_LIST libraries OR type MATCHES "^(UTILITY|INTERFACE_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(srcs ${target} SOURCES)
    foreach(src IN LISTS srcs)
      if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
        get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
        list(APPEND shared "${path}")
      endif()
    endforeach()
  endforeach()
  foreach(library IN LISTS libraries)
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(srcs ${library} SOURCES)
    foreach(src IN LISTS srcs)
      get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
      if(path IN_LIST shared)
        set_source_files_properties("${src}" TARGET_DIRECTORY ${library} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# pm_add_test(NAME [FOLDER dir] [SOURCES files...] [DEPS targets...] [DISPLAY] [OWN_DISPLAY]
#             [TIMEOUT seconds] [CLIPBOARD gtest-filter] [ISOLATED] [ISOLATE gtest-filter])
# One GoogleTest program per test folder, registered with CTest. DISPLAY marks tests that need
# an X display (test.sh runs CTest under Xvfb). OWN_DISPLAY gives each of its test processes an X
# server of its own: programs whose tests grab the root window, where another test's window could
# pass over the one checked, or need their window to stay active (a pop-up closes when another
# program takes the focus). CLIPBOARD names the tests that write and read the X clipboard of the
# shared server, so those never run at the same time as each other.
# Every test process runs through tests/support/run-test.sh, which gives it a temporary folder of its
# own (TMPDIR), removed when it ends. CTest runs each suite of a program as one process, each case
# with a temporary folder of its own (cmake/GTestSuites.cmake). ISOLATED gives every case of the
# program a process of its own, ISOLATE the cases its filter names: cases that check what a fresh
# process does (a library not yet loaded, a cache filled once) or leave process-wide state set.
option(PM_TEST_SUITES "CTest runs each GoogleTest suite in one process (OFF: each case)" ON)
include(GTestSuites)
function(pm_add_test name)
  cmake_parse_arguments(A "DISPLAY;OWN_DISPLAY;ISOLATED" "FOLDER;TIMEOUT;CLIPBOARD;ISOLATE" "SOURCES;DEPS" ${ARGN})
  pm_target_sources(srcs "${A_FOLDER}" "${A_SOURCES}" *.cpp)
  add_executable(${name} ${srcs})
  _pm_test_unity(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock pm_warnings)
  # -fopenmp defines _OPENMP, which the shared header was made without.
  if("OpenMP::OpenMP_CXX" IN_LIST A_DEPS)
    _pm_test_settings(${name} OFF)
  elseif("Qt6::Widgets" IN_LIST A_DEPS)
    _pm_test_settings(${name} ON)
    _pm_use_test_pch_qt(${name})
  else()
    _pm_test_settings(${name} ON)
    _pm_use_test_pch(${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  # CTest and the test discovery run the program through this launcher.
  set(launcher "${PROJECT_SOURCE_DIR}/tests/support/run-test.sh")
  if(A_OWN_DISPLAY)
    list(APPEND launcher --own-display)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  # Discovery at test time: a test program that needs a display or GL can only list itself there.
  # One CTest test a suite (cmake/GTestSuites.cmake), or a case with ISOLATED or PM_TEST_SUITES=OFF.
  # TIMEOUT is a case's limit, for programs whose tests wait on child processes.
  # Linked into every test program: a temporary folder for each case of a suite run in one process.
  if(NOT TARGET pm_test_case_folders)
    add_library(pm_test_case_folders OBJECT "${PROJECT_SOURCE_DIR}/tests/support/casefolder/CaseTempFolder.cpp")
    target_link_libraries(pm_test_case_folders PRIVATE GTest::gtest pm_warnings)
    target_include_directories(pm_test_case_folders PRIVATE "${PROJECT_SOURCE_DIR}")
    _pm_test_settings(pm_test_case_folders OFF)
  endif()
  target_link_libraries(${name} PRIVATE pm_test_case_folders)
  set(lock)
  if(A_CLIPBOARD)
    set(lock RESOURCE_LOCK pm_x_clipboard)
  endif()
  if(PM_TEST_SUITES AND NOT A_ISOLATED)
    set(timeout)
    if(A_TIMEOUT)
      set(timeout CASE_TIMEOUT ${A_TIMEOUT})
    endif()
    if(A_ISOLATE)
      if(A_CLIPBOARD)
        message(FATAL_ERROR "pm_add_test(${name}): ISOLATE with CLIPBOARD is not supported; use ISOLATED")
      endif()
      set(case_timeout)
      if(A_TIMEOUT)
        set(case_timeout PROPERTIES TIMEOUT ${A_TIMEOUT})
      endif()
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${A_ISOLATE}"
                           ${case_timeout})
      pm_discover_suites(${name} FILTER "-${A_ISOLATE}" ${timeout})
    elseif(A_CLIPBOARD)
      pm_discover_suites(${name} FILTER "${A_CLIPBOARD}" NAME_SUFFIX ".clipboard" ${timeout} PROPERTIES ${lock})
      pm_discover_suites(${name} FILTER "-${A_CLIPBOARD}" ${timeout})
    else()
      pm_discover_suites(${name} ${timeout})
    endif()
  else()
    set(timeout)
    if(A_TIMEOUT)
      set(timeout TIMEOUT ${A_TIMEOUT})
    endif()
    if(A_CLIPBOARD)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${A_CLIPBOARD}"
                           PROPERTIES ${lock} ${timeout})
      if(timeout)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${A_CLIPBOARD}"
                             PROPERTIES ${timeout})
      else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${A_CLIPBOARD}")
      endif()
    elseif(timeout)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${timeout})
    else()
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# pm_add_test_support(NAME SOURCES files... [DEPS targets...] [DEFINITIONS defs...])
# Support code that several test programs share, compiled once with the test programs' settings and
# their precompiled header, as an object library; a test program names it in its DEPS.
function(pm_add_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} GTest::gtest GTest::gmock PRIVATE pm_warnings)
  target_compile_definitions(${name} PRIVATE ${A_DEFINITIONS})
  _pm_test_settings(${name} ON)
  if("Qt6::Widgets" IN_LIST A_DEPS)
    _pm_use_test_pch_qt(${name})
  else()
    _pm_use_test_pch(${name})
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
  pm_own_include_folder(${name} PRIVATE)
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
