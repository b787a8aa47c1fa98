# Tests of the window library: windows, options and start-up, frames, screen lines.
if(TARGET zam_gui)
  zam_test(gui1_test
    ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
  )
  target_link_libraries(gui1_test PRIVATE zam_gui zam_testsupport_core)
endif()
