# JUCE's recommended warning set (JUCE's own headers compile cleanly with it),
# used by every target of ours.
add_library(velmorant_warnings INTERFACE)
target_link_libraries(velmorant_warnings INTERFACE juce::juce_recommended_warning_flags)
