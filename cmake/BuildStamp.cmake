# pm_build_stamp(OUT source_dir)
# The build stamp "yyyy.MM.dd.hhmm" (UTC): SOURCE_DATE_EPOCH when set, else the date of the last
# commit of source_dir; empty when neither is known. The same commit always gives the same stamp.
function(pm_build_stamp out source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                      WORKING_DIRECTORY "${source_dir}" OUTPUT_VARIABLE epoch
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  set(stamp "")
  if(epoch MATCHES "^[0-9]+$")
    # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set, so lend it the epoch.
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP stamp "%Y.%m.%d.%H%M" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  endif()
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DSOURCE_DIR=... -P BuildStamp.cmake): prints the stamp.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pm_build_stamp(stamp "${SOURCE_DIR}")
  message("${stamp}")
endif()
