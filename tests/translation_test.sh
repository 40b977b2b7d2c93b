#!/usr/bin/env bash
# The window's English translation is complete and current: lupdate run
# over the window's sources changes nothing in the committed .ts file (a
# new or changed text would come in unfinished, a removed one would stay
# behind as vanished), and no entry in it is unfinished.
#
# translation_test.sh LUPDATE SOURCE_ROOT [--update]
# With --update, the .ts file is brought up to date instead; its new
# entries are then to be translated by hand.
set -euo pipefail
lupdate=$1
root=$2
ts=$root/window/translations/tallimer_en.ts

# The texts' contexts are their classes' full names (tallimer::StatusBar),
# which lupdate learns from the headers the sources include.
run_lupdate() {
    "$lupdate" -silent -I "$root" -locations none -source-language zh_CN -target-language en \
        "$root"/window/*.cpp "$root"/window/*.h "$root"/window/*.ui -ts "$1"
}

if [ "${3:-}" = --update ]; then
    run_lupdate "$ts"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/tallimer_en.ts"
run_lupdate "$work/tallimer_en.ts"
status=0
if ! diff -u "$ts" "$work/tallimer_en.ts" >"$work/diff"; then
    echo "translation test: the window's sources and window/translations/tallimer_en.ts differ" \
         "(update it with: $0 $lupdate SOURCE_ROOT --update):" >&2
    cat "$work/diff" >&2
    status=1
fi
if grep -n 'type="\(unfinished\|vanished\|obsolete\)"' "$ts" >&2; then
    echo "translation test: entries above are not translated, or no longer used" >&2
    status=1
fi
[ $status -eq 0 ] && echo "translation test: $(grep -c '<source>' "$ts") texts, all translated and current"
exit $status
