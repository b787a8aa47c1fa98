# Part two of the window library: input, dialogs, resource file, menus, control panel and help.
# Added to the library that core.cmake creates (the folder's pieces are included in name order).
if(TARGET zam_gui)
  file(GLOB zam_gui_interaction_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/input/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel/*.cpp)
  target_sources(zam_gui PRIVATE ${zam_gui_interaction_sources})
endif()
