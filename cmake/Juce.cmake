# JUCE: the installed package by default, or a source tree given by VELMORANT_JUCE_DIR.
# A parent project that already brought JUCE in is respected.
if(NOT COMMAND juce_add_plugin)
    if(VELMORANT_JUCE_DIR)
        add_subdirectory("${VELMORANT_JUCE_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/JUCE")
    else()
        find_package(JUCE CONFIG REQUIRED)
        set(velmorant_found_installed_juce ON)
    endif()
endif()

# Debian's JUCE is built without its bundled codecs and image libraries:
# the system libraries stand in for them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VELMORANT_JUCE_DIR)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELMORANT_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
endif()

# Links the system libraries above where they are needed.
function(velmorant_link_system_libs target)
    if(TARGET PkgConfig::VELMORANT_SYSTEM_LIBS)
        target_link_libraries(${target} PRIVATE PkgConfig::VELMORANT_SYSTEM_LIBS)
    endif()
endfunction()

# JUCE 7.0.5's plug-in wrappers have faults that a host shows to the user (see the comments in
# the patch). The wrappers are built from a copy of the module made here, with the patch applied;
# the installed JUCE stays untouched. A parent project's own JUCE, or a JUCE source tree, is used
# as it is.
set(VELMORANT_JUCE_PATCH "${VELMORANT_ROOT}/cmake/juce-plugin-client.patch")
include("${VELMORANT_ROOT}/cmake/PatchedCopy.cmake")

function(velmorant_patch_plugin_client)
    if(NOT TARGET juce_audio_plugin_client_VST3 OR NOT JUCE_MODULES_DIR OR NOT EXISTS "${VELMORANT_JUCE_PATCH}")
        return()
    endif()

    set(copy "${CMAKE_CURRENT_BINARY_DIR}/juce-patched")
    velmorant_patched_copy("${VELMORANT_JUCE_PATCH}" "${copy}"
        "${JUCE_MODULES_DIR}/juce_audio_plugin_client" "."
        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h" "juce_audio_processors/format_types")

    # Only the two wrappers the patch mends compile from the copy.
    foreach(kind IN ITEMS VST3 LV2)
        get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/juce_audio_plugin_client/" "${copy}/juce_audio_plugin_client/")
        set_property(TARGET juce_audio_plugin_client_${kind} PROPERTY INTERFACE_SOURCES ${sources})
    endforeach()
endfunction()

if(velmorant_found_installed_juce)
    velmorant_patch_plugin_client()
endif()
