# ONNX Runtime from third_party/onnxruntime (laid out by scripts/fetch-onnxruntime.sh).
# The library is copied beside the program's binaries, where the engine plug-ins find it
# through their $ORIGIN run path.

set(ONNXRUNTIME_ROOT "${PROJECT_SOURCE_DIR}/third_party/onnxruntime" CACHE PATH "ONNX Runtime folder")
if(NOT EXISTS "${ONNXRUNTIME_ROOT}/lib/libonnxruntime.so")
  message(FATAL_ERROR "ONNX Runtime not found in ${ONNXRUNTIME_ROOT}: run scripts/install-deps.sh")
endif()

add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
  IMPORTED_LOCATION "${PM_BIN_DIR}/libonnxruntime.so"
  IMPORTED_NO_SONAME ON
  INTERFACE_INCLUDE_DIRECTORIES "${ONNXRUNTIME_ROOT}/include")
file(MAKE_DIRECTORY "${PM_BIN_DIR}")
configure_file("${ONNXRUNTIME_ROOT}/lib/libonnxruntime.so" "${PM_BIN_DIR}/libonnxruntime.so" COPYONLY)
# The library's soname is libonnxruntime.so.1, which is what users of it ask the loader for.
file(CREATE_LINK libonnxruntime.so "${PM_BIN_DIR}/libonnxruntime.so.1" SYMBOLIC)
