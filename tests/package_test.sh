#!/usr/bin/env bash
# Builds the Debian package from BUILD, checks its metadata and contents,
# unpacks it into a scratch root and runs the report tool from there.
# Usage: package_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb=$(ls "$work"/tallimer_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6widgets6 libc6 libstdc++6 qt6-qpa-plugins fonts-arphic-uming; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tallimer ./usr/bin/tallimer-report ./usr/share/applications/tallimer.desktop \
            ./usr/share/icons/hicolor/scalable/apps/tallimer.svg; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
! grep -q -E "test|bench" <<<"$(grep -o ' \./usr/bin/.*' <<<"$contents")" || fail "the package carries test programs"

dpkg -x "$deb" "$work/unpacked"
got=$(printf '60\n59.9\n' | LANG=C "$work/unpacked/usr/bin/tallimer-report" --json)
want='{"ckrs":"2","zf":"119.9","pjf":"59.95","jgl":"50","zgf":"60","zdf":"59.9","fangcha":"0.00250000000000007","pingjuncha":"0.0500000000000007","Labela":"0","Labelb":"0","Labelc":"0","Labeld":"0","Labele":"1","Labelf":"1"}'
[ "$got" = "$want" ] || fail "the packaged report tool printed $got"
echo "package test: $(basename "$deb") ($(dpkg-deb -f "$deb" Version)) depends on $depends"
echo "1 passed, 0 failed"
