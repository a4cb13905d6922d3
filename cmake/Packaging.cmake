# The release packages, both made by CPack from the install rules (cmake/Install.cmake and any
# other install() rules), so that they hold the same files:
#   velmorant-fuzz_<version>_amd64.deb               the tree under /usr
#   velmorant-fuzz-<version>-linux-x86_64.tar.gz     the tree in a folder, with install.sh,
#                                                    uninstall.sh and the licence at its top
# `cpack --config build-release/CPackConfig.cmake -B build-release/packages` makes both; ./run.sh
# runs it and copies them into dist/.

set(CPACK_PACKAGE_NAME "${VELMORANT_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Velmorant")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fuzz pedal plug-in (LV2, VST3, CLAP, standalone)")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_CONTACT "${VELMORANT_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE "${VELMORANT_ROOT}/LICENSE")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")

# Debian: the package's Depends come from dpkg-shlibdeps on the binaries inside it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# No ldconfig call for the CLAP plug-in in /usr/lib/clap (see the script).
set(CPACK_POST_BUILD_SCRIPTS "${VELMORANT_ROOT}/packaging/drop-ldconfig.cmake")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION "Velmorant Fuzz is a fuzz pedal with three circuits (germanium, silicon and
tube), a gate, a tone control, three-band equalisers before and after the
circuit, a dry/wet mix and an automatic output gain.

This package holds the LV2, VST3 and CLAP plug-ins with their factory
presets, the standalone application velmorant-fuzz, and the command-line
tools velmorant-render (renders WAV files through the plug-in) and
velmorant-riff (writes a demo riff).")

# The archive's own files: added only to the archive (the Debian package is installed by dpkg).
set(VELMORANT_ARCHIVE_EXTRAS "${CMAKE_BINARY_DIR}/archive-extras")
file(MAKE_DIRECTORY "${VELMORANT_ARCHIVE_EXTRAS}")
# Copied when CMake configures; a change to either script configures again, so that the archive
# never carries an older copy.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${VELMORANT_ROOT}/packaging/install.sh" "${VELMORANT_ROOT}/packaging/uninstall.sh")
file(COPY "${VELMORANT_ROOT}/packaging/install.sh" "${VELMORANT_ROOT}/packaging/uninstall.sh"
    DESTINATION "${VELMORANT_ARCHIVE_EXTRAS}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file("${VELMORANT_ROOT}/LICENSE" "${VELMORANT_ARCHIVE_EXTRAS}/LICENSE" COPYONLY)

# Settings that differ between the two packages, applied by CPack per generator.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake")
file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" CONTENT [[
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_INSTALLED_DIRECTORIES "@VELMORANT_ARCHIVE_EXTRAS@;.")
endif()
]] @ONLY)

include(CPack)
