# Tests of the terminal front end's pure parts: key decoder and colour rules.
zam_test(terminal_test
  ${CMAKE_CURRENT_SOURCE_DIR}/term_keys_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/term_screen_test.cpp)
target_link_libraries(terminal_test PRIVATE zam_terminal)

# The curses front end itself, on a pseudo-terminal.
zam_test(terminal_pty_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_pty_test.cpp)
target_link_libraries(terminal_pty_test PRIVATE zam_terminal util)
