# Lua 5.1 for every library and program we build: Debian's lua5.1 source package, patches applied,
# unpacked by scripts/setup.sh into a cache folder outside the tree. It is compiled as C++ (a Lua
# error unwinds as an exception), position-independent and with hidden symbols, into the static
# library lua51, so a shipped library carries its own Lua and never binds to a host's.
include(${CMAKE_CURRENT_LIST_DIR}/SourcePackages.cmake)
qel_source_package(QEL_LUA51_SOURCE_DIR lua5.1 src/lapi.c)

set(lua51_names
    lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable
    ltm lundump lvm lzio
    lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
list(TRANSFORM lua51_names PREPEND "${QEL_LUA51_SOURCE_DIR}/src/" OUTPUT_VARIABLE lua51_sources)
list(TRANSFORM lua51_sources APPEND ".c")
set_source_files_properties(${lua51_sources} PROPERTIES LANGUAGE CXX)

# The Debian patches read the multiarch triplet (for the C module search path) from a header that
# the package build generates.
set(lua51_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT lua51_multiarch)
    set(lua51_multiarch "${CMAKE_SYSTEM_PROCESSOR}-linux-gnu")
endif()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/lua51/lua5.1-deb-multiarch.h" CONTENT
    "#ifndef _LUA_DEB_MULTIARCH_\n#define _LUA_DEB_MULTIARCH_\n#define DEB_HOST_MULTIARCH \"${lua51_multiarch}\"\n#endif\n")

add_library(lua51 STATIC ${lua51_sources})
target_include_directories(lua51 SYSTEM PUBLIC
    "${QEL_LUA51_SOURCE_DIR}/src" "${QEL_LUA51_SOURCE_DIR}/etc" "${PROJECT_BINARY_DIR}/lua51")
target_compile_definitions(lua51 PRIVATE LUA_USE_LINUX)
# Lua's own code, not ours: built as its package builds it, without our warning set.
target_compile_options(lua51 PRIVATE -w)
target_link_libraries(lua51 PUBLIC m ${CMAKE_DL_LIBS})
set_target_properties(lua51 PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
