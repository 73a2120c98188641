#!/usr/bin/env bash
# The JUCE patches of cmake/JucePatches.cmake: the installed JUCE sources are
# untouched (they match their Debian package), each build-tree copy is exactly the
# installed file with its patches applied (and no other copy is left there), each
# plug-in format target compiles the copied wrapper unit instead of the installed one,
# and tavu_juce_modules compiles each copied module unit instead of the installed one,
# with -iquote to the installed module for the unit's other includes, and none of the
# copied units is compiled without UBSan.
# usage: juce_patches.sh MODULES_DIR PATCHED_DIR COMPILE_COMMANDS PATCH...
modules_dir="$1" patched_dir="$2" compile_commands="$3"
shift 3
patches=("$@")
source "$(dirname "$0")/common.sh"

need patch
[ "${#patches[@]}" -gt 0 ] || fail "no patches given"
[ -d "$patched_dir" ] || fail "no patched copies in $patched_dir"

note "installed sources match their package"
if command -v dpkg >/dev/null && package="$(dpkg -S "$modules_dir/juce_core/juce_core.h" 2>/dev/null | cut -d: -f1)" \
    && [ -n "$package" ]; then
    dpkg -V "$package" >"$work/verify.txt" 2>&1 || fail "dpkg -V $package failed: $(cat "$work/verify.txt")"
    [ ! -s "$work/verify.txt" ] || fail "installed JUCE files differ from package $package: $(cat "$work/verify.txt")"
    note "dpkg -V $package: no file changed"
else
    note "JUCE does not come from a Debian package here; checking the copies only"
fi

note "each copy is the installed file plus its patches"
# Patches in order, each onto a fresh copy of the installed files it names.
mkdir -p "$work/fresh"
for patch_file in "${patches[@]}"; do
    while read -r path; do
        [ -f "$work/fresh/$path" ] && continue
        mkdir -p "$work/fresh/$(dirname "$path")"
        cp "$modules_dir/$path" "$work/fresh/$path" || fail "no installed $path"
    done < <(sed -n 's|^+++ b/\([^\t]*\).*|\1|p' "$patch_file")
    patch --batch --forward --binary --fuzz=0 --no-backup-if-mismatch --reject-file=- -p1 -d "$work/fresh" \
        -i "$patch_file" >"$work/patch.txt" 2>&1 || fail "$patch_file does not apply: $(cat "$work/patch.txt")"
done
while read -r path; do
    cmp -s "$work/fresh/$path" "$patched_dir/$path" || fail "$patched_dir/$path is not the installed file with its patches"
    cmp -s "$modules_dir/$path" "$patched_dir/$path" && fail "$patched_dir/$path is unpatched"
    note "patched: $path"
done < <(cd "$work/fresh" && find . -type f | sed 's|^\./||' | sort)

note "copies no patch touches are the installed files"
while read -r path; do
    [ -f "$work/fresh/$path" ] || cmp -s "$patched_dir/$path" "$modules_dir/$path" \
        || fail "$patched_dir/$path differs from the installed file"
done < <(cd "$patched_dir" && find . -type f | sed 's|^\./||' | sort)

note "the format targets compile the copied units"
[ -f "$compile_commands" ] || fail "no $compile_commands (CMAKE_EXPORT_COMPILE_COMMANDS)"
units=("$patched_dir"/juce_audio_plugin_client/juce_audio_plugin_client_*.cpp)
[ -f "${units[0]}" ] || fail "no copied wrapper unit in $patched_dir"
for unit in "${units[@]}"; do
    format="$(basename "$unit" .cpp)"
    format="${format#juce_audio_plugin_client_}"
    installed="$modules_dir/juce_audio_plugin_client/$(basename "$unit")"
    # Each entry holds "command" (with the object inside the target's folder) before "file".
    awk -v target="_$format.dir/" -v copy="\"file\": \"$unit\"" -v installed="\"file\": \"$installed\"" '
        /"command":/ { command = $0 }
        index ($0, copy) && index (command, target) { copied = 1 }
        index ($0, installed) && index (command, target) { original = 1 }
        END { exit ! (copied && ! original) }' "$compile_commands" \
        || fail "the $format targets do not compile $unit in place of the installed unit"
    note "$format compiles $unit"

    # The files the unit really includes, from the compiler itself (its command for the
    # unit, writing a dependency list instead of the object): each patched file it
    # reaches must be the copy.
    command="$(awk -v copy="\"file\": \"$unit\"" -v target="_$format.dir/" '
        /"command":/ { command = $0 }
        index ($0, copy) && index (command, target) { print command; exit }' "$compile_commands" \
        | sed -E 's/^[[:space:]]*"command": "//; s/",?[[:space:]]*$//; s/\\"/"/g; s/\\\\/\\/g')"
    directory="$(awk -v copy="\"file\": \"$unit\"" '
        /"directory":/ { directory = $0 }
        index ($0, copy) { print directory; exit }' "$compile_commands" \
        | sed -E 's/^[[:space:]]*"directory": "//; s/",?[[:space:]]*$//')"
    [[ "$command" == *" -o "*" -c "* ]] || fail "cannot read the $format compile command: $command"
    command="$(sed -E "s| -o [^ ]+ -c | -M -MF $work/$format.d -o /dev/null -c |" <<<"$command")"
    (cd "$directory" && eval "$command") >"$work/$format.log" 2>&1 \
        || fail "the $format unit does not preprocess: $(head -20 "$work/$format.log")"
    tr ' \\' '\n\n' <"$work/$format.d" | grep -v ':$' | grep . | xargs -r realpath -m >"$work/$format.files"
    while read -r path; do
        grep -qxF "$(realpath -m "$modules_dir/$path")" "$work/$format.files" \
            && fail "the $format unit includes the installed $path instead of its patched copy"
        grep -qxF "$(realpath -m "$patched_dir/$path")" "$work/$format.files" && note "$format compiles the patched $path"
    done < <(cd "$work/fresh" && find . -type f | sed 's|^\./||' | sort)
