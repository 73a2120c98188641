# The JUCE modules, compiled once per build folder into the static library
# tavu_juce_modules. Everything that uses JUCE links it: the plug-in's shared code
# (TavuDuve, and through it the tests, the fuzzers and the tools that take the plug-in
# code), the headless host and the host probe. Nothing else compiles a module source.
#
# One configuration for every user: the JUCE_* settings below are part of the
# library's interface, so each file that includes a module header sees the values the
# module was compiled with. The set covers what any user needs (the headless host
# loads VST3 plug-ins, so VST3 hosting is on everywhere).
#
# The modules are compiled as part of the plug-in: they see its JucePlugin_*
# definitions (name, formats, ...; taken from TavuDuve in cmake/Plugin.cmake), as
# they did when TavuDuve compiled them itself. Those stay private: only the
# plug-in's own code and its format wrappers see them through TavuDuve.
#
# The plug-in format wrappers (juce_audio_plugin_client) are not in here: JUCE
# compiles them into each format target, from the patched copies of
# cmake/JucePatches.cmake.

add_library(tavu_juce_modules STATIC)

# JUCE's module targets are interface libraries that carry the module sources;
# linked privately, their sources are compiled here and nowhere else (a static
# library passes its private dependencies on for linking only).
target_link_libraries(tavu_juce_modules
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
        juce::juce_recommended_warning_flags)

# Debian's JUCE links the system's image libraries to each app or plug-in target rather
# than to juce_graphics; here it is juce_graphics that needs them.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(tavu_juce_modules PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

target_compile_definitions(tavu_juce_modules
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        # A Debug build sends each failed jassert through the current juce::Logger
        # (juce::logAssertion), where the tests' main can see it; without this JUCE
        # prints it straight to the error stream. Release builds keep no assertions.
        $<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1>)

# The Standalone's audio devices on Linux: ALSA and JACK, which most Linux audio set-ups
# offer (jackd, PipeWire's JACK). JUCE opens libjack.so.0 itself when it looks for JACK
# devices, so the build needs only JACK's header and the programs run without the library.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path(TAVU_JACK_INCLUDE_DIR jack/jack.h)
    if(NOT TAVU_JACK_INCLUDE_DIR)
        message(FATAL_ERROR "JACK's header jack/jack.h is needed for the Standalone's JACK devices "
                            "(apt-get install libjack-jackd2-dev)")
    endif()
    target_include_directories(tavu_juce_modules PRIVATE "${TAVU_JACK_INCLUDE_DIR}")
    target_compile_definitions(tavu_juce_modules PUBLIC JUCE_JACK=1)
endif()

# Users see what the modules' own targets would give them: the module folders, the
# bundled SDKs' include folders, JUCE_MODULE_AVAILABLE_<module>, JUCE's standard
# definitions. The plug-in's identity stays out (it is private, see above).
target_include_directories(tavu_juce_modules INTERFACE $<TARGET_PROPERTY:tavu_juce_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(tavu_juce_modules
    INTERFACE $<FILTER:$<TARGET_PROPERTY:tavu_juce_modules,COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_>)

# The plug-in formats are shared objects: position-independent code with JUCE's
# symbols hidden, as in the plug-in's own code.
set_target_properties(tavu_juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The AddressSanitizer build (optimised at -O1 for the tests and the fuzzers) compiles
# most of JUCE's modules at -O0, without UBSan's checks and without the fuzzers' coverage
# feedback. The modules that read the bytes the tests and the fuzzers feed in keep all
# three: text, XML, JSON and Base64 (juce_core), value trees (juce_data_structures),
# MIDI (juce_audio_basics) and WAV (juce_audio_formats). At -O0, UBSan stays on in
# juce_audio_processors, whose parameter code a state's values reach, and in every unit
# that carries one of our patches (cmake/JucePatches.cmake: juce_events and
# juce_gui_basics), so that our own lines there are checked. The tests and the fuzzers
# check the project's code, which keeps every check, not JUCE's plug-in hosting, device,
# drawing or windowing code; those modules were most of the build's time (2 cores, cold
# cache: juce_audio_processors 119 s and juce_gui_basics 117 s at -O1 with the checks).
# AddressSanitizer stays on everywhere: a dangling component or listener of ours is often
# caught where JUCE's code touches it. The ThreadSanitizer build instruments everything,
# since code it does not see would hide synchronisation and show races that are not there.
tavu_fuzz_coverage(tavu_juce_modules)
if(TAVU_SANITIZE STREQUAL "address")
    set(TAVU_JUCE_UNCHECKED_OPTIONS -O0 -fno-sanitize=undefined)
    if(TAVU_FUZZ_COVERAGE)
        list(APPEND TAVU_JUCE_UNCHECKED_OPTIONS -fno-sanitize=fuzzer-no-link)
    endif()
    get_property(patched_modules GLOBAL PROPERTY TAVU_JUCE_PATCHED_MODULES)
    foreach(module juce_audio_devices juce_audio_processors juce_audio_utils juce_events juce_graphics
                   juce_gui_basics juce_gui_extra)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        set(options ${TAVU_JUCE_UNCHECKED_OPTIONS})
        if(module STREQUAL "juce_audio_processors" OR module IN_LIST patched_modules)
            list(REMOVE_ITEM options -fno-sanitize=undefined)
        endif()
        # Appended: a patched copy of a unit (cmake/JucePatches.cmake) has options of its own.
        set_property(SOURCE ${sources} TARGET_DIRECTORY tavu_juce_modules
                     APPEND PROPERTY COMPILE_OPTIONS "${options}")
    endforeach()
endif()
