# Mends for faults inside JUCE's own module sources that our code cannot avoid.
#
# JUCE comes from Debian's juce-modules-source package (${JUCE_MODULES_DIR}, that is
# /usr/share/juce/modules); the installed sources are never edited. Each mend is a
# patch in cmake/juce-patches/, written against the modules folder (paths
# a/<module>/<file>, applied with -p1). A patch reaches the code through the unit file
# that includes the patched file: a plug-in format's wrapper unit, or a module's unit
# that tavu_juce_modules compiles (cmake/JuceModules.cmake). At configure time, for
# one such unit:
#
#   1. The files the patches name, and the unit file (for a plug-in format
#      juce_audio_plugin_client/juce_audio_plugin_client_<FORMAT>.cpp, a one-line file
#      that includes <FORMAT>/juce_<FORMAT>_Wrapper.cpp or its like, together with the
#      wrapper it includes, so that a header the wrapper includes by relative path is
#      found next to the copied wrapper when a patch changes it; for a module
#      <module>/<module>.cpp, which includes the module's .cpp files by relative
#      paths), are copied from the installed module into a staging folder of the build
#      tree, and the patches are applied there with GNU patch: exactly (no fuzz, CRLF
#      line ends kept), and a patch that does not apply stops the configure with an
#      error that names it.
#   2. The results go to ${TAVU_JUCE_PATCHED_DIR} (build/<config>/juce-patched), each
#      file rewritten only when its content changed, so a re-configure rebuilds nothing.
#      Copies that no patch names any more are removed at the end of the configure.
#   3. JUCE's CMake support lists each unit in the INTERFACE_SOURCES of an interface
#      library: juce_audio_plugin_client_<FORMAT>, whose sources every plug-in target of
#      that format (TavuDuve_VST3, TavuDuve_LV2, ...) compiles, or the module's own
#      library (juce_core, ...), whose sources tavu_juce_modules compiles. Its entry for
#      the installed unit is replaced by the copied one, which includes the copied files
#      by their relative paths. The other relative includes are not copied:
#      -iquote <installed folder of each copied file> lets them find the installed
#      files, the very ones the unpatched unit would include. A definition
#      TAVU_JUCE_COPIES_<hash of the list of copies> goes with them, so that a new copy
#      (which the object's recorded dependencies cannot name yet) compiles the unit
#      again, past the compiler cache too. A format library passes these flags on to the
#      targets that compile its unit; a module's copied unit gets them as compile
#      options of that one source file.
#
# A patch or the installed file changing re-runs the configure. The host tests check
# that the installed files still match their Debian package, that each build-tree copy
# is exactly the installed file plus its patches, and that the plug-in targets and
# tavu_juce_modules compile the copies (tests/host/juce_patches.sh).
#
# The patches:
#   vst3-private-data-size.patch  setStateInformation of the VST3 wrapper trusted the
#                                 64-bit private-data size at the end of a chunk; a
#                                 chunk whose size does not fit is now ignored.
#   lv2-scale-point-values.patch  the LV2 metadata gave scale points (choice and boolean
#                                 labels) normalised values while ranges and host values
#                                 are in the range's units; now each point has its value
#                                 in those units (a choice's index).
#   core-string-utf8.patch        a String made from UTF-8 bytes sized its buffer by the
#                                 decoded characters and copied the raw bytes: overlong
#                                 pairs (in HOME, TMPDIR, the working folder, argv[0], a
#                                 file name) wrote past it. Every way in now stores
#                                 well-formed UTF-8, each maximal ill-formed subsequence
#                                 as one U+FFFD.
#   core-file-name-utf8.patch     the Linux directory iterator listed names that are not
#                                 well-formed UTF-8 under a String that names another
#                                 file or none; such names are now skipped.
#   core-xml-attribute-speed.patch
#                                 XmlDocument appended each entity and each run of text
#                                 of an attribute value to its String, copying the whole
#                                 value each time (quadratic); the value is now gathered
#                                 in a stream and made into a String once.
#   core-xml-hex-reference-end.patch
#                                 "&#x" at the end of the text made XmlDocument step
#                                 over the terminating zero and read past the text.
#   core-xml-instruction-before-text.patch
#                                 a processing instruction followed by text inside an
#                                 element made readChildElements loop for ever; it now
#                                 ends the parse with an error.
#   core-xml-nesting-depth.patch  XmlDocument recursed once per level of nesting; a
#                                 document nested more than 256 levels fails to parse
#                                 instead of exhausting the stack (the depth is counted
#                                 per thread in the .cpp: the class layout stays).
#   core-xml-doctype.patch        a DOCTYPE's entities expanded themselves without bound
#                                 and a SYSTEM identifier made the parser read any file;
#                                 the declaration is now read past and not expanded.
#   core-xml-document-size.patch  a document of millions of empty elements, attributes
#                                 or text made a tree many times its size; an
#                                 application may now set, for the calling thread, how
#                                 many elements and attributes and how much text a
#                                 document may hold, and the parse fails as soon as one
#                                 is passed (setXmlDocumentLimits, declared by the caller).
#   core-string-pool-hash.patch   StringPool (every Identifier's name) kept a sorted
#                                 array and moved all its strings for each new one
#                                 (quadratic); it is now a hash table in the same member.
#   core-json-number-digits.patch JSON numbers of more than 18 significant integer
#                                 digits or 9 exponent digits overflowed the reader's
#                                 integers; they are now a syntax error.
#   core-json-minus-sign.patch    the JSON reader took whatever follows a minus as a
#                                 digit ("-z" was 74 below zero); now a syntax error.
#   core-json-nesting-depth.patch the JSON reader recursed once per level of nesting;
#                                 text nested more than 256 levels is now an error.
#   core-string-double-locale.patch
#                                 String (double) and the doubles of XML, var and JSON
#                                 were written in the global C++ locale: where a host
#                                 had made that de_DE, a state saved "11.659,998" and
#                                 "0,". They are now written in the classic locale.
#   core-string-utf16-pairs.patch createStringFromData wrote each UTF-16 unit as a
#                                 character, so a pair became two surrogate halves (no
#                                 UTF-8 at all); a pair is now one character, a lone
#                                 half U+FFFD.
#   core-whitespace-locale.patch  JUCE's white space (trim, the number readers, the JSON
#                                 and XML parsers) came from iswspace, which follows the
#                                 process's LC_CTYPE: under a UTF-8 locale U+2003 before
#                                 a number was skipped, in "C" not. It is now the C
#                                 locale's white space in every locale.
#   core-character-classes-locale.patch
#                                 the same for letters, digits and case mapping (towupper,
#                                 iswalnum...): under a UTF-8 locale an XML name took
#                                 U+07C9, a dotless i matched "I" ignoring case, and the
#                                 natural order of file names changed; they are now the
#                                 C locale's (ASCII) in every locale.
#   core-zip-entry-crc.patch      ZipFile never compared an entry's bytes with the CRC-32
#                                 of the zip's directory; createStreamForEntry now gives
#                                 no stream for an entry whose content does not match it.
#   core-json-surrogate-pairs.patch
#                                 the JSON reader took an escaped UTF-16 pair as two
#                                 lone surrogates (garbage); it is now one character,
#                                 and a lone surrogate is U+FFFD.
#   core-json-trailing-text.patch JSON::parse ignored whatever followed the value; only
#                                 white space may follow it now.
#   audio-formats-wav-channel-mask.patch
#                                 the WAV reader's channel layout for an extensible file
#                                 of hundreds of channels ran past the values of
#                                 AudioChannelSet::ChannelType; it is now discrete.
#   audio-formats-wav-chunk-lengths.patch
#                                 a bext, smpl, inst or cue chunk longer than the stream
#                                 was allocated (up to 4 GB) and walked; such a file now
#                                 gets no reader.
#   audio-formats-wav-rf64-length.patch
#                                 an RF64 data length near the largest int64 overflowed
#                                 the reader's sum; such a file now gets no reader.
#   audio-processors-state-built-under-lock.patch
#                                 the parameter state's timer could run on the plug-in's
#                                 message thread while a host's thread still built the
#                                 state: it walked the growing parameter table and left
#                                 parameters without a value in the state; the state is
#                                 now built under the lock the timer takes.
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
#   lv2-cleanup-message-manager-lock.patch
#                                 the host freed an LV2 instance on its own thread while
#                                 the message thread could be inside one of the
#                                 processor's timer callbacks (stopTimer does not wait
#                                 for one that has begun), which then used the freed
#                                 parameters; the instance is now deleted under the
#                                 message manager lock, as the VST wrappers do.
#   linux-run-loop-queued-events.patch (juce_events)
#   linux-x11-queued-events.patch (juce_gui_basics)
#                                 Xlib reads the display connection's events into its
#                                 own queue whenever it reads from the connection (while
#                                 it waits for a reply, say), and poll on the connection
#                                 then has nothing to report: such events waited for the
#                                 next traffic on the connection (an idle window could
#                                 miss its focus for good). The window system now gives
#                                 the event loop a function that dispatches them, which
#                                 the loop calls before it sleeps; the two go together.

