# The product libraries' precompiled headers (PM_PCH, ProjectTargets.cmake).
#
# Parsing the standard and Qt headers was about 40 % of a library unit's compile time. Each library
# reuses one of two shared headers, chosen by the Qt modules its compiles see (what it links and,
# through that, what those link publicly): pm_lib_pch_widgets (standard, Qt Core, Gui and Widgets
# headers) when Qt Widgets is among them, pm_lib_pch_core (standard and Qt Core headers) when only
# Qt Core or Gui is, none without Qt. A shared header is valid for a unit only with the same
# code-generation flags and the same definitions of every macro its headers look at: the two carriers
# are compiled with the libraries' settings (-fPIC, the build type's flags, the warnings), and the
# Qt module definitions that differ between libraries (QT_NETWORK_LIB, QT_SVG_LIB, ...) appear in
# none of these headers. A unit whose flags differ (-fvisibility=hidden in the plug-ins, -fopenmp)
# would get a -Winvalid-pch warning and parse the headers as before, so those targets are left out.
# OpenCV's core header is not in them: on a sample of the units that can see it, it saved nothing.
# The partial sanitizer and fuzz builds (no layered include folders) use no shared header.

set(_pm_pch_std <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
    <cstring> <functional> <map> <memory> <mutex> <set> <string> <thread> <utility> <vector>)
set(_pm_pch_core ${_pm_pch_std} <QObject> <QString> <QStringList> <QByteArray> <QList> <QPointer>
    <QTimer> <QDir> <QFile> <QFileInfo> <QUrl> <QCoreApplication>)
set(_pm_pch_widgets ${_pm_pch_core} <QColor> <QImage> <QPixmap> <QPainter> <QPainterPath> <QEvent>
    <QMouseEvent> <QKeyEvent> <QWidget> <QStyleOption>)

# pm_library_pch(TARGET): TARGET gets its shared header once every target is known.
function(pm_library_pch target)
  if(NOT PM_PCH OR NOT PM_LAYERED_INCLUDES OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
    return()
  endif()
  get_property(known GLOBAL PROPERTY PM_PCH_LIBRARIES)
  if(NOT known)
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _pm_give_library_pchs)
  endif()
  set_property(GLOBAL APPEND PROPERTY PM_PCH_LIBRARIES ${target})
endfunction()

# The targets whose usage requirements reach TARGET's compiles, in OUT: what it links and, through
# those, what they link publicly ($<LINK_ONLY:...> entries bring no compile setting).
function(_pm_compile_closure out target)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<")
      continue()
    endif()
    if(NOT TARGET "${item}")
      # A package's target found in another folder only (Qt, OpenMP): its name is what counts.
      if(NOT item IN_LIST seen)
        list(APPEND seen ${item})
      endif()
      continue()
    endif()
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      set(item ${real})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The carrier of the shared header KIND (core or widgets): an object library of one empty unit.
function(_pm_library_pch_carrier kind)
  set(carrier pm_lib_pch_${kind})
  if(TARGET ${carrier})
    return()
  endif()
  set(src "${CMAKE_BINARY_DIR}/${carrier}.cpp")
  file(CONFIGURE OUTPUT "${src}" CONTENT "// Only carries the libraries' precompiled header.\n")
  add_library(${carrier} OBJECT "${src}")
  if(kind STREQUAL "widgets")
    target_link_libraries(${carrier} PRIVATE Qt6::Widgets pm_warnings)
  else()
    target_link_libraries(${carrier} PRIVATE Qt6::Core pm_warnings)
  endif()
  target_compile_options(${carrier} PRIVATE -Winvalid-pch)
  pm_pch_ccache(${carrier})
  target_precompile_headers(${carrier} PRIVATE ${_pm_pch_${kind}})
endfunction()

function(_pm_give_library_pchs)
  get_property(targets GLOBAL PROPERTY PM_PCH_LIBRARIES)
  # The libraries found Qt in their own folders; the carriers, made here, need it in this one.
  find_package(Qt6 REQUIRED COMPONENTS Core Widgets)
  foreach(target IN LISTS targets)
    _pm_compile_closure(closure ${target})
    set(kind)
    foreach(item IN LISTS closure)
      if(item STREQUAL "OpenMP::OpenMP_CXX")
        set(kind none)
        break()
      elseif(item MATCHES "^Qt6::(Widgets|OpenGLWidgets|SvgWidgets)$")
        set(kind widgets)
      elseif(item MATCHES "^Qt6::" AND NOT kind)
        set(kind core)
      endif()
    endforeach()
    if(NOT kind OR kind STREQUAL "none")
      continue()
    endif()
    _pm_library_pch_carrier(${kind})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    pm_pch_ccache(${target})
    target_precompile_headers(${target} REUSE_FROM pm_lib_pch_${kind})
  endforeach()
endfunction()
