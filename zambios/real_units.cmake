# Units on real targets: iSCSI through libiscsi, Linux SCSI generic devices through SG_IO.
find_path(ZAM_LIBISCSI_INCLUDE iscsi/iscsi.h)
find_library(ZAM_LIBISCSI iscsi)
if(NOT ZAM_LIBISCSI_INCLUDE OR NOT ZAM_LIBISCSI)
  message(FATAL_ERROR "libiscsi is missing: install libiscsi-dev (make test does so as root)")
endif()
target_sources(zam_zambios PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/iscsi_unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_unit_cdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_unit_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sg_unit.cpp)
target_include_directories(zam_zambios PRIVATE ${ZAM_LIBISCSI_INCLUDE})
target_link_libraries(zam_zambios PRIVATE ${ZAM_LIBISCSI})
