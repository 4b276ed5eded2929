# The wrapper tests load the fake plug-in library (with its entry, and without it) as the
# installed shared library, and the built VST 3 library as a host does, over the fake or the
# product folder installed in the build tree.
foreach(fake fake_effect fake_effect_without_entry)
    add_library(${fake} MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_effect.cpp)
    target_link_libraries(${fake} PRIVATE platform qel_warnings)
    set_target_properties(${fake} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
    add_dependencies(${target} ${fake})
endforeach()
target_compile_definitions(fake_effect_without_entry PRIVATE FAKE_WITHOUT_ENTRY)
target_link_libraries(${target} PRIVATE wrappers vst3_sdk)
# Allocations of the loaded VST 3 library count too (NoAllocGuard).
target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
add_dependencies(${target} oxlin_parvek_kp5_vst3_64 install_product_for_tests)
target_compile_definitions(${target} PRIVATE
    QEL_FAKE_EFFECT="$<TARGET_FILE:fake_effect>"
    QEL_FAKE_EFFECT_WITHOUT_ENTRY="$<TARGET_FILE:fake_effect_without_entry>"
    QEL_VST3_LIBRARY="$<TARGET_FILE:oxlin_parvek_kp5_vst3_64>" QEL_TEST_PROGRAMS="${QEL_TEST_PROGRAMS}")

# JUCE's own VST 3 hosting classes in a small scanning program: the installed bundle must list
# as JUCE-based hosts list it.
if(NOT TARGET juce::juce_core)
    find_package(JUCE CONFIG REQUIRED)
endif()
pkg_check_modules(SCAN_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SCAN_PNG REQUIRED IMPORTED_TARGET libpng)
find_package(JPEG REQUIRED)
set(scan_juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_processors)
set(scan_juce_sources)
set(scan_juce_flags)
foreach(module IN LISTS scan_juce_modules)
    list(APPEND scan_juce_sources ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
    list(APPEND scan_juce_flags JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
# JUCE's own code, not ours: built without our warning set.
set_source_files_properties(${scan_juce_sources} PROPERTIES COMPILE_OPTIONS -w)
add_executable(juce_vst3_scan ${CMAKE_CURRENT_LIST_DIR}/juce_vst3_scan.cpp ${scan_juce_sources})
set(scan_lv2 ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK)
target_include_directories(juce_vst3_scan SYSTEM PRIVATE ${JUCE_MODULES_DIR}
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK
    ${scan_lv2} ${scan_lv2}/lv2 ${scan_lv2}/serd ${scan_lv2}/sord ${scan_lv2}/sord/src
    ${scan_lv2}/sratom ${scan_lv2}/lilv ${scan_lv2}/lilv/src)
target_compile_definitions(juce_vst3_scan PRIVATE ${scan_juce_flags}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=1 JUCE_PLUGINHOST_VST3=1
    JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISPLAY_SPLASH_SCREEN=0 $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>)
target_link_libraries(juce_vst3_scan PRIVATE qel_warnings PkgConfig::SCAN_FREETYPE PkgConfig::SCAN_PNG
    JPEG::JPEG z Threads::Threads rt ${CMAKE_DL_LIBS})
add_dependencies(${target} juce_vst3_scan)
target_compile_definitions(${target} PRIVATE QEL_JUCE_VST3_SCAN="$<TARGET_FILE:juce_vst3_scan>")