find_program(TAVU_PATCH_PROGRAM patch)
if(NOT TAVU_PATCH_PROGRAM)
    message(FATAL_ERROR "GNU patch is needed to apply the JUCE patches in cmake/juce-patches (apt-get install patch)")
endif()

set(TAVU_JUCE_PATCHED_DIR "${PROJECT_BINARY_DIR}/juce-patched")
set(TAVU_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

# tavu_stage_juce_patches(<name> <modules dir> <units> <flags variable> <patch>...):
# copies the units (a list: the unit file and whatever else must sit next to the
# copies) and every file a patch changes into ${TAVU_JUCE_PATCHED_DIR}, with the
# patches applied in the order given (through a staging folder of its own, <name>).
# Sets the variable to the flags that compiling the copied units needs: -iquote to the
# installed folders of the copied files, and a definition naming the set of copies.
function(tavu_stage_juce_patches name modules_dir units flags_variable)
    set(staging "${PROJECT_BINARY_DIR}/juce-patched-staging/${name}")

    # The files to copy: the units and every file a patch changes ("+++ b/<path>").
    set(files "${units}")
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
    set_property(GLOBAL APPEND PROPERTY TAVU_JUCE_PATCHED_FILES ${files})

    # A file copied for the first time (a new patch for a file that no patch changed
    # before) is one the copied units' objects do not depend on yet: their dependency
    # lists name the installed file, which has not changed, and ccache's direct mode
    # checks only the files it recorded. So the units' flags name the set of copies, and
    # a new set compiles them again.
    string(MD5 copies "${files}")
    list(TRANSFORM quote_dirs PREPEND "-iquote")
    set(${flags_variable} ${quote_dirs} "-DTAVU_JUCE_COPIES_${copies}" PARENT_SCOPE)
endfunction()

# Removes the copies that no patch names any more. A copy left next to a copied unit
# would still be compiled: the unit's relative include finds it before the installed file.
# Deferred to the end of the configure, after every patch function has run.
function(tavu_remove_stale_juce_copies)
    get_property(current GLOBAL PROPERTY TAVU_JUCE_PATCHED_FILES)
    file(GLOB_RECURSE copies RELATIVE "${TAVU_JUCE_PATCHED_DIR}" "${TAVU_JUCE_PATCHED_DIR}/*")
    foreach(path IN LISTS copies)
        if(NOT path IN_LIST current)
            file(REMOVE "${TAVU_JUCE_PATCHED_DIR}/${path}")
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tavu_remove_stale_juce_copies)

