# The GUI's own tests see JUCE's headers and settings, which the other test programs do not.
target_link_libraries(${target} PRIVATE qelbase)
# JUCE's GUI headers are most of what each of these files reads: parse them once.
target_precompile_headers(${target} PRIVATE <juce_gui_basics/juce_gui_basics.h>)
# The message loops' test reads the X headers, whose macros (KeyPress, None) would meet JUCE's
# names in the files after it in a batch: it is compiled alone.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/juce5/MessageLoopPasses_test.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
