# The test plug-in the host tests load with dlopen: a module exporting only its two entries.
add_library(testhost_fixture_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/fixture_plugin.cpp)
target_link_libraries(testhost_fixture_plugin PRIVATE platform modular qel_warnings)
set_target_properties(testhost_fixture_plugin PROPERTIES
    PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(testhost_fixture_plugin PRIVATE
    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/fixture_plugin.map -Wl,--no-undefined)

target_link_libraries(${target} PRIVATE testhost_lib)
add_dependencies(${target} testhost_fixture_plugin testhost)
target_compile_definitions(${target} PRIVATE
    QEL_FIXTURE_PLUGIN="$<TARGET_FILE:testhost_fixture_plugin>"
    QEL_TESTHOST="$<TARGET_FILE:testhost>")
