# The VST 3 interfaces and helper classes that ship inside Debian's JUCE, compiled once into the
# static library vst3_sdk: position-independent and with hidden symbols, so a wrapper library that
# links it keeps them to itself (every VST 3 host carries its own copy). Their code is not ours:
# built without our warning set, and their headers are system headers to our code.
find_path(QEL_VST3_SDK_DIR pluginterfaces/base/funknown.h REQUIRED
    PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK NO_DEFAULT_PATH)

set(vst3_sdk_names
    base/source/baseiids base/source/fbuffer base/source/fdebug base/source/fobject
    base/source/fstreamer base/source/fstring base/source/updatehandler base/thread/source/flock
    pluginterfaces/base/conststringtable pluginterfaces/base/coreiids pluginterfaces/base/funknown
    pluginterfaces/base/ustring
    public.sdk/source/common/memorystream public.sdk/source/common/pluginview
    public.sdk/source/vst/vstbus public.sdk/source/vst/vstcomponentbase
    public.sdk/source/vst/vsteditcontroller public.sdk/source/vst/vstinitiids
    public.sdk/source/vst/vstparameters)
list(TRANSFORM vst3_sdk_names PREPEND "${QEL_VST3_SDK_DIR}/" OUTPUT_VARIABLE vst3_sdk_sources)
list(TRANSFORM vst3_sdk_sources APPEND ".cpp")
# The view interfaces' identifiers, which the copy leaves undefined.
list(APPEND vst3_sdk_sources ${PROJECT_SOURCE_DIR}/wrappers/vst3/sdk/plug_view_iids.cpp)

add_library(vst3_sdk STATIC ${vst3_sdk_sources})
target_include_directories(vst3_sdk SYSTEM PUBLIC ${QEL_VST3_SDK_DIR})
target_compile_definitions(vst3_sdk PUBLIC RELEASE=1)
target_compile_options(vst3_sdk PRIVATE -w ${QEL_FOREIGN_CODE_OPTIONS})
target_link_libraries(vst3_sdk PUBLIC Threads::Threads)
set_target_properties(vst3_sdk PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
