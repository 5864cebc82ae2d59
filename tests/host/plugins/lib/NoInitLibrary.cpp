// A tiny shared library without the plug-in entry point.

extern "C" __attribute__((visibility("default"))) int pm_not_a_plugin() {
    return 7;
}
