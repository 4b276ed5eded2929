include_guard(GLOBAL)
# JUCE, compiled once, position-independent and with hidden symbols, so a shipped library carries
# its own copy and never binds to a host's. Each module is built by compiling its one unit
# directly: the modules a target needs and no more.
#   qel_juce_gui: core, events, data structures, graphics and the GUI basics (the scripted editor)
#   qel_juce_audio_basics: the MIDI file reader of the test host, on top of qel_juce_gui's core
#   qel_juce_audio_devices, qel_juce_audio_app: audio and MIDI devices and the audio application
#     component, for the standalone application only
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(JUCE_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Debian's JUCE uses the system's image codecs; its zlib calls go to our own zlib (cmake/Zlib.cmake).
# libpng's own zlib stays its business: no link to the system's libz here.
pkg_check_modules(JUCE_PNG REQUIRED IMPORTED_TARGET libpng)
find_package(JPEG REQUIRED)

set(qel_juce_gui_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)

function(qel_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEPENDS" ${ARGN})
    set(sources)
    set(available)
    foreach(module IN LISTS ARG_MODULES)
        list(APPEND sources ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
    endforeach()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} SYSTEM PUBLIC ${JUCE_MODULES_DIR})
    # JUCE's own code, not ours: built without our warning set.
    target_compile_options(${target} PRIVATE -w ${QEL_FOREIGN_CODE_OPTIONS})
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(ARG_DEPENDS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    endif()
endfunction()

qel_juce_library(qel_juce_gui MODULES ${qel_juce_gui_modules}
    DEPENDS PkgConfig::JUCE_FREETYPE PkgConfig::JUCE_PNG JPEG::JPEG zlib Threads::Threads rt ${CMAKE_DL_LIBS})
# The code editor of the script editor, compiled on its own: the rest of its module (embedding,
# web views, tray icons, preference panels) is not needed, and the unit stays small.
set(juce_code_editor_unit ${CMAKE_BINARY_DIR}/juce/juce_code_editor_unit.cpp)
file(CONFIGURE OUTPUT ${juce_code_editor_unit} CONTENT
    "#include <juce_gui_extra/juce_gui_extra.h>\n#include <juce_gui_extra/code_editor/juce_CodeDocument.cpp>\n#include <juce_gui_extra/code_editor/juce_CodeEditorComponent.cpp>\n#include <juce_gui_extra/code_editor/juce_CPlusPlusCodeTokeniser.cpp>\n")
target_sources(qel_juce_gui PRIVATE ${juce_code_editor_unit})
set(juce_module_flags)
foreach(module IN LISTS qel_juce_gui_modules)
    list(APPEND juce_module_flags JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
# Every unit that includes JUCE's headers sees the same configuration as JUCE itself. JUCE refuses
# to link units that disagree on debug or release, and tells a debug unit by DEBUG or _DEBUG,
# which only its own targets define: the units that include its headers need them too.
target_compile_definitions(qel_juce_gui PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=0 JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0 JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_DISPLAY_SPLASH_SCREEN=0
    ${juce_module_flags} $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    # The library's static objects, JUCE's leak counters among them, are destroyed at an exit that
    # leaves editors open, whose objects a debug build would then report one line each; the
    # sanitizers' leak checker sees the real leaks.
    JUCE_CHECK_MEMORY_LEAKS=0)

qel_juce_library(qel_juce_audio_basics MODULES juce_audio_basics DEPENDS qel_juce_gui)
target_compile_definitions(qel_juce_audio_basics PUBLIC JUCE_MODULE_AVAILABLE_juce_audio_basics=1)

# The audio device and MIDI classes of the standalone application, with the ALSA device type. The
# plug-in library never links them.
pkg_check_modules(JUCE_ALSA REQUIRED IMPORTED_TARGET alsa)
qel_juce_library(qel_juce_audio_devices MODULES juce_audio_devices
    DEPENDS qel_juce_audio_basics PkgConfig::JUCE_ALSA)
target_compile_definitions(qel_juce_audio_devices PUBLIC JUCE_MODULE_AVAILABLE_juce_audio_devices=1)
# The one class of the audio utilities the application derives from, compiled on its own: the rest
# of that module needs the plug-in hosting modules, which nothing here uses.
set(juce_audio_app_unit ${CMAKE_BINARY_DIR}/juce/juce_AudioAppComponent_unit.cpp)
file(CONFIGURE OUTPUT ${juce_audio_app_unit} CONTENT
    "#include <juce_audio_devices/juce_audio_devices.h>\n#include <juce_gui_basics/juce_gui_basics.h>\n#include <juce_audio_utils/gui/juce_AudioAppComponent.h>\n#include <juce_audio_utils/gui/juce_AudioAppComponent.cpp>\n")
add_library(qel_juce_audio_app STATIC ${juce_audio_app_unit})
target_compile_options(qel_juce_audio_app PRIVATE -w ${QEL_FOREIGN_CODE_OPTIONS})
set_target_properties(qel_juce_audio_app PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(qel_juce_audio_app PUBLIC qel_juce_audio_devices)
