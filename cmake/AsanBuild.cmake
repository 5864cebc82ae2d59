# An AddressSanitizer + UndefinedBehaviorSanitizer build, configured with -DPM_ASAN=ON into its own
# build folder (scripts/asan-tests.sh uses build-asan). Every target of the tree is instrumented; the
# script builds either the libraries that read outside input with their test programs, or all of it.
# UBSan stays recoverable at compile time so that its suppressions of third-party headers work; the
# script makes every report that is not suppressed fatal (halt_on_error).

add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
# The checks need neither -O2 nor full debug information: -O1 (what ASan's authors advise) and -g1
# (line tables, so every report still names file and line) make the instrumented objects compile in
# less time than RelWithDebInfo's -O2 -g.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()
add_link_options(-fsanitize=address,undefined)
# The compiler drives the linker with --as-needed except when sanitizing; without it every library a
# target lists becomes a start-up dependency, and the libraries the program loads on first use (libheif
# through OpenCV's codecs, among others) would be mapped from the start and their tests meaningless.
add_link_options(LINKER:--as-needed)

