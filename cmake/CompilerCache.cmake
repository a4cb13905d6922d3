# Use ccache when it is installed; rebuilds of JUCE become nearly free.
find_program(VELMORANT_CCACHE ccache)
if(VELMORANT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${VELMORANT_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VELMORANT_CCACHE}")
endif()
