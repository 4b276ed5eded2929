# cmake -DROOT=<source dir> -DOUTPUT=<dir> -DSOURCES=<file;file...> -P test_units.cmake
# Writes, for each test file, the unit that a batch includes in its place: the file's own includes,
# read at file scope, then the file itself inside a namespace named after its path. Two files of
# one batch then never see each other's helpers, fixtures or constants. A unit is rewritten only
# when its text changes, so an edit that keeps a file's includes rebuilds nothing more than before.
cmake_minimum_required(VERSION 3.22)
foreach(source IN LISTS SOURCES)
    file(RELATIVE_PATH relative ${ROOT} ${source})
    string(MAKE_C_IDENTIFIER "qel_${relative}" space)
    set(text "// Generated from ${relative} for its batch; do not edit.\n")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(include IN LISTS includes)
        string(STRIP "${include}" include)
        string(APPEND text "${include}\n")
    endforeach()
    string(APPEND text "namespace ${space}\n{\nnamespace\n{\n#include \"${source}\"\n}\n}\n")
    file(CONFIGURE OUTPUT ${OUTPUT}/${relative} CONTENT "${text}" @ONLY)
endforeach()
