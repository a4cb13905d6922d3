# The factory presets' host files, written by the build from the table in
# Resources/presets/factory-presets.txt (compiled into the plug-in) by velmorant-presets,
# which asks the processor for each preset's state block:
#   VelmorantFuzz_artefacts/<config>/Presets/LV2/Velmorant Fuzz Presets.lv2
#   VelmorantFuzz_artefacts/<config>/Presets/VST3 Presets/*.vstpreset
# The presets bundle is a bundle of its own, so JUCE's rewriting of the plug-in bundle's
# manifest at every build leaves it alone.

add_executable(velmorant-presets "${VELMORANT_ROOT}/tools/presets/Main.cpp")
velmorant_use_shared_code(velmorant-presets)
target_link_libraries(velmorant-presets PRIVATE velmorant_warnings)

set(VELMORANT_PRESETS_DIR "${CMAKE_CURRENT_BINARY_DIR}/VelmorantFuzz_artefacts/$<CONFIG>/Presets")
set(VELMORANT_PRESETS_STAMP "${CMAKE_CURRENT_BINARY_DIR}/velmorant-presets.stamp")

add_custom_command(OUTPUT "${VELMORANT_PRESETS_STAMP}"
    COMMAND velmorant-presets "${VELMORANT_PRESETS_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${VELMORANT_PRESETS_STAMP}"
    DEPENDS velmorant-presets "${VELMORANT_ROOT}/Resources/presets/factory-presets.txt"
    COMMENT "Writing the factory presets' LV2 bundle and .vstpreset files"
    VERBATIM)
add_custom_target(VelmorantFuzz_Presets ALL DEPENDS "${VELMORANT_PRESETS_STAMP}")

# Where the presets go, relative to the install prefix: the presets bundle beside the
# plug-in's LV2 bundle, the .vstpreset files in the VST3 preset folder of the plug-in.
install(DIRECTORY "${VELMORANT_PRESETS_DIR}/LV2/Velmorant Fuzz Presets.lv2"
    DESTINATION lib/lv2)
install(DIRECTORY "${VELMORANT_PRESETS_DIR}/VST3 Presets/"
    DESTINATION "share/vst3/presets/Velmorant/Velmorant Fuzz"
    FILES_MATCHING PATTERN "*.vstpreset")
