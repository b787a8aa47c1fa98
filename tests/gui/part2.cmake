# Tests of the window library's part two.
if(TARGET zam_gui)
  zam_test(gui2_resource_test
    ${CMAKE_CURRENT_LIST_DIR}/resource_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_string_test.cpp
  )
  target_link_libraries(gui2_resource_test PRIVATE zam_gui)
endif()
