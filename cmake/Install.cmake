# What a release installs, relative to the prefix (/usr in the Debian package; the archive
# holds the same tree in a folder of its own):
#   lib/lv2, lib/vst3         the plug-in bundles
#   bin                       the standalone (velmorant-fuzz), velmorant-render, velmorant-riff
#   share/applications, share/icons/hicolor, share/man/man1
#   share/doc/velmorant-fuzz  copyright, changelog, third-party notices, the font's licence
# The packages in cmake/Packaging.cmake are made from these rules alone. Other files (presets,
# more formats) join them with plain install() rules of their own under the same folders.

set(VELMORANT_INSTALL_LV2_DIR "lib/lv2")
set(VELMORANT_INSTALL_VST3_DIR "lib/vst3")
set(VELMORANT_INSTALL_BIN_DIR "bin")
set(VELMORANT_INSTALL_DOC_DIR "share/doc/velmorant-fuzz")
set(VELMORANT_INSTALL_MAN_DIR "share/man/man1")
set(VELMORANT_INSTALL_ICON_DIR "share/icons/hicolor")
set(VELMORANT_PACKAGE_NAME "velmorant-fuzz")
set(VELMORANT_PACKAGE_CONTACT "Velmorant <fuzz@velmorant.example.org>")

find_program(VELMORANT_CONVERT convert REQUIRED)
find_program(VELMORANT_GZIP gzip REQUIRED)

set(velmorant_package_files "${CMAKE_BINARY_DIR}/package-files")

# Icons in the sizes desktops look for, the logo centred on a transparent square.
set(VELMORANT_ICON_SIZES 16 24 32 48 64 128 256)
set(velmorant_logo "${VELMORANT_ROOT}/Resources/velmorant_logo_red.png")
set(velmorant_icons "")
foreach(size IN LISTS VELMORANT_ICON_SIZES)
    set(icon "${velmorant_package_files}/icons/${size}x${size}/${VELMORANT_PACKAGE_NAME}.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${velmorant_package_files}/icons/${size}x${size}"
        COMMAND "${VELMORANT_CONVERT}" "${velmorant_logo}" -background none -resize "${size}x${size}"
                -gravity center -extent "${size}x${size}" -strip "PNG32:${icon}"
        DEPENDS "${velmorant_logo}"
        COMMENT "Icon ${size}x${size}"
        VERBATIM)
    list(APPEND velmorant_icons "${icon}")
    install(FILES "${icon}" DESTINATION "${VELMORANT_INSTALL_ICON_DIR}/${size}x${size}/apps")
endforeach()

# Manual pages, with the version filled in, compressed as Debian keeps them (gzip -n: no name
# or time in the header, so the same sources give the same bytes).
set(velmorant_man_pages "")
foreach(page velmorant-fuzz velmorant-render velmorant-riff)
    set(plain "${velmorant_package_files}/man/${page}.1")
    configure_file("${VELMORANT_ROOT}/packaging/man/${page}.1.in" "${plain}" @ONLY)
    add_custom_command(OUTPUT "${plain}.gz"
        COMMAND "${VELMORANT_GZIP}" -9nkf "${plain}"
        DEPENDS "${plain}" "${VELMORANT_ROOT}/packaging/man/${page}.1.in"
        COMMENT "Manual page ${page}(1)"
        VERBATIM)
    list(APPEND velmorant_man_pages "${plain}.gz")
    install(FILES "${plain}.gz" DESTINATION "${VELMORANT_INSTALL_MAN_DIR}")
endforeach()

# The changelog, in the form Debian's tools read, compressed into the documentation folder.
set(velmorant_changelog "${velmorant_package_files}/changelog.gz")
add_custom_command(OUTPUT "${velmorant_changelog}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${VELMORANT_ROOT}/CHANGELOG.md" "-DOUTPUT=${velmorant_package_files}/changelog"
            "-DPACKAGE=${VELMORANT_PACKAGE_NAME}" "-DMAINTAINER=${VELMORANT_PACKAGE_CONTACT}"
            -P "${VELMORANT_ROOT}/packaging/debian-changelog.cmake"
    COMMAND "${VELMORANT_GZIP}" -9nf "${velmorant_package_files}/changelog"
    DEPENDS "${VELMORANT_ROOT}/CHANGELOG.md" "${VELMORANT_ROOT}/packaging/debian-changelog.cmake"
    COMMENT "Changelog"
    VERBATIM)

add_custom_target(velmorant_package_files ALL DEPENDS ${velmorant_icons} ${velmorant_man_pages} "${velmorant_changelog}")

# The bundles are folders that JUCE makes; they go in whole, their files (the plug-in's shared
# object included) not executable, as Debian installs shared objects.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION "${VELMORANT_INSTALL_LV2_DIR}")
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION "${VELMORANT_INSTALL_VST3_DIR}")

install(PROGRAMS "$<TARGET_FILE:VelmorantFuzz_Standalone>" DESTINATION "${VELMORANT_INSTALL_BIN_DIR}" RENAME "${VELMORANT_PACKAGE_NAME}")
install(TARGETS velmorant-render velmorant-riff RUNTIME DESTINATION "${VELMORANT_INSTALL_BIN_DIR}")

install(FILES "${VELMORANT_ROOT}/packaging/${VELMORANT_PACKAGE_NAME}.desktop" DESTINATION "share/applications")

install(FILES
    "${VELMORANT_ROOT}/packaging/copyright"
    "${velmorant_changelog}"
    "${VELMORANT_ROOT}/THIRD-PARTY.md"
    "${VELMORANT_ROOT}/Resources/fonts/OFL.txt"
    DESTINATION "${VELMORANT_INSTALL_DOC_DIR}")

# Stripping, when the install strips (cmake --install --strip, and CPack), as Debian strips:
# every binary the install has put, whichever rule put it (the bundles and the standalone are
# installed as files, not as targets), without the compiler's notes. The rule is added at the
# end of the top-level directory, after every other install() rule there.
set(velmorant_strip_code [[
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            set(file "$ENV{DESTDIR}${installed}")
            if(IS_SYMLINK "${file}" OR NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
                continue()
            endif()
            file(READ "${file}" magic LIMIT 4 HEX)
            if(magic STREQUAL "7f454c46")
                execute_process(COMMAND "@CMAKE_STRIP@" --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()
]])
string(CONFIGURE "${velmorant_strip_code}" velmorant_strip_code @ONLY)
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL install CODE "${velmorant_strip_code}")
