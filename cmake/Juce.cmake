# JUCE: the installed package by default, or a source tree given by VELMORANT_JUCE_DIR.
# A parent project that already brought JUCE in is respected.
if(NOT COMMAND juce_add_plugin)
    if(VELMORANT_JUCE_DIR)
        add_subdirectory("${VELMORANT_JUCE_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/JUCE")
    else()
        find_package(JUCE CONFIG REQUIRED)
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
