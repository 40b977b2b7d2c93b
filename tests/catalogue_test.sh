#!/usr/bin/env bash
# Every text the report tool says through Tr() has its entry in each
# catalogue: a message added or reworded without its translation would
# reach a Chinese user in English.
# Usage: catalogue_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tool's own texts, and those of the modules it loads (the workbook
# reader, the report writers), whose messages it says; the phrases handed
# to the workbook reader's Damaged and TooLarge are said through Tr too, as
# are the reasons of the .xls reader's Broken.
# The window's error box says the score and record layers' messages through
# base/errors.cpp, where those without a Tr of their own are marked TrNoop;
# a module that ran out of memory before it could say so, through
# base/module.cpp.
(cd "$root" && LC_ALL=C.UTF-8 xgettext --from-code=UTF-8 --language=C++ --keyword=Tr:1 --keyword=Damaged:1 \
    --keyword=Broken:1 --keyword=TooLarge:1 --keyword=TrNoop:1 --no-location -o "$work/tallimer-report.pot" cli/*.cpp cli/*.h \
    workbook/*.cpp analysis/*.cpp analysis/*.h base/errors.cpp base/module.cpp) 2>"$work/xgettext" ||
    { cat "$work/xgettext" >&2; exit 1; }
for known in 'unknown option %1' 'Unable to insert a line.'; do
    grep -qF "msgid \"$known\"" "$work/tallimer-report.pot" ||
        { echo "xgettext found none of the messages, such as \"$known\"" >&2; exit 1; }
done
failed=0
for po in "$root"/po/*.po; do
    msgfmt --check -o /dev/null "$po" || failed=1
    # msgcmp fails for a message of the sources that the catalogue lacks.
    msgcmp "$po" "$work/tallimer-report.pot" 2>"$work/msgcmp" || { cat "$work/msgcmp" >&2; failed=1; }
    untranslated=$(LC_ALL=C.UTF-8 msgattrib --untranslated --no-obsolete "$po")
    [ -z "$untranslated" ] || { echo "$po: untranslated: $untranslated" >&2; failed=1; }
done
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed"
exit "$failed"
