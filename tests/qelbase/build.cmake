# The GUI's own tests see JUCE's headers and settings, which the other test programs do not.
target_link_libraries(${target} PRIVATE qelbase)
# JUCE's GUI headers are most of what each of these files reads: parse them once.
target_precompile_headers(${target} PRIVATE <juce_gui_basics/juce_gui_basics.h>)
