# The emulated PC: devices, DOS services, configuration, the presenter and the headless front
# end.
add_library(zam_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bios_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_replace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/final_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nearest_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_memory.cpp
)
target_include_directories(zam_platform PUBLIC ${CMAKE_SOURCE_DIR})
