# shellcheck shell=bash disable=SC2034 # the arrays are read by the scripts that source this file
# Shared by scripts/run and scripts/test: installs the Debian packages the
# project needs when they are missing, and configures and builds.

TALLIMER_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TALLIMER_BUILD=${TALLIMER_BUILD:-$TALLIMER_ROOT/build}

# Packages to build and run the program.
TALLIMER_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-l10n-tools qt6-tools-dev
    fonts-arphic-uming qt6-translations-l10n help2man gettext locales librsvg2-bin
    libxlsxwriter-dev libzip-dev libexpat1-dev libgumbo-dev
)
# Added for the tests: the test and benchmark libraries, clang and
# libFuzzer, the readers of the workbooks and of the printed report
# (openpyxl, poppler's PDF tools), the workbook benchmark's writer and its
# rival, the X server and tools of the smoke test, and Debian's own checks
# of the package.
TALLIMER_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    python3 python3-openpyxl python3-xlsxwriter xlsx2csv unzip poppler-utils
    xvfb xauth xdotool x11-apps imagemagick xclip
    dpkg-dev lintian appstream desktop-file-utils shellcheck
)

tallimer_install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no root rights to install them." >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# tallimer_build [BUILD_DIR [CMAKE_OPTION ...]]: configures and builds
# (by default into build/).
tallimer_build() {
    local dir=${1:-$TALLIMER_BUILD}
    [ $# -gt 0 ] && shift
    cmake -S "$TALLIMER_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}

# The tests' builds: warnings stop the build. The normal build (g++,
# RelWithDebInfo) runs every test; the sanitizer build is g++'s Release
# build of the core, the record and the report tool, with AddressSanitizer
# and UndefinedBehaviorSanitizer; the fuzzing build compiles everything,
# tests included, with clang and libFuzzer.
TALLIMER_TEST_OPTIONS=(-DTALLIMER_TESTS=ON -DTALLIMER_BENCH=ON -DTALLIMER_WERROR=ON)
TALLIMER_SANITIZE_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DTALLIMER_SANITIZE=ON -DTALLIMER_WINDOW=OFF
                           -DTALLIMER_TESTS=ON -DTALLIMER_BENCH=OFF -DTALLIMER_WERROR=ON)
# The readers that run threads (tables read in parts, from files and
# pipes), their tests under ThreadSanitizer.
TALLIMER_THREAD_SANITIZE_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMER_THREAD_SANITIZE=ON -DTALLIMER_WINDOW=OFF
                                  -DTALLIMER_TESTS=ON -DTALLIMER_BENCH=OFF -DTALLIMER_WERROR=ON)
TALLIMER_THREAD_SANITIZE_TARGETS=(table_test pipe_scores_test)
TALLIMER_FUZZ_OPTIONS=(-DCMAKE_CXX_COMPILER=clang++-14 -DTALLIMER_FUZZ=ON -DTALLIMER_TESTS=ON
                       -DTALLIMER_BENCH=OFF -DTALLIMER_WERROR=ON)
