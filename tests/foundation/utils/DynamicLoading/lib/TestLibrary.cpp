// A tiny shared library for the loader tests: two exported C functions.

#ifndef PM_TEST_LIBRARY_NAME
#error PM_TEST_LIBRARY_NAME must name the library
#endif

extern "C" __attribute__((visibility("default"))) int pm_test_add(int a, int b) {
    return a + b;
}

extern "C" __attribute__((visibility("default"))) const char* pm_test_name() {
    return PM_TEST_LIBRARY_NAME;
}
