# zam_tool_start: the start-up of the small terminal tools (default machine, no driver).
add_library(zam_tool_start STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tool_start.cpp)
target_link_libraries(zam_tool_start PUBLIC zam_terminal)
