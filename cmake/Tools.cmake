# Command-line tools built on the plug-in's shared code.

add_executable(velmorant-render
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.h"
    "${VELMORANT_ROOT}/tools/render/Main.cpp"
    "${VELMORANT_ROOT}/tools/render/OfflineRenderer.cpp"
    "${VELMORANT_ROOT}/tools/render/OfflineRenderer.h"
    "${VELMORANT_ROOT}/tools/render/ParameterAssignment.cpp"
    "${VELMORANT_ROOT}/tools/render/ParameterAssignment.h"
    "${VELMORANT_ROOT}/tools/render/ProgressBar.cpp"
    "${VELMORANT_ROOT}/tools/render/ProgressBar.h"
    "${VELMORANT_ROOT}/tools/render/RenderOptions.cpp"
    "${VELMORANT_ROOT}/tools/render/RenderOptions.h")
velmorant_use_shared_code(velmorant-render)
target_link_libraries(velmorant-render PRIVATE velmorant_warnings)

add_executable(velmorant-riff
    "${VELMORANT_ROOT}/tools/riff/Main.cpp"
    "${VELMORANT_ROOT}/tools/riff/RiffSynth.cpp"
    "${VELMORANT_ROOT}/tools/riff/RiffSynth.h"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp")
velmorant_use_shared_code(velmorant-riff)
target_link_libraries(velmorant-riff PRIVATE velmorant_warnings)

# Renders every editor widget in its states, and the editor, to PNG files for review.
add_executable(velmorant-gallery "${VELMORANT_ROOT}/tools/gallery/Main.cpp")
velmorant_use_shared_code(velmorant-gallery)
target_link_libraries(velmorant-gallery PRIVATE velmorant_warnings)
