# The libraries' own include folders and the list of their files (see PM_LAYERED_INCLUDES in
# ProjectTargets.cmake). The layer order itself lives in cmake/layers.txt and is checked by
# scripts/check-layers.py over a configured tree.
#
# A static library's headers are private unless cmake/public-headers.txt lists them: dependents see
# build/include/<library>, which holds the public headers and, in place of each private one, a stub
# whose #error names the list; the library itself and the test and benchmark programs that link it
# directly see build/include-private/<library> first, which holds all of its headers. An interface
# library's headers are all public, and so are those of the tests' support libraries; a plug-in's
# folder is its own alone.

set(PM_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")
set(PM_PRIVATE_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include-private")
# The headers of the static libraries that other libraries and the programs may include (also read
# by scripts/check-layers.py).
set(PM_PUBLIC_HEADERS_FILE "${PROJECT_SOURCE_DIR}/cmake/public-headers.txt")

# pm_own_include_folder(TARGET PUBLIC|PRIVATE|INTERFACE)
# Gives TARGET its include folder: build/include/TARGET, where its own headers appear at their
# repository paths (symbolic links made at the end of the configure step); a PUBLIC one also gets
# build/include-private/TARGET ahead of it. Without PM_LAYERED_INCLUDES the repository root is
# used instead.
function(pm_own_include_folder target scope)
  if(PM_LAYERED_INCLUDES)
    target_include_directories(${target} ${scope} "${PM_INCLUDE_ROOT}/${target}")
    # Libraries of test support code share all their headers with the tests.
    get_target_property(dir ${target} SOURCE_DIR)
    if(scope STREQUAL "PUBLIC" AND NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      target_include_directories(${target} BEFORE PRIVATE "${PM_PRIVATE_INCLUDE_ROOT}/${target}")
      set_property(GLOBAL APPEND PROPERTY PM_SPLIT_INCLUDE_TARGETS ${target})
    endif()
  else()
    target_include_directories(${target} ${scope} "${PROJECT_SOURCE_DIR}")
  endif()
  get_property(known GLOBAL PROPERTY PM_OWN_INCLUDE_TARGETS)
  if(NOT known)
    # Once, at the end of the top folder, when every target has all its sources.
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _pm_make_include_folders)
  endif()
  set_property(GLOBAL APPEND PROPERTY PM_OWN_INCLUDE_TARGETS ${target})
endfunction()

# The repository-relative paths of TARGET's own headers, in OUT.
function(_pm_own_headers out target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  get_target_property(headers ${target} INTERFACE_SOURCES)
  set(found)
  foreach(source IN LISTS sources headers)
    if(NOT source MATCHES "\\.(h|hpp|inl)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
    if(NOT inside)
      continue()  # a generated header, given by a folder of its own
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    list(APPEND found "${relative}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Makes FOLDER hold a link to each of the repository paths in LINKED and a stub for each of STUBS,
# and nothing else: headers that left the library (moved, deleted) leave its folder too.
function(_pm_fill_folder folder target linked stubs)
  foreach(relative IN LISTS linked)
    set(path "${folder}/${relative}")
    if(NOT IS_SYMLINK "${path}")
      file(REMOVE "${path}")  # a stub of a header that became public
      cmake_path(GET path PARENT_PATH parent)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${relative}" "${path}" SYMBOLIC)
    endif()
  endforeach()
  foreach(relative IN LISTS stubs)
    set(path "${folder}/${relative}")
    if(IS_SYMLINK "${path}")
      file(REMOVE "${path}")  # a header that became private
    endif()
    if(relative MATCHES "(^|/)private/")
      set(how "a private/ folder is never public: reach it through a public header of ${target}")
    else()
      cmake_path(RELATIVE_PATH PM_PUBLIC_HEADERS_FILE BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE list)
      set(how "to include it from another library or a program, add it to ${list}")
    endif()
    # Written only when it changes, so a reconfigure rebuilds nothing.
    file(CONFIGURE OUTPUT "${path}" CONTENT "#error \"${relative} is private to ${target}: ${how}\"\n")
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  foreach(relative IN LISTS present)
    if(NOT relative IN_LIST linked AND NOT relative IN_LIST stubs)
      file(REMOVE "${folder}/${relative}")
    endif()
  endforeach()
endfunction()

# The public list: repository paths, one a line, "#" starts a comment.
function(_pm_read_public_headers out)
  set(listed)
  if(EXISTS "${PM_PUBLIC_HEADERS_FILE}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PM_PUBLIC_HEADERS_FILE}")
    file(STRINGS "${PM_PUBLIC_HEADERS_FILE}" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line)
        list(APPEND listed "${line}")
      endif()
    endforeach()
  endif()
  set(${out} ${listed} PARENT_SCOPE)
endfunction()

# Every target defined in FOLDER and the folders below it, in OUT.
function(_pm_targets_below out folder)
  get_property(found DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _pm_targets_below(more "${subfolder}")
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test and benchmark programs (and their support libraries) among TARGETS see the private
# headers of the libraries they link directly: what they test or measure.
function(_pm_give_private_folders split targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(type MATCHES "^(UTILITY|INTERFACE_LIBRARY)$" OR NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(folders)
    foreach(link IN LISTS links)
      if(link IN_LIST split)
        list(APPEND folders "${PM_PRIVATE_INCLUDE_ROOT}/${link}")
      endif()
    endforeach()
    if(folders)
      target_include_directories(${target} BEFORE PRIVATE ${folders})
    endif()
  endforeach()
endfunction()

# Makes every include folder and writes build/layers/manifest.txt ("library file" per line) for the
# product's libraries: those defined outside tests/ and bench/; build/layers/programs.txt the same
# for the product's programs and plug-ins; build/layers/folders.txt ("library folder" per line) the
# folder of each library, where its CMakeLists.txt is.
function(_pm_make_include_folders)
  get_property(targets GLOBAL PROPERTY PM_OWN_INCLUDE_TARGETS)
  get_property(split GLOBAL PROPERTY PM_SPLIT_INCLUDE_TARGETS)
  _pm_targets_below(all "${PROJECT_SOURCE_DIR}")
  if(PM_LAYERED_INCLUDES)
    _pm_read_public_headers(public)
    foreach(target IN LISTS targets)
      _pm_own_headers(headers ${target})
      if(target IN_LIST split)
        set(shown)
        set(hidden)
        foreach(header IN LISTS headers)
          if(header IN_LIST public AND NOT header MATCHES "(^|/)private/")
            list(APPEND shown "${header}")
          else()
            list(APPEND hidden "${header}")
          endif()
        endforeach()
        _pm_fill_folder("${PM_INCLUDE_ROOT}/${target}" ${target} "${shown}" "${hidden}")
        _pm_fill_folder("${PM_PRIVATE_INCLUDE_ROOT}/${target}" ${target} "${headers}" "")
      else()
        _pm_fill_folder("${PM_INCLUDE_ROOT}/${target}" ${target} "${headers}" "")
      endif()
    endforeach()
    _pm_give_private_folders("${split}" "${all}")
    # Libraries that left the build leave no private folder behind.
    file(GLOB folders LIST_DIRECTORIES true RELATIVE "${PM_PRIVATE_INCLUDE_ROOT}" "${PM_PRIVATE_INCLUDE_ROOT}/*")
    foreach(folder IN LISTS folders)
      if(NOT folder IN_LIST split)
        file(REMOVE_RECURSE "${PM_PRIVATE_INCLUDE_ROOT}/${folder}")
      endif()
    endforeach()
  endif()

  set(manifest "")
  set(programs "")
  set(library_folders "")
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    if(type MATCHES "^(STATIC|INTERFACE)_LIBRARY$" AND target IN_LIST targets)
      set(kind manifest)
      # A library's folder is that of the CMakeLists.txt that makes it.
      cmake_path(RELATIVE_PATH dir BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE folder)
      string(APPEND library_folders "${target} ${folder}\n")
    elseif(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set(kind programs)
    else()
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(headers ${target} INTERFACE_SOURCES)
    foreach(source IN LISTS sources headers)
      if(source MATCHES "-NOTFOUND$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
      if(inside)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
        string(APPEND ${kind} "${target} ${source}\n")
      endif()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/layers/manifest.txt" CONTENT "${manifest}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/layers/programs.txt" CONTENT "${programs}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/layers/folders.txt" CONTENT "${library_folders}")
endfunction()
