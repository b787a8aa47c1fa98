# tapehost: the tape host program; it needs only the module's request interface (and the
# process start every program of the suite shares).
add_executable(tapehost ${CMAKE_CURRENT_SOURCE_DIR}/tapehost.cpp)
target_link_libraries(tapehost PRIVATE zam_qtape zam_options zam_platform)
zam_program(tapehost)
