# qel_header_check(<target> <folder> [FLAT])
# Compiles every header under <folder> (only those directly in it with FLAT) alone: one generated
# unit per header, including nothing but that header, with <target>'s include directories,
# definitions and options. A header that leans on what its includers happen to include first
# fails here rather than in the next file that includes it first. The units form the object
# library <target>_headers, built by the target header_check and, with QEL_CHECK_HEADERS, by
# every build. The target's precompiled headers are left out on purpose: they would hide a
# missing include.
function(qel_header_check target folder)
    cmake_parse_arguments(ARG "FLAT" "" "" ${ARGN})
    if(NOT TARGET header_check)
        add_custom_target(header_check)
    endif()
    set(patterns ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    if(ARG_FLAT)
        file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
    else()
        file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
    endif()
    if(NOT headers)
        return()
    endif()
    set(units)
    foreach(header IN LISTS headers)
        set(unit ${PROJECT_BINARY_DIR}/header_check/${header}.cpp)
        file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
        list(APPEND units ${unit})
    endforeach()
    set(check ${target}_headers)
    if(QEL_CHECK_HEADERS)
        add_library(${check} OBJECT ${units})
    else()
        add_library(${check} OBJECT EXCLUDE_FROM_ALL ${units})
    endif()
    # The target's usage requirements where it can be linked, its own settings, and the links
    # of the targets it uses, whose system include directories stay system ones.
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(INTERFACE|STATIC|SHARED|OBJECT)_LIBRARY$")
        target_link_libraries(${check} PRIVATE ${target})
    else()
        target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
        target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
        target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    endif()
    # Code is generated for nothing here but what a header defines outright: no optimisation or
    # line tables, which take about a tenth of the check's time (the rest is parsing).
    target_compile_options(${check} PRIVATE -O0 -g0)
    add_dependencies(header_check ${check})
endfunction()
