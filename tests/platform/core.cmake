# Unit tests of the emulated PC.
zam_test(platform_core_test
  ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
)
if(TARGET platform_core_test)
  target_link_libraries(platform_core_test PRIVATE zam_platform zam_testsupport_core)
endif()
