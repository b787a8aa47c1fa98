# Tests of the window library's part two: resource file, input, dialogs, menus, panel and help.
if(TARGET zam_gui)
  file(GLOB gui2_tests CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/resource_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_string_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel_test.cpp)
  zam_test(gui2_test ${gui2_tests})
  target_link_libraries(gui2_test PRIVATE zam_gui zam_testsupport_core)
endif()

# vxdemo's second part in a real terminal: keys, F1, F9 and SGR mouse clicks through tmux.
find_program(ZAM_GUI2_TMUX tmux)
if(TARGET vxdemo AND ZAM_GUI2_TMUX AND ZAM_TESTS)
  add_test(NAME gui2_vxdemo_tmux
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/vxdemo_tmux.sh $<TARGET_FILE:vxdemo>)
  set_tests_properties(gui2_vxdemo_tmux PROPERTIES TIMEOUT 180 LABELS e2e)
endif()
