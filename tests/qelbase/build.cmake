# The GUI's own tests see JUCE's headers and settings, which the other test programs do not.
target_link_libraries(${target} PRIVATE qelbase)
