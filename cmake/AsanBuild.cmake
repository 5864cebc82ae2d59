# An AddressSanitizer + UndefinedBehaviorSanitizer build, configured with -DPM_ASAN=ON into its own
# build folder (scripts/asan-tests.sh uses build-asan). Every target of the tree is instrumented; the
# script builds either the libraries that read outside input with their test programs, or all of it.
# UBSan stays recoverable at compile time so that its suppressions of third-party headers work; the
# script makes every report that is not suppressed fatal (halt_on_error).

add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# The compiler drives the linker with --as-needed except when sanitizing; without it every library a
# target lists becomes a start-up dependency, and the libraries the program loads on first use (libheif
# through OpenCV's codecs, among others) would be mapped from the start and their tests meaningless.
add_link_options(LINKER:--as-needed)

