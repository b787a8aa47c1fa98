# screentest: draws a test picture on the terminal front end and echoes keys and clicks.
add_executable(screentest ${CMAKE_CURRENT_SOURCE_DIR}/screentest.cpp)
target_link_libraries(screentest PRIVATE zam_boot)
zam_program(screentest)
