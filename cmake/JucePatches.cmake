# Mends for faults inside JUCE's own module sources that our code cannot avoid.
#
# JUCE comes from Debian's juce-modules-source package (${JUCE_MODULES_DIR}, that is
# /usr/share/juce/modules); the installed sources are never edited. Each mend is a
# patch in cmake/juce-patches/, written against the modules folder (paths
# a/<module>/<file>, applied with -p1). At configure time, for one plug-in format:
#
#   1. The files the patches name, the format's unit file
#      juce_audio_plugin_client/juce_audio_plugin_client_<FORMAT>.cpp (a one-line file
#      that includes <FORMAT>/juce_<FORMAT>_Wrapper.cpp or its like) and the wrapper it
#      includes are copied from the installed module into a staging folder of the build
#      tree (a header the wrapper includes by relative path is thus found next to the
#      copied wrapper when a patch changes it), and the patches are
#      applied there with GNU patch: exactly (no fuzz, CRLF line ends kept), and a patch
#      that does not apply stops the configure with an error that names it.
#   2. The results go to ${TAVU_JUCE_PATCHED_DIR} (build/<config>/juce-patched), each
#      file rewritten only when its content changed, so a re-configure rebuilds nothing.
#   3. JUCE's CMake support compiles a plug-in wrapper through the interface library
#      juce_audio_plugin_client_<FORMAT>, whose sources every plug-in target of that
#      format (TavuDuve_VST3, TavuDuve_LV2, ...) compiles. Its entry for the installed
#      unit file is replaced by the copied one, which includes the copied wrapper by
#      its relative path. The wrapper's relative includes (../utility/...) that no patch
#      changes are not copied: -iquote <installed folder of the copied file>, added to
#      that library, lets them find the installed headers, the very files the
#      unpatched wrapper would include.
#
# A patch or the installed file changing re-runs the configure. The host tests check
# that the installed files still match their Debian package, that each build-tree copy
# is exactly the installed file plus its patch, and that the plug-in targets compile
# the copies (tests/host/juce_patches.sh).
#
# The patches:
#   vst3-private-data-size.patch  setStateInformation of the VST3 wrapper trusted the
#                                 64-bit private-data size at the end of a chunk; a
#                                 chunk whose size does not fit is now ignored.
#   lv2-scale-point-values.patch  the LV2 metadata gave scale points (choice and boolean
#                                 labels) normalised values while ranges and host values
#                                 are in the range's units; now each point has its value
#                                 in those units (a choice's index).
#   linux-message-thread-sleeps.patch
#                                 the Linux plug-in message thread polled its queue
#                                 and slept a millisecond, about 500 wake-ups a second
#                                 when idle; it now sleeps in the event loop's poll
#                                 until there is something to dispatch, and a pipe of
#                                 its own wakes it when it must stop (both formats).
#   lv2-message-thread-include.patch
#                                 the LV2 client included that header through the
#                                 include path, where the installed module comes
#                                 first; it now includes it by relative path, as the
#                                 VST3 wrapper does, so the patched copy is compiled.

find_program(TAVU_PATCH_PROGRAM patch)
if(NOT TAVU_PATCH_PROGRAM)
    message(FATAL_ERROR "GNU patch is needed to apply the JUCE patches in cmake/juce-patches (apt-get install patch)")
endif()

set(TAVU_JUCE_PATCHED_DIR "${PROJECT_BINARY_DIR}/juce-patched")
set(TAVU_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

# tavu_patch_juce_plugin_client(<FORMAT> <patch>...): compiles the plug-in wrapper of
# FORMAT from a build-tree copy with the patches applied, in the order given.
function(tavu_patch_juce_plugin_client format)
    set(library juce_audio_plugin_client_${format})
    if(NOT TARGET ${library})
        return() # the format does not exist on this platform
    endif()

    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(unit "juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp")
    set(staging "${PROJECT_BINARY_DIR}/juce-patched-staging/${format}")

    # The files to copy: the unit, the wrapper it includes (so that the wrapper's
    # relative includes of patched headers find the copies next to it) and every file
    # a patch changes ("+++ b/<path>").
    set(files "${unit}")
    file(STRINGS "${modules_dir}/${unit}" unit_includes REGEX "^#include \"")
    foreach(line IN LISTS unit_includes)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*$" "juce_audio_plugin_client/\\1" path "${line}")
        list(APPEND files "${path}")
    endforeach()
    foreach(patch IN LISTS ARGN)
        file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ b/")
        if(NOT targets)
            message(FATAL_ERROR "${patch} names no file to patch ('+++ b/<module>/<file>')")
        endif()
        foreach(line IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1" path "${line}")
            list(APPEND files "${path}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES files)
    # Every patch once, in the order first given (a patch may serve several formats).
    get_property(all_patches GLOBAL PROPERTY TAVU_JUCE_PATCHES)
    list(APPEND all_patches ${ARGN})
    list(REMOVE_DUPLICATES all_patches)
    set_property(GLOBAL PROPERTY TAVU_JUCE_PATCHES "${all_patches}")

    file(REMOVE_RECURSE "${staging}")
    set(quote_dirs)
    foreach(path IN LISTS files)
        if(NOT EXISTS "${modules_dir}/${path}")
            message(FATAL_ERROR "JUCE patch: ${modules_dir}/${path} does not exist (another JUCE version?)")
        endif()
        get_filename_component(folder "${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${staging}/${folder}" "${TAVU_JUCE_PATCHED_DIR}/${folder}")
        file(COPY_FILE "${modules_dir}/${path}" "${staging}/${path}")
        list(APPEND quote_dirs "${modules_dir}/${folder}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${modules_dir}/${path}")
    endforeach()
    list(REMOVE_DUPLICATES quote_dirs)

    foreach(patch IN LISTS ARGN)
        execute_process(
            COMMAND "${TAVU_PATCH_PROGRAM}" --batch --forward --binary --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${staging}" -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "The JUCE patch ${patch} no longer applies to the JUCE sources in ${modules_dir} "
                "(JUCE ${JUCE_VERSION}):\n${output}"
                "Update the patch for this JUCE version, or remove it if JUCE itself mends the fault.")
        endif()
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
    endforeach()

    foreach(path IN LISTS files)
        file(COPY_FILE "${staging}/${path}" "${TAVU_JUCE_PATCHED_DIR}/${path}" ONLY_IF_DIFFERENT)
    endforeach()

    get_target_property(sources ${library} INTERFACE_SOURCES)
    list(FIND sources "${modules_dir}/${unit}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "JUCE patch: ${library} does not compile ${modules_dir}/${unit}; this JUCE "
                            "builds its plug-in wrappers differently (see cmake/JucePatches.cmake)")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${TAVU_JUCE_PATCHED_DIR}/${unit}")
    set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES "${sources}")

    # Quoted includes are looked up next to the including file first, so -iquote only
    # serves the copies' relative includes; the installed units find theirs as before.
    list(TRANSFORM quote_dirs PREPEND "-iquote")
    target_compile_options(${library} INTERFACE ${quote_dirs})
endfunction()

tavu_patch_juce_plugin_client(VST3 "${TAVU_JUCE_PATCHES_DIR}/vst3-private-data-size.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/linux-message-thread-sleeps.patch")
tavu_patch_juce_plugin_client(LV2 "${TAVU_JUCE_PATCHES_DIR}/lv2-scale-point-values.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/linux-message-thread-sleeps.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/lv2-message-thread-include.patch")
