include_guard(GLOBAL)
# Debian source packages that scripts/setup.sh unpacks (patches applied) into a cache folder outside
# the tree, for the build to compile into the libraries we ship: QEL_CACHE_DIR, by default below the
# user's cache folder, as setup.sh has it.
set(qel_cache_dir "$ENV{QEL_CACHE_DIR}")
if(NOT qel_cache_dir)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(qel_cache_dir "$ENV{XDG_CACHE_HOME}/oxlin_parvek_kp5")
    else()
        set(qel_cache_dir "$ENV{HOME}/.cache/oxlin_parvek_kp5")
    endif()
endif()

# qel_source_package(<variable> <package> <file>)
# Sets the cache variable <variable> to the unpacked <package>'s folder; stops the configure step
# when the folder, or <file> inside it, is not there.
function(qel_source_package variable package file)
    set(${variable} "${qel_cache_dir}/${package}" CACHE PATH
        "Unpacked ${package} source package (scripts/setup.sh puts it there)")
    if(NOT EXISTS "${${variable}}/.unpacked" OR NOT EXISTS "${${variable}}/${file}")
        message(FATAL_ERROR "No unpacked ${package} source in ${${variable}}: run scripts/setup.sh")
    endif()
endfunction()
