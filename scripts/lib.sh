# Shared by scripts/run and scripts/test: installs the Debian packages the
# project needs when they are missing, and configures and builds.

TALLIMER_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TALLIMER_BUILD=${TALLIMER_BUILD:-$TALLIMER_ROOT/build}

# Packages to build, test and run the program.
TALLIMER_PACKAGES=(
    g++ cmake ninja-build pkg-config dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    python3
    fonts-arphic-uming
    xvfb xauth xdotool x11-apps imagemagick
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

# The sanitizer build: the number core, the record and the report tool with
# AddressSanitizer and UndefinedBehaviorSanitizer.
TALLIMER_SANITIZE_OPTIONS=(-DTALLIMER_SANITIZE=ON -DTALLIMER_WINDOW=OFF -DTALLIMER_BENCH=OFF)
# The fuzzing build: clang, libFuzzer, the harnesses of fuzz/.
TALLIMER_FUZZ_OPTIONS=(-DCMAKE_CXX_COMPILER=clang++-14 -DTALLIMER_FUZZ=ON -DTALLIMER_TESTS=OFF
                       -DTALLIMER_WINDOW=OFF -DTALLIMER_BENCH=OFF)