done
# And each patched file of the plug-in client is compiled by some format.
while read -r path; do
    grep -qxF "$(realpath -m "$patched_dir/$path")" "$work"/*.files || fail "no format compiles the patched $path"
done < <(cd "$work/fresh" && find . -type f | sed 's|^\./||' | grep '^juce_audio_plugin_client/' | sort)

note "tavu_juce_modules compiles the copied module units"
module_units=()
for unit in "$patched_dir"/*/*.cpp; do
    module="$(basename "$(dirname "$unit")")"
    [ "$module" != juce_audio_plugin_client ] && [ "$(basename "$unit")" = "$module.cpp" ] && module_units+=("$unit")
done
# A patch of a module other than the plug-in client needs the module's unit copied.
while read -r module; do
    [ -f "$patched_dir/$module/$module.cpp" ] || fail "a patch changes $module but $module/$module.cpp is not copied"
done < <(cd "$work/fresh" && find . -type f | sed 's|^\./||' | cut -d/ -f1 | sort -u | grep -vx juce_audio_plugin_client)
for unit in "${module_units[@]}"; do
    module="$(basename "$unit" .cpp)"
    installed="$modules_dir/$module/$module.cpp"
    [ -f "$work/fresh/$module/$module.cpp" ] || cmp -s "$unit" "$installed" || fail "$unit differs from the installed unit"
    awk -v copy="\"file\": \"$unit\"" -v installed="\"file\": \"$installed\"" -v quote="-iquote$modules_dir/$module " '
        /"command":/ { command = $0 }
        index ($0, copy) && index (command, "tavu_juce_modules.dir/") && index (command, quote) { copied = 1 }
        index ($0, installed) { original = 1 }
        END { exit ! (copied && ! original) }' "$compile_commands" \
        || fail "tavu_juce_modules does not compile $unit (with -iquote $modules_dir/$module) in place of the installed unit"
    note "tavu_juce_modules compiles $unit"
done

# A sanitizer build may leave parts of JUCE unchecked, never the units our patches are in.
note "no unit that carries a patch is compiled without UBSan"
awk -v copies="\"file\": \"$patched_dir/" '
    /"command":/ { command = $0 }
    index ($0, copies) && command ~ /-fno-sanitize=([a-z-]+,)*undefined/ { print; found = 1 }
    END { exit found }' "$compile_commands" >"$work/unchecked.txt" \
    || fail "patched units compiled with -fno-sanitize=undefined: $(cat "$work/unchecked.txt")"

note "no copy is left that no patch names"
while read -r path; do
    [ -f "$work/fresh/$path" ] && continue
    case "$path" in
        juce_audio_plugin_client/juce_audio_plugin_client_*.cpp) continue ;;
    esac
    # The wrapper a copied format unit includes is copied with it.
    grep -qxF "#include \"${path#juce_audio_plugin_client/}\"" "$patched_dir"/juce_audio_plugin_client/juce_audio_plugin_client_*.cpp \
        2>/dev/null && continue
    module="${path%%/*}"
    [ "$path" = "$module/$module.cpp" ] && continue
    fail "$patched_dir/$path is a copy that no patch names (a unit's relative include would still find it)"
done < <(cd "$patched_dir" && find . -type f | sed 's|^\./||' | sort)
echo "PASS"
