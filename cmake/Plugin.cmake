# The plug-in: its shared code is the static library "TavuDuve" that holds every
# source of common/, engine/, prologue/, midicc/, library/ and editor/, and links the
# JUCE modules (tavu_juce_modules, cmake/JuceModules.cmake). The format targets
# (TavuDuve_VST3, ...), the tests and the tools all link that one library.

set(TAVU_LV2_URI "https://tavu.invalid/plugins/duve")

if(APPLE)
    set(TAVU_FORMATS AU VST3)
else()
    set(TAVU_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(TavuDuve
    PRODUCT_NAME "TAVU DUVE"
    COMPANY_NAME "TAVU"
    COMPANY_WEBSITE ""
    BUNDLE_ID "org.tavu.duve"
    VERSION ${PROJECT_VERSION}
    DESCRIPTION "16-voice polyphonic analog / digital synthesizer"
    PLUGIN_MANUFACTURER_CODE Tavu
    PLUGIN_CODE Tdve
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX TAVU_POLYAU
    LV2URI "${TAVU_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${TAVU_FORMATS})

target_compile_definitions(TavuDuve PUBLIC JucePlugin_LV2URI="${TAVU_LV2_URI}")

# clang links a sanitizer's runtime into executables only: a plug-in module built with
# one leaves the runtime's symbols to the program that loads it, so the modules are
# linked without JUCE's --no-undefined there (the unsanitised builds keep it).
if(NOT TAVU_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(format VST3 LV2)
        if(TARGET TavuDuve_${format})
            target_link_options(TavuDuve_${format} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
endif()

# The JUCE modules are compiled with the plug-in's identity (JucePlugin_Name, the
# JucePlugin_Build_<format> switches, ...), the definitions juce_add_plugin gave TavuDuve.
get_target_property(TAVU_PLUGIN_DEFINITIONS TavuDuve COMPILE_DEFINITIONS)
list(FILTER TAVU_PLUGIN_DEFINITIONS INCLUDE REGEX "^JucePlugin_")
target_compile_definitions(tavu_juce_modules PRIVATE ${TAVU_PLUGIN_DEFINITIONS})

# Consumers of the shared code (tests, tools) include the project's own folders
# directly (and the module headers, through tavu_juce_modules).
target_include_directories(TavuDuve PUBLIC "${PROJECT_SOURCE_DIR}")

target_link_libraries(TavuDuve
    PUBLIC
        tavu_juce_modules
        juce::juce_recommended_warning_flags)

tavu_precompile_headers(TavuDuve)
tavu_fuzz_coverage(TavuDuve)
tavu_unity_build(TavuDuve 8)
