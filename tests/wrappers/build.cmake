# The wrapper tests load the fake plug-in library (with its entry, and without it) as the
# installed shared library, and the built VST 3 and AAX libraries as a host does, over the fake or
# the product folder installed in the build tree.
foreach(fake fake_effect fake_effect_without_entry)
    add_library(${fake} MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_effect.cpp)
    target_link_libraries(${fake} PRIVATE platform qel_warnings)
    set_target_properties(${fake} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
    add_dependencies(${target} ${fake})
endforeach()
target_compile_definitions(fake_effect_without_entry PRIVATE FAKE_WITHOUT_ENTRY)
target_link_libraries(${target} PRIVATE wrappers vst3_sdk)
# Allocations of the loaded wrapper libraries count too (NoAllocGuard).
target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
add_dependencies(${target} oxlin_parvek_kp5_vst3_64 oxlin_parvek_kp5_aax install_product_for_tests)
target_compile_definitions(${target} PRIVATE
    QEL_FAKE_EFFECT="$<TARGET_FILE:fake_effect>"
    QEL_FAKE_EFFECT_WITHOUT_ENTRY="$<TARGET_FILE:fake_effect_without_entry>"
    QEL_VST3_LIBRARY="$<TARGET_FILE:oxlin_parvek_kp5_vst3_64>"
    QEL_AAX_LIBRARY="$<TARGET_FILE:oxlin_parvek_kp5_aax>" QEL_TEST_PROGRAMS="${QEL_TEST_PROGRAMS}")

# The JUCE-based VST 3 host scans and plays the installed bundle; the installed plug-in library
# plays beside the wrapper's copy of it through the VST 2 test host's player.
target_link_libraries(${target} PRIVATE testhost_player)
add_dependencies(${target} testhost_vst3)
target_compile_definitions(${target} PRIVATE QEL_TESTHOST_VST3="$<TARGET_FILE:testhost_vst3>")
