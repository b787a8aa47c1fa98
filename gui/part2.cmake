# Part two of the window library: input, dialogs, resource file, menus, control panel and help.
# Added to the library that part1.cmake creates (the folder's pieces are included in name order).
if(TARGET zam_gui)
  target_sources(zam_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/resource/text_utils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource/dos_text_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource/resource_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/dialog_string.cpp
  )
endif()
