# Lists a test program's cases and writes one CTest test for each suite into a tests file
# (cmake/GTestSuites.cmake says why). Read by CTest through the include file pm_discover_suites
# makes; OUT is set to whether the program listed its cases.
function(pm_write_suite_tests PM_EXECUTOR PM_EXECUTOR_QUOTED PM_EXECUTABLE PM_WORKING_DIR PM_FILTER_ARG
         PM_CASE_TIMEOUT PM_PROPERTIES PM_NAME_SUFFIX PM_CTEST_FILE out)
  execute_process(
    COMMAND ${PM_EXECUTOR} "${PM_EXECUTABLE}" --gtest_list_tests ${PM_FILTER_ARG}
    WORKING_DIRECTORY "${PM_WORKING_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "Listing the tests of ${PM_EXECUTABLE} failed (${result}):\n${output}")
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  # Square brackets and semicolons would break CMake's list handling; no listed name has them
  # (checked below), parameter values after '#' are cut first.
  string(REGEX REPLACE "[ ]+#[^\n]*" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z_]" AND line MATCHES "\\.$")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set(cases_${suite})
    elseif(line MATCHES "^  [^ ]" AND suite)
      string(STRIP "${line}" case)
      if(case MATCHES "[][;]" OR suite MATCHES "[][;]")
        message(WARNING "${PM_EXECUTABLE}: a test name with a bracket or semicolon: ${suite}.${case}")
        set(${out} FALSE PARENT_SCOPE)
        return()
      endif()
      list(APPEND cases_${suite} "${suite}.${case}")
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    if(count EQUAL 0)
      continue()
    endif()
    list(JOIN cases_${suite} ":" filter)
    set(name "${suite}${PM_NAME_SUFFIX}")
    # A case's limit: the program's own, or the run's (PM_TEST_CASE_TIMEOUT when CTest starts,
    # default 900 s as test.sh's --timeout), which a suite's TIMEOUT would otherwise override.
    if(PM_CASE_TIMEOUT)
      math(EXPR limit "${count} * ${PM_CASE_TIMEOUT}")
    else()
      set(limit "${count}*\${_pm_case_timeout}")
      string(APPEND script "math(EXPR _pm_limit \"${limit}\")\n")
      set(limit "\${_pm_limit}")
    endif()
    # Disabled cases stay out, as GoogleTest leaves them; a suite of disabled cases alone is
    # registered disabled.
    set(enabled)
    foreach(case IN LISTS cases_${suite})
      if(NOT case MATCHES "(^|\\.)DISABLED_")
        set(enabled TRUE)
      endif()
    endforeach()
    string(APPEND script
      "add_test([==[${name}]==] ${PM_EXECUTOR_QUOTED} --suite [==[${PM_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${PM_WORKING_DIR}]==]"
      " SKIP_RETURN_CODE 77 TIMEOUT ${limit} ${PM_PROPERTIES})\n")
    if(NOT enabled)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${PM_CTEST_FILE}" "${script}")
  set(${out} TRUE PARENT_SCOPE)
endfunction()
