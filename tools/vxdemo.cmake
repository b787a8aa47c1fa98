# vxdemo: the window library's demonstration on the terminal. The second part of the demo
# (tools/vxdemo_part2.cpp, menus, dialogs, fields, help, control panel) joins when present.
add_executable(vxdemo ${CMAKE_CURRENT_SOURCE_DIR}/vxdemo.cpp)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/vxdemo_part2.cpp)
  target_sources(vxdemo PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vxdemo_part2.cpp)
  target_compile_definitions(vxdemo PRIVATE VXDEMO_PART2)
endif()
target_link_libraries(vxdemo PRIVATE zam_gui zam_boot)
