# The earlier release of the window library, a setting of zam_gui (gui/release).
if(TARGET zam_gui)
  file(GLOB zam_gui_release_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/release/*.cpp)
  target_sources(zam_gui PRIVATE ${zam_gui_release_sources})
endif()