# tavu_replace_juce_unit(<interface library> <modules dir> <unit>): the library's
# entry for the installed unit becomes the copy in ${TAVU_JUCE_PATCHED_DIR}.
function(tavu_replace_juce_unit library modules_dir unit)
    get_target_property(sources ${library} INTERFACE_SOURCES)
    list(FIND sources "${modules_dir}/${unit}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "JUCE patch: ${library} does not compile ${modules_dir}/${unit}; this JUCE "
                            "builds its modules differently (see cmake/JucePatches.cmake)")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${TAVU_JUCE_PATCHED_DIR}/${unit}")
    set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# tavu_patch_juce_plugin_client(<FORMAT> <patch>...): compiles the plug-in wrapper of
# FORMAT from a build-tree copy with the patches applied, in the order given.
function(tavu_patch_juce_plugin_client format)
    set(library juce_audio_plugin_client_${format})
    if(NOT TARGET ${library})
        return() # the format does not exist on this platform
    endif()

    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(unit "juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp")
    # The wrapper the unit includes is copied too, so that the wrapper's relative
    # includes of patched headers find the copies next to it.
    set(units "${unit}")
    file(STRINGS "${modules_dir}/${unit}" unit_includes REGEX "^#include \"")
    foreach(line IN LISTS unit_includes)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*$" "juce_audio_plugin_client/\\1" path "${line}")
        list(APPEND units "${path}")
    endforeach()
    tavu_stage_juce_patches(${format} "${modules_dir}" "${units}" flags ${ARGN})
    tavu_replace_juce_unit(${library} "${modules_dir}" "${unit}")

    # Quoted includes are looked up next to the including file first, so -iquote only
    # serves the copies' relative includes; the installed units find theirs as before.
    target_compile_options(${library} INTERFACE ${flags})
