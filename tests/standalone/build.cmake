# The standalone application's tests: its classes with JUCE's audio devices, the installed product
# for the real plug-in, and the built program, run on a virtual display.
target_link_libraries(${target} PRIVATE standalone)
add_dependencies(${target} install_product_for_tests oxlin_parvek_kp5_standalone)
target_compile_definitions(${target} PRIVATE QEL_TEST_PROGRAMS="${QEL_TEST_PROGRAMS}"
    QEL_STANDALONE_PROGRAM="$<TARGET_FILE:oxlin_parvek_kp5_standalone>")
# JUCE's device and GUI headers are most of what each of these files reads: parse them once.
target_precompile_headers(${target} PRIVATE <juce_audio_devices/juce_audio_devices.h>
    <juce_gui_basics/juce_gui_basics.h>)
