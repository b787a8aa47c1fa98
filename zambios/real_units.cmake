# Units on real targets: iSCSI through libiscsi, Linux SCSI generic devices through SG_IO.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBISCSI REQUIRED IMPORTED_TARGET libiscsi)
target_sources(zam_zambios PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/iscsi_unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_unit_cdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_unit_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sg_unit.cpp)
target_link_libraries(zam_zambios PRIVATE PkgConfig::LIBISCSI)
