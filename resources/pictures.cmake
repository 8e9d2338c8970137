# The program's pictures (quillmont.qrc), built into every executable that links quillmont_gui.
# rcc's output registers itself when its object file is linked in; inside a static library the
# linker would drop that object, so the objects go onto the link line of each consumer instead,
# and no Q_INIT_RESOURCE call is needed.
if(QUILLMONT_GUI)
  qt_add_resources(quillmont_pictures_sources ${CMAKE_CURRENT_LIST_DIR}/quillmont.qrc)
  add_library(quillmont_pictures OBJECT ${quillmont_pictures_sources})
  set_target_properties(quillmont_pictures PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(quillmont_pictures PRIVATE Qt6::Core)
  target_link_libraries(quillmont_gui INTERFACE $<TARGET_OBJECTS:quillmont_pictures>)
  add_dependencies(quillmont_gui quillmont_pictures)
endif()
