# Compiler settings shared by every target of the project.

find_program(PM_CCACHE ccache)
if(PM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${PM_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${PM_CCACHE}")
endif()

# Warnings apply to our own code only; third-party headers come in as SYSTEM includes.
add_library(pm_warnings INTERFACE)
target_compile_options(pm_warnings INTERFACE -Wall -Wextra -Wformat=2)

# The linker: test programs link Qt, OpenCV, FFmpeg and a dozen static libraries each, and GNU ld
# spends a large share of a cold build on them. "auto" takes mold, else lld, when the compiler
# accepts it, and otherwise keeps the compiler's default.
set(PM_LINKER "auto" CACHE STRING "Linker for -fuse-ld: auto (mold, then lld, else the default), mold, lld, gold, bfd or default")
set_property(CACHE PM_LINKER PROPERTY STRINGS auto mold lld gold bfd default)
if(PM_LINKER STREQUAL "auto")
  set(_pm_linkers mold lld)
elseif(PM_LINKER STREQUAL "default")
  set(_pm_linkers)
else()
  set(_pm_linkers "${PM_LINKER}")
endif()
include(CheckLinkerFlag)
set(PM_LINKER_USED "default")
foreach(_pm_ld IN LISTS _pm_linkers)
  check_linker_flag(CXX "-fuse-ld=${_pm_ld}" PM_HAVE_LINKER_${_pm_ld})
  if(PM_HAVE_LINKER_${_pm_ld})
    add_link_options("-fuse-ld=${_pm_ld}")
    set(PM_LINKER_USED "${_pm_ld}")
    break()
  endif()
endforeach()
if(NOT PM_LINKER STREQUAL "auto" AND NOT PM_LINKER STREQUAL "default" AND PM_LINKER_USED STREQUAL "default")
  message(FATAL_ERROR "PM_LINKER=${PM_LINKER}: the compiler does not accept -fuse-ld=${PM_LINKER}")
endif()
message(STATUS "Linker: ${PM_LINKER_USED}")
