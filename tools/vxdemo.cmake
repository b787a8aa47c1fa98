# vxdemo: the window library's demonstration on the terminal: windows, frames and screen lines
# (vxdemo.cpp), then menus, dialogs, fields, help and the control panel (vxdemo_interaction.cpp),
# whose texts and help pages lie beside it.
add_executable(vxdemo ${CMAKE_CURRENT_SOURCE_DIR}/vxdemo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vxdemo_interaction.cpp)
target_link_libraries(vxdemo PRIVATE zam_gui zam_boot)
zam_beside_program(vxdemo VXDEMO.MNU VXDEMO.HLP)
zam_program(vxdemo)
