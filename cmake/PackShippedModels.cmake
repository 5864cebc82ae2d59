# Packs the shipped models into the program's model tree (cmake -P). Inputs: BRPTOOL, MODELS_DIR,
# CATALOGUE_DIR, OUT_DIR (the program's "model" folder); MODEL_NAMES (the build's list of the model
# files, only there to make the command change with it) is not read. Each category folder gets its packages, its
# catalogue (config.json, from CATALOGUE_DIR with every @CRC_<name>@ replaced) and its records
# (updateinfo.json); a package also carries its model's int8 version where models/ has one. A
# package's CRC text is the lower-case MD5 of the package just made, its size lower-case
# hexadecimal; the catalogue takes the same CRC text.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(work "${OUT_DIR}/.pack")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# pack_category(<folder under OUT_DIR> <catalogue file> <key>=<model name>[+<companion>...]...)
# Keys may share a model: it is packed once and every key's record names that package. A key whose
# model is not in MODELS_DIR (a network not trained yet) is left out of the packed catalogue, so the
# program neither offers nor downloads it; packing it is then only a matter of adding the file.
# A companion ("<model name>_<part>", the face restorer's second network) goes into the model's
# package beside it; the program loads it only where it asks for the part.
function(pack_category folder catalogue_file)
  set(dir "${OUT_DIR}/${folder}")
  file(MAKE_DIRECTORY "${dir}")
  file(READ "${CATALOGUE_DIR}/${catalogue_file}" catalogue)
  set(packed "")
  set(names "")
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 name)
    string(REPLACE "+" ";" companions "${name}")
    list(POP_FRONT companions name)
    foreach(companion IN LISTS companions)
      if(NOT companion MATCHES "^${name}_[A-Za-z0-9]+$")
        message(FATAL_ERROR "${companion} is not named as a companion of ${name} (${name}_<part>)")
      endif()
      if(NOT EXISTS "${MODELS_DIR}/${companion}.onnx")
        message(FATAL_ERROR "${companion}.onnx, a companion of ${name}, is not in ${MODELS_DIR}")
      endif()
    endforeach()
    if(NOT EXISTS "${MODELS_DIR}/${name}.onnx")
      message(STATUS "${name}.onnx is not in ${MODELS_DIR}: ${key} is left out of the packed catalogue")
      string(JSON catalogue REMOVE "${catalogue}" models "${key}")
      continue()
    endif()
    if(NOT name IN_LIST names)
      # A model with an int8 version ("<name>_int8.onnx" beside it) packs both: the program loads
      # the entry its measured speed table (SpeedTable) puts first on the running processor.
      set(source "${MODELS_DIR}/${name}.onnx")
      set(entries "")
      foreach(entry IN ITEMS ${name} ${companions})
        list(APPEND entries "${MODELS_DIR}/${entry}.onnx")
        if(EXISTS "${MODELS_DIR}/${entry}_int8.onnx")
          list(APPEND entries "${MODELS_DIR}/${entry}_int8.onnx")
        endif()
      endforeach()
      list(LENGTH entries count)
      if(count GREATER 1)
        set(source "${work}/${name}.both")
        file(MAKE_DIRECTORY "${source}")
        file(COPY ${entries} DESTINATION "${source}")
      endif()
      execute_process(COMMAND "${BRPTOOL}" pack "${source}" "${work}"
                      OUTPUT_VARIABLE made OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "brptool failed for ${name}")
      endif()
      file(RENAME "${made}" "${work}/${name}.brp")
      file(MD5 "${work}/${name}.brp" md5)
      string(TOLOWER "${md5}" md5)
      file(SIZE "${work}/${name}.brp" size)
      math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
      string(REGEX REPLACE "^0x" "" hex "${hex}")
      string(TOLOWER "${hex}" hex)
      set(md5_${name} "${md5}")
      set(hex_${name} "${hex}")
      string(REPLACE "@CRC_${name}@" "${md5}" catalogue "${catalogue}")
      list(APPEND names "${name}")
    endif()
    list(APPEND packed "${key}")
    set("record_${key}" "  \"${key}\": [\"${md5_${name}}\", \"${hex_${name}}\"]")
  endforeach()
  # A style is offered for what it enlarges with: one whose networks above x1 are all missing loses
  # its x1 key too (a shared restorer), so it is not offered at x1 alone under its name.
  string(JSON count LENGTH "${catalogue}" models)
  set(keys "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON key MEMBER "${catalogue}" models ${i})
      list(APPEND keys "${key}")
    endforeach()
  endif()
  foreach(key IN LISTS keys)
    if(NOT key MATCHES "^(.+)_x1$")
      continue()
    endif()
    set(style "${CMAKE_MATCH_1}")
    set(enlarges FALSE)
    foreach(other IN LISTS keys)
      if(other MATCHES "^${style}_x[0-9]+$" AND NOT other STREQUAL key)
        set(enlarges TRUE)
      endif()
    endforeach()
    if(NOT enlarges)
      message(STATUS "${style} has no network above x1 here: ${key} is left out of the packed catalogue")
      string(JSON catalogue REMOVE "${catalogue}" models "${key}")
      list(REMOVE_ITEM packed "${key}")
    endif()
  endforeach()
  set(records "")
  foreach(key IN LISTS packed)
    if(records)
      string(APPEND records ",\n")
    endif()
    string(APPEND records "${record_${key}}")
  endforeach()
  # A package of an earlier packing whose model is gone (or no longer listed) goes too: the
  # program copies and offers the packages it finds in this folder.
  file(GLOB stale "${dir}/*.brp")
  foreach(package IN LISTS stale)
    get_filename_component(name "${package}" NAME_WE)
    if(NOT name IN_LIST names)
      file(REMOVE "${package}")
    endif()
  endforeach()
  foreach(name IN LISTS names)
    file(RENAME "${work}/${name}.brp" "${dir}/${name}.brp")
  endforeach()
  file(WRITE "${dir}/config.json" "${catalogue}")
  if(records)
    file(WRITE "${dir}/updateinfo.json" "{\n${records}\n}\n")
  else()
    file(WRITE "${dir}/updateinfo.json" "{}\n")
  endif()
endfunction()

# The styles' networks (see models/README.md): "photo" the fidelity networks, with the networks for
# degraded sources as its "photo-jpeg" variant; "smooth" the networks for degraded sources, for
# every source; "photo-v2" and "smooth-v2" the light networks of the same two families (32 x 6 at
# x2, 48 x 6 at x4), "photo-v2-jpeg" the variant of "photo-v2"; "moreDetail" the perceptual
# networks once they are trained.
pack_category(super_resolution_v3/onnx super_resolution.json
             photo_x1=sr_x1 photo_x2=sr_x2 photo_x4=sr_x4 photo-jpeg_x2=sr_x2_jpeg photo-jpeg_x4=sr_x4_jpeg
             smooth_x1=sr_x1 smooth_x2=sr_x2_jpeg smooth_x4=sr_x4_jpeg
             photo-v2_x1=sr_x1 photo-v2_x2=sr_x2_light photo-v2_x4=sr_x4_light
             photo-v2-jpeg_x2=sr_x2_jpeg_light photo-v2-jpeg_x4=sr_x4_jpeg_light
             smooth-v2_x1=sr_x1 smooth-v2_x2=sr_x2_jpeg_light smooth-v2_x4=sr_x4_jpeg_light
             moreDetail_x2=sr_x2_detail moreDetail_x4=sr_x4_detail)
pack_category(faceenhance faceenhancer.json GFPGANv1.4=face_restorer+face_restorer_compressed)
pack_category(yolo_v2 yolo.json yolov7-tiny-face=face_detector)
file(REMOVE_RECURSE "${work}")
