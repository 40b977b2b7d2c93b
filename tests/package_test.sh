#!/usr/bin/env bash
# Builds the Debian package from BUILD and checks it as Debian would: its
# metadata and contents, lintian, the AppStream metadata and the desktop
# entry. Then installs it with apt-get, as a user would, and runs the
# installed programs as an ordinary user with a fresh home: the report tool
# on a sample, and the window under Xvfb. The package is removed again at
# the end.
# Usage: package_test.sh BUILD
set -euo pipefail

if [ "${1:-}" = "--window" ]; then
    # Inside Xvfb, as the ordinary user: the installed program must show
    # its window.
    /usr/bin/tallimer &
    app=$!
    for _ in $(seq 200); do
        xdotool search --name '^Tallimer V1.1$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    found=$(xdotool search --name '^Tallimer V1.1$' 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] || { kill "$app" 2>/dev/null; echo "the installed window did not appear" >&2; exit 1; }
    # Task bars match the window to its menu entry by WM_CLASS and show
    # the icon it carries.
    props=$(xprop -id "$found" WM_CLASS _NET_WM_ICON 2>&1 | head -n 3 || true)
    kill "$app" 2>/dev/null || true
    wmclass=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/org.example.Tallimer.desktop)
    grep -q "^WM_CLASS(STRING) = .*\"$wmclass\"\$" <<<"$props" ||
        { echo "the window's WM_CLASS does not match StartupWMClass=$wmclass: $props" >&2; exit 1; }
    if [ -n "${TALLIMER_ICONS:-}" ]; then
        grep -q '^_NET_WM_ICON(CARDINAL)' <<<"$props" || { echo "the window carries no icon: $props" >&2; exit 1; }
    fi
    exit 0
fi

build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
installed=false
cleanup() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tallimer >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# Packed as a distribution packs: the archive's times are the commit's, so
# two packs of one build are the same bytes.
src=$(cd "$(dirname "$0")/.." && pwd)
epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 1700000000)
SOURCE_DATE_EPOCH=$epoch cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb=$(ls "$work"/tallimer_*.deb)
SOURCE_DATE_EPOCH=$epoch cpack --config "$build/CPackConfig.cmake" -B "$work/again" >/dev/null
cmp -s "$deb" "$work/again/$(basename "$deb")" || fail "two packs of one build differ"

# The same sources built in two folders give the same program: no build
# path or banner ends up in it.
for side in a/src bbb/sources; do
    mkdir -p "$work/$side"
    tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/$side" -xf -
    cmake -S "$work/$side" -B "$work/$side-build" -G Ninja -DTALLIMER_WINDOW=OFF >/dev/null
    cmake --build "$work/$side-build" --target tallimer-report >/dev/null
done
cmp -s "$work/a/src-build/cli/tallimer-report" "$work/bbb/sources-build/cli/tallimer-report" ||
    fail "the report tool built in two folders differs"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6widgets6 libc6 libstdc++6 qt6-qpa-plugins fonts-arphic-uming libzip4 libexpat1 libgumbo1; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tallimer ./usr/bin/tallimer-report \
            ./usr/share/locale/zh_CN/LC_MESSAGES/tallimer-report.mo \
            ./usr/share/tallimer/translations/tallimer_en.qm \
            ./usr/share/man/zh_CN/man1/tallimer-report.1.gz \
            ./usr/share/applications/org.example.Tallimer.desktop \
            ./usr/share/metainfo/org.example.Tallimer.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/tallimer.svg \
            ./usr/share/man/man1/tallimer.1.gz ./usr/share/man/man1/tallimer-report.1.gz \
            ./usr/share/doc/tallimer/copyright ./usr/share/doc/tallimer/changelog.gz; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
# The workbook readers' module, where the report tool looks for it: two
# folders below the library folder.
grep -q ' \./usr/lib/\(.*/\)\?tallimer/workbook/tallimer-workbook\.so$' <<<"$contents" ||
    fail "the package lacks the workbook module tallimer-workbook.so"
# The icon in every size the build drew, each PNG of its size.
icons=
if grep -q '^TALLIMER_RSVG_CONVERT:FILEPATH=.*rsvg-convert$' "$build/CMakeCache.txt"; then
    icons=yes
    dpkg -x "$deb" "$work/icons"
    for size in 16 24 32 48 64 128 256; do
        png=$work/icons/usr/share/icons/hicolor/${size}x$size/apps/tallimer.png
        [ -f "$png" ] || fail "the package lacks the ${size}px icon"
        # The PNG header's width and height, big-endian after the signature.
        [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | xargs)" = "$size $size" ] ||
            fail "the ${size}px icon is not $size by $size"
    done
else
    echo "package test: the build made no PNG icons (rsvg-convert from librsvg2-bin is missing): not checked"
fi
! grep -q -E "test|bench" <<<"$(grep -o ' \./usr/bin/.*' <<<"$contents")" || fail "the package carries test programs"

