# pm_soname_path(OUT LIBRARY)
# The file of the shared LIBRARY (as find_library gives it) by the name its soname gives, in its
# folder: what the linker would record and the loader open, for the libraries loaded on first use
# by absolute path. Empty when no soname can be read. Read once per configure run and file, since
# find modules run again in every folder that asks for them.
include_guard(GLOBAL)

function(pm_soname_path out library)
  get_property(known GLOBAL PROPERTY "PM_SONAME_PATH:${library}" SET)
  if(NOT known)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${library}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    set(path "")
    if(result EQUAL 0 AND dump MATCHES "SONAME +([^ \n]+)")
      get_filename_component(dir "${library}" DIRECTORY)
      set(path "${dir}/${CMAKE_MATCH_1}")
    endif()
    set_property(GLOBAL PROPERTY "PM_SONAME_PATH:${library}" "${path}")
  endif()
  get_property(path GLOBAL PROPERTY "PM_SONAME_PATH:${library}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
