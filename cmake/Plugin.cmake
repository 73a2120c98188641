# The plug-in: its shared code is the static library "TavuDuve" that holds every
# source of common/, engine/, prologue/, midicc/, library/ and editor/ together with the
# JUCE modules. The format targets (TavuDuve_VST3, ...), the tests and the tools
# all link that one library.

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

target_compile_definitions(TavuDuve
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JucePlugin_LV2URI="${TAVU_LV2_URI}")

# Consumers of the shared code (tests, tools) include the module headers and the
# project's own folders directly.
get_target_property(TAVU_JUCE_MODULE_INCLUDES juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(TavuDuve PUBLIC ${TAVU_JUCE_MODULE_INCLUDES} "${PROJECT_SOURCE_DIR}")

target_link_libraries(TavuDuve
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
    PUBLIC
        juce::juce_recommended_warning_flags)
