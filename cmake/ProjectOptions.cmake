# Compiler settings shared by every target of the project.

find_program(PM_CCACHE ccache)
if(PM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${PM_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${PM_CCACHE}")
endif()

# Warnings apply to our own code only; third-party headers come in as SYSTEM includes.
add_library(pm_warnings INTERFACE)
target_compile_options(pm_warnings INTERFACE -Wall -Wextra -Wformat=2)
