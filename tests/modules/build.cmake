# Count the C allocators too, for NoAllocGuard.
target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
# The modal resonator's header defines QEL_RAMP_STEPS as the effects' ramped values do, with
# another value: its test is compiled alone, out of any batch that might read both.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/modal/qel_resonator_test.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
