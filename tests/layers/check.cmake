# Every file of src/ is built by a graph or refused: a copy of src/ with one
# file added, configured through src/sources.cmake as the desktop, browser
# and fuzz builds include it, must either refuse it by name or place it in
# the list of its layer.
#   cmake -DSRC=<src/> -DWORK=<scratch dir> -P check.cmake
cmake_minimum_required(VERSION 3.18)
if(NOT SRC OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DSRC=<src/> -DWORK=<dir> -P check.cmake")
endif()

# file added             expected: REFUSED, or the list that must hold it
set(rows
  "-                                     -"
  "kit/extra.cpp                         REFUSED"
  "layer.cpp                             REFUSED"
  "platform/web/helper.cpp               REFUSED"
  "platform/posix/helper.cpp             REFUSED"
  "demo/quillox_extra.cpp                VL_DEMO_SOURCES"
  "platform/vl_extra.cpp                 VL_PLATFORM_COMMON_SOURCES"
  "platform/posix/vl_extra.cpp           VL_PLATFORM_POSIX_SOURCES"
  "platform/x11/vl_extra.cpp             VL_PLATFORM_X11_SOURCES"
  "platform/wayland/vl_extra.cpp         VL_PLATFORM_WAYLAND_SOURCES"
  "platform/web/vl_extra.cpp             VL_PLATFORM_WEB_SOURCES")

set(lists VL_KIT_SOURCES VL_DEMO_SOURCES VL_PLATFORM_COMMON_SOURCES VL_PLATFORM_POSIX_SOURCES
  VL_PLATFORM_X11_SOURCES VL_PLATFORM_WAYLAND_SOURCES VL_PLATFORM_WEB_SOURCES)
set(failed 0)
set(i 0)
foreach(row IN LISTS rows)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 added)
  list(GET row 1 expect)
  math(EXPR i "${i} + 1")
  set(dir ${WORK}/row${i})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/proj)
  file(COPY ${SRC}/ DESTINATION ${dir}/src)
  if(NOT added STREQUAL "-")
    get_filename_component(parent ${dir}/src/${added} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(WRITE ${dir}/src/${added} "")
  endif()
  # Prints each list, one line each, once the check has passed.
  set(print "")
  foreach(l IN LISTS lists)
    string(APPEND print "message(STATUS \"LIST ${l}=\${${l}}\")\n")
  endforeach()
  file(WRITE ${dir}/proj/CMakeLists.txt "cmake_minimum_required(VERSION 3.18)\nproject(layers NONE)\n"
    "set(VL_SRC ${dir}/src)\ninclude(\${VL_SRC}/sources.cmake)\nvl_check_layers()\n${print}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir}/proj -B ${dir}/build
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " err_line "${err}")
  if(expect STREQUAL "REFUSED")
    # Refused, naming the file.
    if(rc EQUAL 0 OR NOT err_line MATCHES "no layer for .*${added}")
      message(SEND_ERROR "${added}: not refused by name (exit ${rc}): ${err}")
      set(failed 1)
    endif()
  elseif(NOT rc EQUAL 0)
    message(SEND_ERROR "${added}: refused (exit ${rc}): ${err}")
    set(failed 1)
  else()
    # Placed in its list and no other; every real file in exactly one list.
    set(seen "")
    foreach(l IN LISTS lists)
      string(REGEX MATCH "LIST ${l}=[^\n]*" line "${out}")
      string(REPLACE "LIST ${l}=" "" files "${line}")
      if(l STREQUAL expect AND NOT "${dir}/src/${added}" IN_LIST files)
        message(SEND_ERROR "${added}: not in ${expect}: ${files}")
        set(failed 1)
      endif()
      foreach(f IN LISTS files)
        if(f IN_LIST seen)
          message(SEND_ERROR "${f}: in two lists (${l} and another)")
          set(failed 1)
        endif()
        list(APPEND seen ${f})
      endforeach()
    endforeach()
    list(LENGTH seen n)
    if(n LESS 10)
      message(SEND_ERROR "row ${i}: only ${n} files placed: ${out}")
      set(failed 1)
    endif()
  endif()
  file(REMOVE_RECURSE ${dir})
endforeach()
if(failed)
  message(FATAL_ERROR "the layer check let a file through or refused a placed one")
endif()
message(STATUS "${i} rows: every file placed in one list or refused by name")
