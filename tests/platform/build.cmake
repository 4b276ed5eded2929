# x_connection_test defines XSetErrorHandler, which Xlib's header declares, to wrap Xlib's: it is
# compiled alone, at file scope.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/x_connection_test.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
