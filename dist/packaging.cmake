# The Debian package: `cpack -G DEB` in the build folder. Its Depends come from dpkg-shlibdeps
# (the Qt 6, C++ and C libraries the programs and plug-ins link); the private folder is named so
# that our own platform library is found inside the package.
set(CPACK_PACKAGE_NAME "vantro")
set(CPACK_PACKAGE_VENDOR "The Vantro developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalog of the files in software-archive index listings")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantro imports software-archive index listings through filter plug-ins\n"
    "into a dBase III catalog, searches it by directory, file name, description\n"
    "and date range, and runs report scripts over the hits. It comes as the\n"
    "desktop program vantro and the batch program vantro-cli, with its filters\n"
    "and sample listings and reports.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Vantro developers <vantro@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/vantro")
# The staged files are put right before packing: man pages gzipped, folders open to all.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/stage_package.cmake")
include(CPack)
