# Checks that each folder of the program includes only from itself and the layers below it.
#
# cmake -DROOT=<source folder> -DLAYERS="core:;pascal:core;..." [-DSTAMP=<file>] -P CheckLayers.cmake
#   LAYERS  one entry a folder, "FOLDER:BELOW,BELOW,..." (the folders it may include from)
#   STAMP   written when every include is allowed, so the build runs the check only after a change
# Fails, naming each file and include, when a file includes a header of a folder it may not.
cmake_minimum_required(VERSION 3.22)

if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -DLAYERS=\"core:;pascal:core;...\" -P CheckLayers.cmake")
endif()

set(folders)
foreach(entry IN LISTS LAYERS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(below "")
  if(n GREATER 1)
    list(GET parts 1 below)
    string(REPLACE "," ";" below "${below}")
  endif()
  set(allowed_${folder} ${folder} ${below})
  list(APPEND folders ${folder})
endforeach()

set(wrong "")
foreach(folder IN LISTS folders)
  file(GLOB files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" included "${line}")
      # Only the program's own folders are layers; other quoted paths are left alone.
      if(included IN_LIST folders AND NOT included IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        string(STRIP "${line}" line)
        string(APPEND wrong "\n  ${shown}: ${line} (${folder} may include only: ${allowed_${folder}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "includes across the layers the wrong way:${wrong}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
