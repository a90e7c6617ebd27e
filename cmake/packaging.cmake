# What `cmake --install` lays out, and the packages CPack makes of it.
#
# POSIX, a conventional tree under the prefix:
#   bin/kestrin
#   share/kestrin/font.xml            (the program looks for it there, see
#                                      the font loader)
#   share/man/man1/kestrin.1
#   share/kestrin/check-report.schema.json
#   share/doc/kestrin/                README.md, copyright, FONT-LICENSE,
#                                     examples/parts.fpl, examples/board.fpc,
#                                     docs/ (what the README links to)
# Windows (the MinGW-w64 cross build), one flat folder that runs from
# wherever it is unpacked: kestrin.exe with font.xml beside it, README.md,
# copyright, FONT-LICENSE, examples/ and docs/.
#
# `cpack -G DEB` in a POSIX build configured with KESTRIN_DEBIAN_LAYOUT=ON and
# `cpack -G ZIP` in the Windows build make the two packages;
# scripts/package.sh configures, builds and packs both.

# The version is the one in src/library/version.h, printed as the banner
# prints it: the number with two decimals ("1.30") and the release letter.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/library/version.h KESTRIN_VERSION_LINES
     REGEX "^constexpr (double PROGRAM_VERSION|char PROGRAM_RELEASE) = ")
if(NOT "${KESTRIN_VERSION_LINES}" MATCHES "PROGRAM_VERSION = ([0-9]+)\\.([0-9][0-9]?)[^0-9].*PROGRAM_RELEASE = '([A-Za-z])'")
  message(FATAL_ERROR "src/library/version.h: no PROGRAM_VERSION with at most two decimals "
                      "followed by a PROGRAM_RELEASE letter")
endif()
set(KESTRIN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(KESTRIN_VERSION_MINOR "${CMAKE_MATCH_2}0")
string(SUBSTRING "${KESTRIN_VERSION_MINOR}" 0 2 KESTRIN_VERSION_MINOR)
set(KESTRIN_VERSION_RELEASE ${CMAKE_MATCH_3})
set(KESTRIN_VERSION "${KESTRIN_VERSION_MAJOR}.${KESTRIN_VERSION_MINOR}")
# The package version: "R" is a release, any other letter a pre-release,
# which sorts before it ("1.30~b" < "1.30").
if(KESTRIN_VERSION_RELEASE STREQUAL "R")
  set(KESTRIN_PACKAGE_VERSION "${KESTRIN_VERSION}")
else()
  string(TOLOWER "${KESTRIN_VERSION_RELEASE}" _release)
  set(KESTRIN_PACKAGE_VERSION "${KESTRIN_VERSION}~${_release}")
endif()
message(STATUS "Kestrin ${KESTRIN_VERSION}${KESTRIN_VERSION_RELEASE} (package version ${KESTRIN_PACKAGE_VERSION})")

set(KESTRIN_PACKAGE_MAINTAINER "Kestrin maintainers <maintainers@kestrin.example.org>"
    CACHE STRING "Name and mail address for the Maintainer field of the .deb and its changelog")
option(KESTRIN_DEBIAN_LAYOUT
       "Install as a .deb holds it: the manual page compressed, a Debian changelog.gz (scripts/package.sh turns it on)"
       OFF)

configure_file(${CMAKE_SOURCE_DIR}/docs/kestrin.1.in ${CMAKE_BINARY_DIR}/kestrin.1 @ONLY)

set(KESTRIN_DOC_FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
                      ${CMAKE_SOURCE_DIR}/data/FONT-LICENSE)
set(KESTRIN_EXAMPLE_FILES ${CMAKE_SOURCE_DIR}/examples/parts.fpl ${CMAKE_SOURCE_DIR}/examples/board.fpc)
# The documents the README links to (mappings, rules, the report's schema and
# the pictures), kept in docs/ beside it so that its links hold.
file(GLOB KESTRIN_LINKED_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md
     ${CMAKE_SOURCE_DIR}/docs/*.json ${CMAKE_SOURCE_DIR}/docs/*.png)
set(KESTRIN_REPORT_SCHEMA ${CMAKE_SOURCE_DIR}/docs/check-report.schema.json)

if(WIN32)
  install(TARGETS kestrin RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/data/font.xml ${KESTRIN_DOC_FILES} DESTINATION .)
  install(FILES ${KESTRIN_EXAMPLE_FILES} DESTINATION examples)
  install(FILES ${KESTRIN_LINKED_DOCS} DESTINATION docs)
else()
  install(TARGETS kestrin RUNTIME DESTINATION bin)
  install(FILES ${CMAKE_SOURCE_DIR}/data/font.xml DESTINATION share/kestrin)
  install(FILES ${KESTRIN_DOC_FILES} DESTINATION share/doc/kestrin)
  install(FILES ${KESTRIN_EXAMPLE_FILES} DESTINATION share/doc/kestrin/examples)
  install(FILES ${KESTRIN_LINKED_DOCS} DESTINATION share/doc/kestrin/docs)
  # The report's schema also where tools look for a program's data.
  install(FILES ${KESTRIN_REPORT_SCHEMA} DESTINATION share/kestrin)
  if(KESTRIN_DEBIAN_LAYOUT)
    # Debian keeps manual pages and changelogs compressed; -n leaves the
    # time stamp out, so the same sources give the same bytes.
    find_program(KESTRIN_GZIP gzip REQUIRED)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/kestrin.1.gz ${CMAKE_BINARY_DIR}/changelog.gz
      COMMAND ${KESTRIN_GZIP} -9nc ${CMAKE_BINARY_DIR}/kestrin.1 > ${CMAKE_BINARY_DIR}/kestrin.1.gz
      COMMAND ${KESTRIN_GZIP} -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
      DEPENDS ${CMAKE_BINARY_DIR}/kestrin.1 ${CMAKE_BINARY_DIR}/changelog
      VERBATIM)
    add_custom_target(kestrin_debian_files ALL
                      DEPENDS ${CMAKE_BINARY_DIR}/kestrin.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/kestrin.1.gz DESTINATION share/man/man1)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/kestrin)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/kestrin.1 DESTINATION share/man/man1)
  endif()
endif()

set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VERSION ${KESTRIN_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrin maintainers")
set(CPACK_PACKAGE_CONTACT "${KESTRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "librarian for Gorvex PCB footprint libraries")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin loads a footprint library (.fpl) of the Gorvex printed-circuit-board
layout editor, checks every record and reports errors and warnings with file
name and line number. At its prompt, or from a script, it lists, tests,
copies, deletes, cleans, renames, rotates, sorts and saves footprints,
extracts the footprint cache of a project file, plots footprints to Gerber
(RS-274X) files drawn with a stroke font, and exports them to a KiCad
footprint library. Its check mode (kestrin -C) reports the findings in the
form compilers use, or as one JSON document, for builds and CI jobs.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/" "/node_modules/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "kestrin-${KESTRIN_PACKAGE_VERSION}-windows-x86_64")
  # The zip unpacks into one folder of that name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # A plain `cpack` packs the tree as a tarball; a .deb needs the Debian
  # layout (scripts/package.sh: KESTRIN_DEBIAN_LAYOUT=ON, cpack -G DEB).
  if(KESTRIN_DEBIAN_LAYOUT)
    set(CPACK_GENERATOR DEB)
  else()
    set(CPACK_GENERATOR TGZ)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRIN_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Installed under /usr, CPack's default for a .deb. Depends computed by
  # dpkg-shlibdeps from the libraries the binary links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
