# tapehost: the tape host program; it needs only the module's request interface.
add_executable(tapehost ${CMAKE_CURRENT_SOURCE_DIR}/tapehost.cpp)
target_link_libraries(tapehost PRIVATE zam_qtape)
