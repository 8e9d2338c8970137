# The shipped lists of library units (library/*.txt), built into the core as texts, so the
# program needs no data folder. Editing a list configures the build again.
set(quillmont_library_lists "// Made from resources/library/*.txt when the build is configured.\n")
foreach(list fpc delphi)
  set(list_file ${CMAKE_CURRENT_LIST_DIR}/${list}.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(READ ${list_file} list_text)
  string(SUBSTRING ${list} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${list} 1 -1 rest)
  string(APPEND quillmont_library_lists
    "extern const char* const k${first}${rest}LibraryList;\n"
    "const char* const k${first}${rest}LibraryList = R\"qmlist(${list_text})qmlist\";\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/LibraryLists.cpp CONTENT "${quillmont_library_lists}" @ONLY)
target_sources(qm_scanner PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/LibraryLists.cpp)
