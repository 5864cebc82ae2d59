# `cmake --install` lays the program out as it runs from build/bin, all in one folder,
# <prefix>/lib/pixelmend, where each program finds its plug-ins, engines, models and data beside
# itself (through /proc/self/exe), with links to the two programs in <prefix>/bin, the desktop
# entry, its icon and the AppStream metadata. CPack makes a Debian package of the same tree whose
# dependencies dpkg-shlibdeps reads off the binaries: Debian's packages only, nothing of Qt bundled.

set(PM_INSTALL_APP_DIR "lib/pixelmend")

install(TARGETS Pixelmend pixelmend-cli IntelProbe NvidiaProbe DriverProbe
        RUNTIME DESTINATION "${PM_INSTALL_APP_DIR}" COMPONENT program)
install(TARGETS DirectMlEngine IntelEngine OcioTables PackageAes ExifExiv2 extension extension-cpu
        LIBRARY DESTINATION "${PM_INSTALL_APP_DIR}" COMPONENT program)
# ONNX Runtime comes from its npm package, not from Debian: it travels with the engines that load it.
install(FILES "${PM_BIN_DIR}/libonnxruntime.so" "${PM_BIN_DIR}/libonnxruntime.so.1"
        DESTINATION "${PM_INSTALL_APP_DIR}" COMPONENT program)
install(DIRECTORY "${PM_BIN_DIR}/model" "${PM_BIN_DIR}/CursorShape" "${PM_BIN_DIR}/opencolor"
                  "${PM_BIN_DIR}/preset"
        DESTINATION "${PM_INSTALL_APP_DIR}" COMPONENT program)
install(DIRECTORY "${PM_BIN_DIR}/translations" DESTINATION "${PM_INSTALL_APP_DIR}" COMPONENT program
        OPTIONAL)

# Relative links, so a DESTDIR or a moved prefix keeps them right.
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"../${PM_INSTALL_APP_DIR}/Pixelmend\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/pixelmend\" SYMBOLIC)
  file(CREATE_LINK \"../${PM_INSTALL_APP_DIR}/pixelmend-cli\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/pixelmend-cli\" SYMBOLIC)
" COMPONENT program)

set(pm_packaging "${PROJECT_SOURCE_DIR}/packaging/linux")
install(FILES "${pm_packaging}/io.pixelmend.Pixelmend.desktop" DESTINATION share/applications COMPONENT program)
install(FILES "${pm_packaging}/io.pixelmend.Pixelmend.metainfo.xml" DESTINATION share/metainfo COMPONENT program)
install(FILES "${pm_packaging}/io.pixelmend.Pixelmend.svg" DESTINATION share/icons/hicolor/scalable/apps
        COMPONENT program)

set(CPACK_PACKAGE_NAME "pixelmend")
set(CPACK_PACKAGE_VENDOR "The Pixelmend developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Enlarge and restore photos with neural networks")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Pixelmend developers <support@pixelmend.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own shared objects (engines, modules, ONNX Runtime) are resolved inside the
# package, not looked up among Debian's: the staging folder is known only when CPack runs.
set(PM_INSTALL_APP_DIR_FOR_CPACK "${PM_INSTALL_APP_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake")
# Loaded at run time rather than linked (the package names of Debian 12): FFmpeg and libheif (on
# first use), OpenCV's codecs, calibration and photo modules, the Mesa drivers behind EGL, the
# Vulkan loader's drivers, Qt's platform plug-ins and the fonts the text layout falls back to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libavformat59, libavcodec59, libavutil57, libswscale6, libavfilter8, libheif1, libopencv-imgcodecs406, libopencv-calib3d406, libopencv-photo406, libegl1, libgl1-mesa-dri, qt6-qpa-plugins, libqt6svg6, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
