# The plug-in tests load the product folder installed in the build tree, through the test host.
target_link_libraries(${target} PRIVATE testhost_lib)
add_dependencies(${target} install_product_for_tests)
target_compile_definitions(${target} PRIVATE QEL_TEST_PROGRAMS="${QEL_TEST_PROGRAMS}")
# Count the C allocators too, for NoAllocGuard.
target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
add_dependencies(${target} testhost)
target_compile_definitions(${target} PRIVATE QEL_TESTHOST="$<TARGET_FILE:testhost>")
