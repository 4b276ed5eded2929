# The plug-in tests load the product folder installed in the build tree, through the test host.
target_link_libraries(${target} PRIVATE testhost_lib)
add_dependencies(${target} install_product_for_tests)
# The zlib archive linked into the library: the names it defines are the ones a host could take.
target_compile_definitions(${target} PRIVATE QEL_TEST_PROGRAMS="${QEL_TEST_PROGRAMS}"
    QEL_ZLIB_ARCHIVE="$<TARGET_FILE:zlib>")
# Count the C allocators too, for NoAllocGuard.
target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
add_dependencies(${target} testhost)
target_compile_definitions(${target} PRIVATE QEL_TESTHOST="$<TARGET_FILE:testhost>")

# A host program with a Lua of another version linked in and exported, that loads the installed
# plug-in library: the library must keep to its own Lua.
find_path(HOST_LUA_INCLUDE_DIR lua.hpp PATHS /usr/include/lua5.4 NO_DEFAULT_PATH REQUIRED)
find_library(HOST_LUA_LIBRARY NAMES liblua5.4.a REQUIRED)
add_executable(host_with_own_lua ${CMAKE_CURRENT_LIST_DIR}/host_with_own_lua.cpp)
target_include_directories(host_with_own_lua PRIVATE ${HOST_LUA_INCLUDE_DIR})
target_link_libraries(host_with_own_lua PRIVATE testhost_player qel_warnings
    -Wl,--whole-archive ${HOST_LUA_LIBRARY} -Wl,--no-whole-archive m ${CMAKE_DL_LIBS})
set_target_properties(host_with_own_lua PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(${target} host_with_own_lua)
target_compile_definitions(${target} PRIVATE QEL_HOST_WITH_OWN_LUA="$<TARGET_FILE:host_with_own_lua>")

# The broad editor session, for host programs that drive the editor over every GUI service.
add_library(broad_editor_session STATIC ${CMAKE_CURRENT_LIST_DIR}/broad_editor_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_drop_target.cpp)
target_link_libraries(broad_editor_session PUBLIC testhost_lib PRIVATE qel_warnings X11::X11)
target_link_libraries(${target} PRIVATE broad_editor_session)

# A host program that ends its process with the plug-in, and its editor, still open; first, when
# asked, it counts the exit handlers the library registers over 20 editor sessions.
add_executable(host_exiting_open ${CMAKE_CURRENT_LIST_DIR}/host_exiting_open.cpp)
target_link_libraries(host_exiting_open PRIVATE broad_editor_session qel_warnings ${CMAKE_DL_LIBS})
# Its own registration functions stand before the C library's for the plug-in library too.
set_target_properties(host_exiting_open PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(${target} host_exiting_open)
target_compile_definitions(${target} PRIVATE QEL_HOST_EXITING_OPEN="$<TARGET_FILE:host_exiting_open>")

# A host program that closes its plug-in from its own exit code (a global object's destructor or an
# atexit handler), and counts the FreeType libraries the plug-in releases.
add_executable(host_closing_at_exit ${CMAKE_CURRENT_LIST_DIR}/host_closing_at_exit.cpp)
target_link_libraries(host_closing_at_exit PRIVATE qel_warnings PkgConfig::FST X11::X11 ${CMAKE_DL_LIBS})
target_include_directories(host_closing_at_exit PRIVATE ${PROJECT_SOURCE_DIR})
# Its FreeType release stands before the library's for the plug-in library.
set_target_properties(host_closing_at_exit PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(${target} host_closing_at_exit)
target_compile_definitions(${target} PRIVATE
    QEL_HOST_CLOSING_AT_EXIT="$<TARGET_FILE:host_closing_at_exit>")

# A host program that forks while two instances play with their editors open, or after closing
# them, and whose children call exit without exec.
add_executable(host_forking_open ${CMAKE_CURRENT_LIST_DIR}/host_forking_open.cpp)
target_link_libraries(host_forking_open PRIVATE testhost_lib qel_warnings ${CMAKE_DL_LIBS})
# The library finds the hold points it calls among the host's exported symbols.
set_target_properties(host_forking_open PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(${target} host_forking_open)
target_compile_definitions(${target} PRIVATE QEL_HOST_FORKING_OPEN="$<TARGET_FILE:host_forking_open>")

# A host program whose second instance is refused for want of memory, that then closes all and
# ends.
add_executable(host_refused_instance ${CMAKE_CURRENT_LIST_DIR}/host_refused_instance.cpp)
target_link_libraries(host_refused_instance PRIVATE testhost_lib qel_warnings)
add_dependencies(${target} host_refused_instance)
target_compile_definitions(${target} PRIVATE
    QEL_HOST_REFUSED_INSTANCE="$<TARGET_FILE:host_refused_instance>")

# A host program that destroys the editor's parent window before it closes the editor, or hands
# it an id that is no window, with an X error handler of its own.
add_executable(host_with_odd_parent ${CMAKE_CURRENT_LIST_DIR}/host_with_odd_parent.cpp)
target_link_libraries(host_with_odd_parent PRIVATE testhost_player qel_warnings X11::X11)
add_dependencies(${target} host_with_odd_parent)
target_compile_definitions(${target} PRIVATE QEL_HOST_WITH_ODD_PARENT="$<TARGET_FILE:host_with_odd_parent>")

# These files read HostPlaying.h, whose rate at file scope a later file's headers would shadow in
# a batch: they are compiled alone.
foreach(file GenericVSTPluginStateRestore GenericVSTPluginPlaying GenericVSTPluginBadInput)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/vst2/${file}_test.cpp
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
