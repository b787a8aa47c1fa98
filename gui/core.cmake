# The window library: windows, options and start-up, frames, screen lines (this file) and the
# input, dialog, resource, menu and panel pieces (interaction.cmake adds its sources to zam_gui).
file(GLOB zam_gui_core_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/options/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frames/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen/*.cpp)
add_library(zam_gui STATIC ${zam_gui_core_sources})
target_link_libraries(zam_gui PUBLIC zam_platform)
