include(${CMAKE_CURRENT_LIST_DIR}/HeaderCheck.cmake)

# qel_folder_library(<target> <folder> [DEPENDS <targets>...])
# Builds every .cpp under <folder> into the static library <target>. Until the folder has a source
# file the target is an interface library, so other targets may already depend on it. Every header
# under <folder> is compiled alone with the target's settings (cmake/HeaderCheck.cmake).
function(qel_folder_library target folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${target} PRIVATE qel_warnings)
        if(ARG_DEPENDS)
            target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        if(ARG_DEPENDS)
            target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
        endif()
    endif()
    set_property(GLOBAL APPEND PROPERTY QEL_FOLDER_LIBRARIES ${target})
    qel_header_check(${target} ${folder})
endfunction()
