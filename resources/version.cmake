# Every executable of ours carries a version record (an ELF section, read back by TVersionInfo).
# The numbers are the project's version; the flags word is 1, the debug flag.
function(quillmont_add_version_record program)
  set(quillmont_version_record ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionRecord.cpp)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${quillmont_version_record})
    set_source_files_properties(${quillmont_version_record} TARGET_DIRECTORY ${program}
      PROPERTIES COMPILE_DEFINITIONS
      "QUILLMONT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};QUILLMONT_VERSION_MINOR=${PROJECT_VERSION_MINOR};QUILLMONT_VERSION_RELEASE=${PROJECT_VERSION_PATCH};QUILLMONT_VERSION_BUILD=${PROJECT_VERSION_TWEAK}")
  endif()
endfunction()

quillmont_add_version_record(quillmont-scan)
quillmont_add_version_record(quillmont)
# The window tests show the About window with a real record; their target is made later.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
  CALL quillmont_add_version_record quillmont_gui_tests)
