# The Debian packages: `cpack -G DEB` in the build folder makes three from one build, one per
# install component:
#   cli      vantro-cli  the batch program, the platform core, the filter plug-ins, the default
#                        INI, samples and report scripts; nothing of Qt
#   desktop  vantro      the desktop program, the Qt views of the platform, the help, the desktop
#                        entry, icons and AppStream metadata; depends on vantro-cli
#   dev      vantro-dev  the filter kit: contract and platform headers, the reader and formatter
#                        library, the CMake package VantroFilter, the skeleton filter,
#                        vantro-filter-check; depends on vantro-cli
# Each package's /usr/share/doc folder holds the copyright file, the changelog and the README.
set(VANTRO_PACKAGE_cli vantro-cli)
set(VANTRO_PACKAGE_desktop vantro)
set(VANTRO_PACKAGE_dev vantro-dev)
set(VANTRO_PACKAGE_MAINTAINER "The Vantro developers <vantro@example.org>")

# CHANGELOG.md in Debian's changelog form, written when it changes (a form it cannot convert
# fails the build).
set(debian_changelog ${CMAKE_BINARY_DIR}/dist/changelog)
add_custom_command(OUTPUT ${debian_changelog}
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${debian_changelog}
          -DSOURCE=vantro -DMAINTAINER=${VANTRO_PACKAGE_MAINTAINER}
          -P ${CMAKE_SOURCE_DIR}/dist/debian_changelog.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/dist/debian_changelog.cmake
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_changelog})

foreach(component cli desktop dev)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${VANTRO_PACKAGE_${component}})
  install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_SOURCE_DIR}/README.md ${debian_changelog}
          DESTINATION ${docdir} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME "vantro")
set(CPACK_PACKAGE_VENDOR "The Vantro developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VANTRO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli desktop dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vantro)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/vantro")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
foreach(component cli desktop dev)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${VANTRO_PACKAGE_${component}})
endforeach()
set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
set(CPACK_COMPONENT_DEV_DEPENDS cli)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "devel")
# A filter is built with a C++ compiler and CMake, as the skeleton shows.
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "cmake, g++")

# The descriptions: a synopsis line, then the long text (CPack folds it into Debian's form).
set(about_vantro
    "Vantro imports software-archive index listings through filter plug-ins\n"
    "into a dBase III catalog, searches it by directory, file name, description\n"
    "and date range, and runs report scripts over the hits.\n")
string(REPLACE ";" "" about_vantro "${about_vantro}")
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "catalog of software-archive index listings - batch program\n"
    "${about_vantro}"
    "This package holds the batch program vantro-cli, which imports, searches,\n"
    "exports and reports from a terminal or a script, with the filter plug-ins,\n"
    "sample listings and report scripts. It needs no graphical toolkit.")
string(CONCAT CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "catalog of software-archive index listings - desktop program\n"
    "${about_vantro}"
    "This package holds the desktop program vantro, with its help, desktop\n"
    "entry and icon.")
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
    "catalog of software-archive index listings - filter kit\n"
    "${about_vantro}"
    "This package holds what it takes to write a filter plug-in of one's own:\n"
    "the contract and platform headers, the program's own line reader and\n"
    "record formatter as a static library, the CMake package VantroFilter, a\n"
    "skeleton filter that builds out of tree, and vantro-filter-check, which\n"
    "runs a filter against hostile listings and reports its faults.")

# The dependencies on libraries are worked out by dpkg-shlibdeps, run on the staged files by
# stage_package.cmake rather than by CPack: CPack's own run comes with maintainer scripts that
# call ldconfig for any library under /usr/lib, and ours live in a private folder that the
# dynamic linker's cache never lists.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_VANTRO_PLUGINDIR ${VANTRO_INSTALL_PLUGINDIR})
# Run by CPack on the staged files right before packing: dependencies, man pages and documents
# gzipped, folders open to all.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/stage_package.cmake")
include(CPack)