# Debian's own checks: not one tag, pedantic and informational ones included.
tags=$(lintian --pedantic -I -E "$deb" 2>/dev/null) || fail "lintian failed: $tags"
[ -z "$tags" ] || fail "lintian: $tags"
dpkg -x "$deb" "$work/unpacked"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/org.example.Tallimer.metainfo.xml" >"$work/appstream" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream")"
desktop=$(desktop-file-validate "$work/unpacked/usr/share/applications/org.example.Tallimer.desktop" 2>&1)
[ -z "$desktop" ] || fail "desktop-file-validate: $desktop"
# The report tool's manual page says what its --help says.
page=$(zcat "$work/unpacked/usr/share/man/man1/tallimer-report.1.gz")
grep -q 'reads standard input from where' <<<"$page" ||
    fail "the report tool's manual page does not carry its --help text"
# Its example in Chinese, both forms in the synopsis, and the sections
# help2man does not make by itself.
grep -q 'column\\fR 数学 \\fB\\-\\-group\\fR 班级' <<<"$page" || fail "the manual page's example lost its Chinese words"
[ "$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' <<<"$page" | grep -c '^\.B tallimer-report')" -eq 2 ] ||
    fail "the manual page's synopsis lacks a form"
for section in ENVIRONMENT FILES '"SEE ALSO"'; do
    grep -q "^\.SH $section" <<<"$page" || fail "the manual page lacks $section"
done
# The Chinese page: the translated --help, its example's Chinese words in
# Chinese prose, both forms in its synopsis, and its own sections.
page=$(zcat "$work/unpacked/usr/share/man/zh_CN/man1/tallimer-report.1.gz")
grep -q '^tallimer-report \\- 成绩表的考试统计$' <<<"$page" || fail "the Chinese manual page has no Chinese name"
grep -q '^示例：按班级各出一份数学成绩报告' <<<"$page" || fail "the Chinese manual page's example is not in Chinese"
grep -q 'column\\fR 数学 \\fB\\-\\-group\\fR 班级' <<<"$page" ||
    fail "the Chinese manual page's example lost its Chinese words"
[ "$(sed -n '/^\.SH 摘要/,/^\.SH 描述/p' <<<"$page" | grep -c '^\.B tallimer-report')" -eq 2 ] ||
    fail "the Chinese manual page's synopsis lacks a form"
for section in 环境 文件 参见; do
    grep -q "^\.SH $section\$" <<<"$page" || fail "the Chinese manual page lacks $section"
done

if [ "$(id -u)" -ne 0 ]; then
    echo "package test: checks passed; installing needs root, so the installed programs were not run"
    echo "1 passed, 0 failed"
    exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt" 2>&1 ||
    fail "apt-get install: $(tail -n 5 "$work/apt")"
installed=true

user=tallimer-test
id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "$user"
home=$work/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$user:" "$home"
as_user() {
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 "$@"
}

got=$(printf '60\n59.9\n' | as_user tallimer-report --json)
want='{"count":2,"total":"119.9","mean":"59.95","pass_rate":"50","highest":"60","lowest":"59.9","variance":"0.00250000000000007","std_dev":"0.0500000000000007","bands":[{"from":100,"to":null,"count":0},{"from":90,"to":100,"count":0},{"from":80,"to":90,"count":0},{"from":70,"to":80,"count":0},{"from":60,"to":70,"count":1},{"from":null,"to":60,"count":1}]}'
[ "$got" = "$want" ] || fail "the installed report tool printed $got"

# On a Chinese desktop the installed tool fails in Chinese, the system's
# reason included; under C, in the English scripts read.
mkdir -p "$work/locales"
if localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" >/dev/null 2>&1 || [ -f "$work/locales/zh_CN.UTF-8/LC_CTYPE" ]; then
    chmod -R a+rX "$work/locales"
    status=0
    said=$(as_user env LANG=zh_CN.UTF-8 LOCPATH="$work/locales" tallimer-report --column 数学 "$work/无此文件.csv" 2>&1) ||
        status=$?
    [ "$status:$said" = "2:tallimer-report: $work/无此文件.csv: 没有那个文件或目录" ] ||
        fail "the installed report tool did not fail in Chinese: $said"
    echo "package test: on zh_CN.UTF-8 the installed tool says: $said"
else
    echo "package test: localedef could not make zh_CN.UTF-8: the Chinese messages were not run"
fi
status=0
said=$(as_user tallimer-report --colum 数学 "$work/无此文件.csv" 2>&1) || status=$?
[ "$status:$said" = "2:tallimer-report: $work/无此文件.csv: No such file or directory" ] ||
    fail "the installed report tool did not fail in English under C: $said"

# The window's own texts: the installed program finds its English
# translation where the package put it, and keeps them as written under C.
said=$(as_user env LANG=en_US.UTF-8 tallimer --help)
[ "${said%%$'\n'*}" = "Usage: tallimer [Qt options]" ] ||
    fail "the installed tallimer did not find its English translation: $said"
said=$(as_user tallimer --help)
[ "${said%%$'\n'*}" = "用法：tallimer [Qt 选项]" ] || fail "the installed tallimer's help under C is not as written: $said"

cp "$0" "$work/window_check.sh"
chmod 755 "$work/window_check.sh"
as_user env TALLIMER_ICONS="$icons" xvfb-run -a -s "-screen 0 1024x768x24" "$work/window_check.sh" --window ||
    fail "the installed tallimer did not show its window for an ordinary user"

echo "package test: $(basename "$deb") ($(dpkg-deb -f "$deb" Version)) depends on $depends;" \
     "lintian, appstreamcli and desktop-file-validate clean; installed and run as $user"
echo "1 passed, 0 failed"
