# zam_terminal: the terminal front end (ncursesw) and its pure parts (key decoder, screen diff,
# colour rules, terminal restore).
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)

add_library(zam_terminal STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/term_keys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/term_screen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/term_restore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal.cpp)
target_include_directories(zam_terminal PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_options(zam_terminal PRIVATE ${CURSES_CFLAGS})
target_link_libraries(zam_terminal PUBLIC zam_platform PRIVATE ${CURSES_LIBRARIES})
