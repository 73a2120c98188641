#!/usr/bin/env bash
# Choice parameters in the LV2 metadata: hosts that show a parameter's list send the
# value of the entry the user picks. Each choice parameter's scale points must be
# exactly its indices 0..n-1 (its lv2:minimum..lv2:maximum) with its choice texts, and
# every parameter's points must lie on its own range. Then a lilv host picks entries
# by their labels (patch:Set with the labelled value) and the plug-in's saved state
# must hold the choice of that label.
# usage: lv2_choices.sh LV2_BUNDLE PROBE [LV2_HOST]
lv2_bundle="$1" probe="$2" lv2_host="${3:-}"
source "$(dirname "$0")/common.sh"

need sordi
[ -f "$lv2_bundle/dsp.ttl" ] || fail "LV2 bundle not built: $lv2_bundle"
uri="https://tavu.invalid/plugins/duve"

# The choice parameters and their texts in index order.
choices="$work/choices.txt"
cat >"$choices" <<'EOF'
wave1	Saw|Triangle|Pulse
wave2	Saw|Triangle|Pulse
mode	Poly|Mono
lfodest	Pitch|Pulse width|Cutoff
userengine	INTERNAL VPM|IMPORT WAV
usertype	Sin 1|Sin 2 Feedback|Sin 3|Sin 4|Fat 1|Fat 2|Air 1|Air 2
importmode	Wavetable|Sample
cycle	Single cycle (whole WAV)|256|512|1024|2048
lfowave	Sine|Triangle|Saw|Pulse
EOF

(cd "$lv2_bundle" && sordi -i turtle -o ntriples dsp.ttl "file://$(pwd)/") >"$work/dsp.nt" 2>"$work/sordi.txt" \
    || fail "sordi cannot read dsp.ttl: $(cat "$work/sordi.txt")"

# One line per scale point: id, kind (choice or toggle), minimum, maximum, value, label.
awk -v prefix="<$uri:" '
    function literal (text) { sub (/^"/, "", text); sub (/"(\^\^<[^>]*>)?$/, "", text); return text }
    function number (text) { return sprintf ("%g", literal(text) + 0) }
    {
        subject = $1; predicate = $2
        object = $0; sub (/^[^ ]+ [^ ]+ /, "", object); sub (/ \.$/, "", object)
        if (predicate ~ /lv2core#scalePoint>$/) owner[object] = subject
        else if (predicate ~ /lv2core#minimum>$/) minimum[subject] = number(object)
        else if (predicate ~ /lv2core#maximum>$/) maximum[subject] = number(object)
        else if (predicate ~ /rdf-syntax-ns#value>$/) value[subject] = number(object)
        else if (predicate ~ /rdf-schema#label>$/) label[subject] = literal(object)
        else if (predicate ~ /lv2core#portProperty>$/ && object ~ /lv2core#toggled>$/) toggled[subject] = 1
    }
    END {
        for (point in owner) {
            parameter = owner[point]
            id = parameter; if (index (id, prefix) == 1) id = substr (id, length (prefix) + 1); sub (/>$/, "", id)
            print id "\t" ((parameter in toggled) ? "toggle" : "choice") "\t" minimum[parameter] "\t" maximum[parameter] "\t" value[point] "\t" label[point]
        }
    }' "$work/dsp.nt" | sort -t $'\t' -k1,1 -k5,5n >"$work/points.txt"
[ -s "$work/points.txt" ] || fail "dsp.ttl has no scale points"

note "choice parameters: indices 0..n-1 of their range, with their texts"
awk -F'\t' '{ n = split ($2, texts, "|"); for (i = 1; i <= n; ++i) print $1 "\tchoice\t0\t" n - 1 "\t" i - 1 "\t" texts[i] }' "$choices" \
    | sort -t $'\t' -k1,1 -k5,5n >"$work/expected.txt"
grep -P '\tchoice\t' "$work/points.txt" >"$work/actual.txt"
diff "$work/expected.txt" "$work/actual.txt" >"$work/diff.txt" \
    || fail "choice scale points differ from the expected (< expected, > dsp.ttl; id kind min max value label):
$(cat "$work/diff.txt")"
note "$(cut -f1 "$work/actual.txt" | uniq | wc -l) choice parameters, $(wc -l <"$work/actual.txt") points"

note "every parameter's points: the consecutive steps of its own range"
awk -F'\t' '
    $1 != id { if (id != "" && last != maximum) bad = bad " " id; id = $1; step = $3; maximum = $4 }
    { if ($5 != step) bad = bad " " $1 "(" $5 ")"; last = $5; step = $5 + 1 }
    END { if (id != "" && last != maximum) bad = bad " " id; if (bad != "") { print bad; exit 1 } }' "$work/points.txt" >"$work/bad.txt" \
    || fail "scale points off their parameter's range steps:$(cat "$work/bad.txt")"
note "$(grep -Pc '\ttoggle\t' "$work/points.txt") toggle points on 0..1"

# label_value ID LABEL: the value dsp.ttl gives the point labelled LABEL.
label_value () { awk -F'\t' -v id="$1" -v label="$2" '$1 == id && $6 == label { print $5 }' "$work/points.txt"; }

[ -n "$lv2_host" ] && [ -x "$lv2_host" ] || skip "the lilv host is not built (liblilv-dev); the metadata checks passed"

mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
export LV2_PATH="$work/lv2"

# Round r picks, for every choice parameter with more than r entries, the entry
# labelled with its r-th text, all in one host run; the state must hold index r.
rounds="$(awk -F'\t' '{ n = split ($2, t, "|"); if (n > m) m = n } END { print m }' "$choices")"
for ((round = 0; round < rounds; ++round)); do
    assignments=() expected=()
    while IFS=$'\t' read -r id texts; do
        IFS='|' read -r -a names <<<"$texts"
        [ "$round" -lt "${#names[@]}" ] || continue
        value="$(label_value "$id" "${names[$round]}")"
        [ -n "$value" ] || fail "dsp.ttl has no point labelled '${names[$round]}' for $id"
        assignments+=("$uri:$id=$value")
        expected+=("$id=${names[$round]}")
    done <"$choices"

    state="$work/state-$round"
    timeout 60 "$lv2_host" "$uri" "$state" "${assignments[@]}" >"$work/host.txt" 2>&1 \
        || fail "the lilv host failed: $(tail -5 "$work/host.txt")"
    for pick in "${expected[@]}"; do
        id="${pick%%=*}" label="${pick#*=}"
        got="$("$probe" --lv2-state "$state/state.ttl" "$id" 2>"$work/probe.txt")" \
            || fail "no $id in the saved state: $(cat "$work/probe.txt")"
        awk -v got="$got" -v want="$round" 'BEGIN { exit !(got + 0 == want) }' \
            || fail "picking '$label' for $id (value $(label_value "$id" "$label")) gave index $got, not $round"
    done
    note "round $round: ${expected[*]}"
done

note "VCO 1 wave: the entry labelled Pulse gives Pulse"
pulse="$(label_value wave1 Pulse)"
timeout 60 "$lv2_host" "$uri" "$work/pulse" "$uri:wave1=$pulse" >"$work/host.txt" 2>&1 \
    || fail "the lilv host failed: $(tail -5 "$work/host.txt")"
got="$("$probe" --lv2-state "$work/pulse/state.ttl" wave1 2>/dev/null)" || fail "no wave1 in the saved state"
[ "$got" = 2 ] || [ "$got" = 2.0 ] || fail "VCO 1 wave set to the Pulse entry ($pulse) holds index $got, not 2 (Pulse)"
echo "PASS"
