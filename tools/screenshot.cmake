# screenshot: runs a program of the suite on the headless screen with a key script and writes
# its screens as PNG pictures (console font, VGA colours) and as text; `make screenshots` makes
# docs/images with it. Its parts are a library that the tool and its tests link.
set(SHOTS_DEFAULT_FONT /usr/share/consolefonts/default8x16.psf.gz)
add_library(zam_screenshot STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/key_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/screen_capture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/screen_picture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/shot_front_end.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/shot_run.cpp)
target_link_libraries(zam_screenshot PUBLIC zam_image zam_options zam_boot zam_prep zam_zamutil zam_dwellset
                      zam_terminal zam_platform)
add_executable(screenshot ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/main.cpp)
target_compile_definitions(screenshot PRIVATE SHOTS_DEFAULT_FONT="${SHOTS_DEFAULT_FONT}")
target_link_libraries(screenshot PRIVATE zam_screenshot)
add_dependencies(screenshot zamprep_resources dwellset_resources)
