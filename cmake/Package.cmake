# `make package` in the build folder (cpack): a Debian package with the programs in
# /usr/bin, their shared files in /usr/share/<package>, a desktop entry, the icons of the
# hicolor theme and the package's documents; its dependencies come from dpkg-shlibdeps.

# One version: the edition the program prints and writes into new databases.
file(STRINGS ${PROJECT_SOURCE_DIR}/schema/schema.h _edition REGEX "^#define FREIGHT_EDITION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" FREIGHT_VERSION "${_edition}")
set(FREIGHT_MAINTAINER "Muyan Freight developers <freight@muyan.example>")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/${FREIGHT_PACKAGE}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Debian wants the change log compressed without a time stamp, beside the copyright.
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${FREIGHT_PACKAGE})
configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nf -k changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(freight-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${PROJECT_SOURCE_DIR}/resources/package/copyright
        DESTINATION ${_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${FREIGHT_PACKAGE})
set(CPACK_PACKAGE_VERSION ${FREIGHT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FREIGHT_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "road-freight forwarding office management")
# The synopsis above is the first line; this is the extended description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop program with a Chinese user interface for a road-freight
forwarding office: waybills, shipments, arrival, cash on delivery, return
receipts, settlements with consignors, drivers and carriers, the company
ledger, vehicle files, bill printing from templates and statistics. One
workstation keeps its data in SQLite; several share a PostgreSQL server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's database drivers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
# Chinese glyphs, Qt's own dialogs in Chinese, pg_dump and pg_restore for backups.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, postgresql-client")
include(CPack)