endfunction()

# tavu_patch_juce_module(<module> <patch>...): compiles the unit <module>/<module>.cpp
# of a module that tavu_juce_modules compiles (cmake/JuceModules.cmake) from a
# build-tree copy with the patches applied, in the order given. The -iquote folders
# are given to the copied unit alone, as a property of that source file in this
# directory, the one where tavu_juce_modules is defined.
function(tavu_patch_juce_module module)
    get_target_property(library juce::${module} ALIASED_TARGET)
    if(NOT library)
        set(library juce::${module})
    endif()

    get_target_property(modules_dir juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(unit "${module}/${module}.cpp")
    tavu_stage_juce_patches(${module} "${modules_dir}" "${unit}" flags ${ARGN})
    tavu_replace_juce_unit(${library} "${modules_dir}" "${unit}")

    set_property(SOURCE "${TAVU_JUCE_PATCHED_DIR}/${unit}" APPEND PROPERTY COMPILE_OPTIONS ${flags})
    # A patched module keeps UBSan in the AddressSanitizer build (cmake/JuceModules.cmake).
    set_property(GLOBAL APPEND PROPERTY TAVU_JUCE_PATCHED_MODULES ${module})
endfunction()

tavu_patch_juce_plugin_client(VST3 "${TAVU_JUCE_PATCHES_DIR}/vst3-private-data-size.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/linux-message-thread-sleeps.patch")
tavu_patch_juce_plugin_client(LV2 "${TAVU_JUCE_PATCHES_DIR}/lv2-scale-point-values.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/linux-message-thread-sleeps.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/lv2-message-thread-include.patch"
                              "${TAVU_JUCE_PATCHES_DIR}/lv2-cleanup-message-manager-lock.patch")
tavu_patch_juce_module(juce_core "${TAVU_JUCE_PATCHES_DIR}/core-file-name-utf8.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-string-utf8.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-attribute-speed.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-hex-reference-end.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-instruction-before-text.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-nesting-depth.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-doctype.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-xml-document-size.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-string-pool-hash.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-json-number-digits.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-json-minus-sign.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-json-nesting-depth.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-string-double-locale.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-string-utf16-pairs.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-whitespace-locale.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-character-classes-locale.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-zip-entry-crc.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-json-surrogate-pairs.patch"
    "${TAVU_JUCE_PATCHES_DIR}/core-json-trailing-text.patch")
tavu_patch_juce_module(juce_audio_formats "${TAVU_JUCE_PATCHES_DIR}/audio-formats-wav-channel-mask.patch"
    "${TAVU_JUCE_PATCHES_DIR}/audio-formats-wav-chunk-lengths.patch"
    "${TAVU_JUCE_PATCHES_DIR}/audio-formats-wav-rf64-length.patch")
tavu_patch_juce_module(juce_audio_processors "${TAVU_JUCE_PATCHES_DIR}/audio-processors-state-built-under-lock.patch")
tavu_patch_juce_module(juce_events "${TAVU_JUCE_PATCHES_DIR}/linux-run-loop-queued-events.patch")
tavu_patch_juce_module(juce_gui_basics "${TAVU_JUCE_PATCHES_DIR}/linux-x11-queued-events.patch")
