# CLAP, the fourth format (Linux): the free-audio JUCE extension in third_party/ (with the clap
# headers and clap-helpers it pins; see third_party/README.md) wraps the shared code as JUCE's
# own wrappers do for VST3 and LV2. The extension's CMake project is not used: its targets are
# declared here, without the install rules and downloads it carries, so that nothing but the
# plug-in is installed and a build reaches no network.
#
# CLAP parameter ids are the 32-bit hash of each parameter's string id (the `paramID`; the
# version hint plays no part), never its position: a host's saved automation survives any
# change to the parameters' order or number. The discrete parameters ("Mode" and the switches)
# are seen in their own whole-number ranges and stepped; the others in [0, 1], as in VST3.

set(VELMORANT_CLAP_ID "org.example.velmorant.fuzz")
set(VELMORANT_CLAP_FEATURES audio-effect distortion mono stereo)

set(VELMORANT_CLAP_EXTENSIONS_DIR "${VELMORANT_ROOT}/third_party/clap-juce-extensions")
set(VELMORANT_CLAP_PATCH "${VELMORANT_ROOT}/third_party/clap-juce-extensions.patch")

# The clap headers and clap-helpers: header-only, under the names the extension links.
add_library(clap INTERFACE)
target_include_directories(clap SYSTEM INTERFACE "${VELMORANT_CLAP_EXTENSIONS_DIR}/clap-libs/clap/include")
add_library(clap-core ALIAS clap)
add_library(clap-helpers INTERFACE)
target_include_directories(clap-helpers SYSTEM INTERFACE "${VELMORANT_CLAP_EXTENSIONS_DIR}/clap-libs/clap-helpers/include")
target_link_libraries(clap-helpers INTERFACE clap)

# The wrapper compiles from a copy with the patch applied (see the comments in the patch); the
# vendored files stay as they were released.
function(velmorant_patched_clap_wrapper out_dir)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/clap-juce-extensions-patched")
    velmorant_patched_copy("${VELMORANT_CLAP_PATCH}" "${copy}" "${VELMORANT_CLAP_EXTENSIONS_DIR}/src" ".")
    set(${out_dir} "${copy}/src/wrapper" PARENT_SCOPE)
endfunction()
velmorant_patched_clap_wrapper(velmorant_clap_wrapper_dir)

# The extension's own library (the processor-side API) and the wrapper's sources.
add_library(clap_juce_extensions STATIC "${VELMORANT_CLAP_EXTENSIONS_DIR}/src/extensions/clap-juce-extensions.cpp")
target_compile_features(clap_juce_extensions PUBLIC cxx_std_17)
target_include_directories(clap_juce_extensions PUBLIC "${VELMORANT_CLAP_EXTENSIONS_DIR}/include")
target_compile_definitions(clap_juce_extensions PUBLIC HAS_CLAP_JUCE_EXTENSIONS=1)
target_link_libraries(clap_juce_extensions PUBLIC clap-core clap-helpers)
set_target_properties(clap_juce_extensions PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)

add_library(clap_juce_sources INTERFACE)
set_property(TARGET clap_juce_sources PROPERTY CXX_STANDARD 17)
set_property(TARGET clap_juce_sources PROPERTY CLAP_JUCE_SOURCE_DIR "${VELMORANT_CLAP_EXTENSIONS_DIR}")
target_sources(clap_juce_sources INTERFACE "${velmorant_clap_wrapper_dir}/clap-juce-wrapper.cpp")
target_include_directories(clap_juce_sources INTERFACE "${VELMORANT_CLAP_EXTENSIONS_DIR}/include")

include("${VELMORANT_CLAP_EXTENSIONS_DIR}/cmake/ClapTargetHelpers.cmake")

# VelmorantFuzz_CLAP: the same name, vendor and version as the other formats (the extension
# takes them from the shared-code target). The wrapper's process call applies a block's
# parameter events at the block's start, as JUCE's VST3 wrapper does.
clap_juce_extensions_plugin(TARGET VelmorantFuzz
    CLAP_ID "${VELMORANT_CLAP_ID}"
    CLAP_FEATURES ${VELMORANT_CLAP_FEATURES}
    CLAP_MANUAL_URL "https://velmorant.example.org"
    CLAP_SUPPORT_URL "https://velmorant.example.org"
    CLAP_USE_JUCE_PARAMETER_RANGES DISCRETE)

# The wrapper is the extension's code, compiled as it is released: its warnings are not ours.
target_compile_options(VelmorantFuzz_CLAP PRIVATE -w)

# Where CLAP hosts look: <prefix>/lib/clap (/usr/lib/clap for the package; ~/.clap per user).
install(TARGETS VelmorantFuzz_CLAP LIBRARY DESTINATION lib/clap)
