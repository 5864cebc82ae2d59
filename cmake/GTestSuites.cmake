# One CTest test for each GoogleTest suite of a test program, found when CTest starts (as
# gtest_discover_tests' PRE_TEST mode): a program that needs a display or GL can only list itself
# there. A suite's cases run in one process, one after the other, so a program starts once a suite
# instead of once a case: with about 3,100 cases, each GUI process starting Qt, EGL and Mesa, the
# starts were a large part of CTest's processor time (docs/performance.md, "Build budget"). Each case still
# passes or fails by its own name in the output ("[  FAILED  ] Suite.Case", listed again at the
# end), and the launcher (tests/support/run-test.sh --suite) gives every case a temporary folder of
# its own, as a process of its own had.
#
# pm_discover_suites(TARGET [FILTER gtest-filter] [NAME_SUFFIX text] [CASE_TIMEOUT seconds]
#                    [PROPERTIES ...])
# FILTER limits the cases (each suite's test names exactly the listed cases, so negative filters
# work too); NAME_SUFFIX tells the tests of a second call for the same program apart. A suite's time
# limit is its number of cases times one case's: CASE_TIMEOUT, else PM_TEST_CASE_TIMEOUT from the
# environment CTest starts in, else 900 s (test.sh's --timeout, which a suite's own limit overrides).
# A suite whose every case skipped is reported skipped (exit 77 from the launcher); one that ran
# some is reported passed and names its skipped cases in its output.
#
# The include file CTest reads lists the program's cases with cmake/GTestSuitesAddTests.cmake and
# writes the tests file when the program is newer than it.

set(_PM_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAddTests.cmake")

function(pm_discover_suites target)
  cmake_parse_arguments(A "" "FILTER;CASE_TIMEOUT;NAME_SUFFIX" "PROPERTIES" ${ARGN})
  get_property(counter TARGET ${target} PROPERTY PM_SUITES_COUNTER)
  if(NOT counter)
    set(counter 1)
  else()
    math(EXPR counter "${counter} + 1")
  endif()
  set_property(TARGET ${target} PROPERTY PM_SUITES_COUNTER ${counter})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites${counter}")
  get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  # The launcher and its options, each a bracket argument of its own in the tests file.
  set(executor_quoted "")
  foreach(part IN LISTS executor)
    string(APPEND executor_quoted " [==[${part}]==]")
  endforeach()
  set(filter_arg "")
  if(A_FILTER)
    set(filter_arg "--gtest_filter=${A_FILTER}")
  endif()
  # The properties as CMake code: each value a bracket argument, so lists and spaces survive.
  set(properties "")
  foreach(part IN LISTS A_PROPERTIES)
    string(APPEND properties " [==[${part}]==]")
  endforeach()
  set(tests_file "${base}_tests.cmake")
  string(CONCAT content
    "set(_pm_case_timeout 900)\n"
    "if(\"\$ENV{PM_TEST_CASE_TIMEOUT}\" MATCHES \"^[0-9]+\$\")\n"
    "  set(_pm_case_timeout \"\$ENV{PM_TEST_CASE_TIMEOUT}\")\n"
    "endif()\n"
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${tests_file}]==] OR\n"
    "     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${_PM_SUITES_SCRIPT}]==])\n"
    "    pm_write_suite_tests(\n"
    "      [==[${executor}]==]\n"
    "      [===[${executor_quoted}]===]\n"
    "      [==[$<TARGET_FILE:${target}>]==]\n"
    "      [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      [==[${filter_arg}]==]\n"
    "      [==[${A_CASE_TIMEOUT}]==]\n"
    "      [===[${properties}]===]\n"
    "      [==[${A_NAME_SUFFIX}]==]\n"
    "      [==[${tests_file}]==]\n"
    "      listed)\n"
    "    if(NOT listed)\n"
    "      add_test([==[${target}_NOT_LISTED]==] [==[${target}_NOT_LISTED]==])\n"
    "      return()\n"
    "    endif()\n"
    "  endif()\n"
    "  include([==[${tests_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
