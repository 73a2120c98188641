#!/usr/bin/env bash
# Every awk program in the project's shell scripts is read by mawk (Debian's default awk)
# and by GNU awk in its POSIX mode alike: the scripts run on machines whose awk is either.
# GNU awk refuses, for instance, a call of a function of the program's own with a space
# before its parenthesis, which mawk takes. Each program is parsed without being run
# (mawk -W dump, gawk --posix --pretty-print).
# usage: awk_programs.sh SOURCE_DIR
source_dir="$1"
source "$(dirname "$0")/common.sh"

need mawk gawk
[ -d "$source_dir/tests" ] || fail "no project sources in $source_dir"

mapfile -t scripts < <(cd "$source_dir" && { find tests tools bench -name '*.sh'; echo .ci/run; } | sort)
[ "${#scripts[@]}" -gt 10 ] || fail "found only ${#scripts[@]} scripts in $source_dir"

# The extractor walks each script as the shell reads it (quotes, $( ) inside double
# quotes, comments, backslash line ends) and writes every program that follows an awk
# command word and its options to a file of its own, with a list of where each came
# from. A program that is not one single-quoted word stops it: it could not be
# checked. It runs with whatever awk is first on PATH.
mkdir -p "$work/programs"
(cd "$source_dir" && awk -v out="$work/programs" '
    function fail(message) { print name ":" lineAt(pos) ": " message > "/dev/stderr"; failed = 1; exit 1 }
    function at(i) { return substr(text, i, 1) }
    function lineAt(i,    k, lines) { lines = 1; for (k = 1; k < i; k++) if (at(k) == "\n") lines++; return lines }
    # Position after the single-quoted string that starts at i.
    function afterQuote(i,    k) { k = index(substr(text, i + 1), "\047"); if (k == 0) fail("unterminated quote"); return i + k + 1 }
    # Position after the shell word that starts at i (quotes and $( ) included).
    function wordEnd(i,    c, depth) {
        depth = 0
        while (i <= n) {
            c = at(i)
            if (c == "\\") { i += 2; continue }
            if (c == "\047") { i = afterQuote(i); continue }
            if (c == "\"") {
                for (i++; i <= n && at(i) != "\""; i++) if (at(i) == "\\") i++
                i++; continue
            }
            if (c == "(") depth++
            if (c == ")") { if (depth == 0) return i; depth-- }
            if (depth == 0 && index(" \t\n|;&<>", c)) return i
            i++
        }
        return i
    }
    function skipBlanks(i) {
        while (i <= n) {
            if (at(i) == " " || at(i) == "\t") i++
            else if (at(i) == "\\" && at(i + 1) == "\n") i += 2
            else break
        }
        return i
    }
    # The awk command whose name ends before i: its options, then its program.
    function program(i,    end, word, file) {
        for (;;) {
            i = skipBlanks(i); pos = i
            end = wordEnd(i); word = substr(text, i, end - i)
            if (word == "-f") fail("awk -f: the program is not in the script")
            if (word == "-F" || word == "-v") { i = wordEnd(skipBlanks(end)); continue }
            if (word ~ /^-/) { i = end; continue }
            break
        }
        if (at(i) != "\047" || end != afterQuote(i))
            fail("the awk program is not one single-quoted word: " substr(word, 1, 40))
        file = out "/" ++count ".awk"
        printf "%s", substr(text, i + 1, end - i - 2) > file
        close(file)
        print count "\t" name ":" lineAt(i) > (out "/list.txt")
        return end
    }
    # Past a here-document whose operator starts at i: to the line after its delimiter.
    function hereDocument(i,    j, word, rest) {
        j = skipBlanks(i + 2 + (at(i + 2) == "-"))
        word = substr(text, j, wordEnd(j) - j)
        gsub(/[\047"]/, "", word)
        rest = substr(text, j)
        j += index(rest, "\n")
        for (;;) {
            rest = substr(text, j)
            if (rest == "") fail("here-document without its delimiter " word)
            line = substr(rest, 1, index(rest, "\n") - 1)
            sub(/^\t+/, "", line)
            j += index(rest, "\n")
            if (line == word) return j
        }
    }
    # stack holds one letter per open context: D a double quote, C a $( ) inside one
    # (its own parentheses counted in parens).
    function scan(    i, c, top, stack, parens) {
        n = length(text); stack = ""
        for (i = 1; i <= n; ) {
            pos = i; c = at(i); top = substr(stack, length(stack))
            if (top == "D") {
                if (c == "\\") i += 2
                else if (c == "\"") { stack = substr(stack, 1, length(stack) - 1); i++ }
                else if (c == "$" && at(i + 1) == "(") { stack = stack "C"; parens[length(stack)] = 0; i += 2 }
                else i++
                continue
            }
            if (c == "\\") { i += 2; continue }
            if (c == "\047") { i = afterQuote(i); continue }
            if (c == "\"") { stack = stack "D"; i++; continue }
            if (substr(text, i, 3) == "<<<") { i += 3; continue }
            if (substr(text, i, 2) == "<<") { i = hereDocument(i); continue }
            if (c == "#" && (i == 1 || index(" \t\n;(", at(i - 1)))) { while (i <= n && at(i) != "\n") i++; continue }
            if (top == "C" && c == "(") { parens[length(stack)]++; i++; continue }
            if (top == "C" && c == ")") {
                if (parens[length(stack)] == 0) stack = substr(stack, 1, length(stack) - 1)
                else parens[length(stack)]--
                i++; continue
            }
            if (substr(text, i, 4) ~ /^awk[ \t]$/ && (i == 1 || index(" \t\n|;&(", at(i - 1)))) { i = program(i + 3); continue }
            i++
        }
        if (stack != "") fail("a quote or $( ) is still open at the end")
    }
    FNR == 1 && NR > 1 { scan() }
    FNR == 1 { text = ""; name = FILENAME }
    { text = text $0 "\n" }
    END { if (!failed) { scan(); print count + 0 > (out "/count.txt") } }' "${scripts[@]}") 2>"$work/extract.txt" || fail "cannot read the awk programs: $(cat "$work/extract.txt")"

count="$(cat "$work/programs/count.txt")"
[ "$count" -ge 40 ] || fail "found only $count awk programs in ${#scripts[@]} scripts"

failures=0
while IFS=$'\t' read -r number place; do
    program="$work/programs/$number.awk"
    if ! mawk -W dump -f "$program" >/dev/null 2>"$work/mawk.txt"; then
        echo "mawk cannot read the program at $place: $(cat "$work/mawk.txt")"
        failures=$((failures + 1))
    fi
    if ! gawk --posix --pretty-print=/dev/null -f "$program" 2>"$work/gawk.txt" </dev/null; then
        echo "gawk --posix cannot read the program at $place: $(cat "$work/gawk.txt")"
        failures=$((failures + 1))
    fi
done <"$work/programs/list.txt"
[ "$failures" -eq 0 ] || fail "$failures awk programs are not portable"
note "$count awk programs in ${#scripts[@]} scripts read by mawk and gawk --posix"
echo "PASS"
