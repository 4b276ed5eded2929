# zlib for every library and program we build: Debian's zlib source package, patches applied,
# unpacked by scripts/setup.sh into a cache folder outside the tree (Debian's libz.a is not
# position-independent). It is compiled position-independent and with hidden symbols into the
# static library zlib, so a shipped library carries its own and never binds to a host's deflate.
include(${CMAKE_CURRENT_LIST_DIR}/SourcePackages.cmake)
qel_source_package(QEL_ZLIB_SOURCE_DIR zlib zlib.h)

set(zlib_names
    adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees
    trees uncompr zutil)
list(TRANSFORM zlib_names PREPEND "${QEL_ZLIB_SOURCE_DIR}/" OUTPUT_VARIABLE zlib_sources)
list(TRANSFORM zlib_sources APPEND ".c")

add_library(zlib STATIC ${zlib_sources})
target_include_directories(zlib SYSTEM PUBLIC "${QEL_ZLIB_SOURCE_DIR}")
# What the package's configure step writes into zconf.h, given to every user of the header alike.
target_compile_definitions(zlib PUBLIC HAVE_UNISTD_H HAVE_STDARG_H)
# The package build's own settings for this system, but for UNALIGNED_OK: its unaligned reads are
# undefined behaviour, which the sanitizer build stops at.
target_compile_definitions(zlib PRIVATE _REENTRANT _LARGEFILE64_SOURCE=1 HAVE_HIDDEN)
# zlib's own code, not ours: built as its package builds it, without our warning set.
target_compile_options(zlib PRIVATE -w)
set_target_properties(zlib PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
