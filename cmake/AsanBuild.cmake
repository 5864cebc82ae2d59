# An AddressSanitizer + UndefinedBehaviorSanitizer build, configured with -DPM_ASAN=ON into its own
# build folder (scripts/asan-tests.sh uses build-asan). Every target of the tree is instrumented; the
# script builds either the libraries that read outside input with their test programs, or all of it.
# UBSan stays recoverable at compile time so that its suppressions of third-party headers work; the
# script makes every report that is not suppressed fatal (halt_on_error).

add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# UBSan's vptr checks make more objects refer to the type information of classes in other static
# libraries, so the libraries' dependency cycle is walked once more by the linker.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}"
               CALL set_property TARGET pm_frames PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
