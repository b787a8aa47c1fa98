# Screen tests of what a user of the window library sees: faults found by running the
# demonstration, each shown on the headless screen.
if(TARGET zam_gui)
  zam_test(guiaccept_test
    ${CMAKE_CURRENT_LIST_DIR}/user_screens_test.cpp
  )
  target_link_libraries(guiaccept_test PRIVATE zam_gui zam_testsupport_core)
endif()
