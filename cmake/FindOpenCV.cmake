# Debian's per-module OpenCV packages ship no CMake config: this finds the modules the project
# uses and gives them the usual imported target names (opencv_core, opencv_imgproc, ...).

set(_pm_opencv_modules core imgproc imgcodecs photo calib3d video dnn features2d flann)
find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(OpenCV_LIBS)
foreach(_m IN LISTS _pm_opencv_modules)
  find_library(OpenCV_${_m}_LIBRARY NAMES opencv_${_m})
  if(OpenCV_${_m}_LIBRARY AND NOT TARGET opencv_${_m})
    add_library(opencv_${_m} SHARED IMPORTED GLOBAL)
    set_target_properties(opencv_${_m} PROPERTIES
      IMPORTED_LOCATION "${OpenCV_${_m}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}")
  endif()
  if(TARGET opencv_${_m})
    list(APPEND OpenCV_LIBS opencv_${_m})
  endif()
endforeach()
set(OpenCV_INCLUDE_DIRS "${OpenCV_INCLUDE_DIR}")

# The codec module's file by the name its soname gives (what the linker would record), for
# OpenCVCodecs, which loads the module on first use by this absolute path; the same for the calib3d
# and photo modules, which the face restoration loads on first use (FaceOpenCVModules).
include("${CMAKE_CURRENT_LIST_DIR}/LibrarySoname.cmake")
if(OpenCV_imgcodecs_LIBRARY AND NOT OpenCV_IMGCODECS_RUNTIME)
  pm_soname_path(OpenCV_IMGCODECS_RUNTIME "${OpenCV_imgcodecs_LIBRARY}")
endif()
if(OpenCV_calib3d_LIBRARY AND NOT OpenCV_CALIB3D_RUNTIME)
  pm_soname_path(OpenCV_CALIB3D_RUNTIME "${OpenCV_calib3d_LIBRARY}")
endif()
if(OpenCV_photo_LIBRARY AND NOT OpenCV_PHOTO_RUNTIME)
  pm_soname_path(OpenCV_PHOTO_RUNTIME "${OpenCV_photo_LIBRARY}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_core_LIBRARY)
