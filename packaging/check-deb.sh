#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, checks it with lintian, installs it with apt
# (which must pull in everything it needs), checks that the installed program answers --version and --help
# without a display and starts to its login window on a temporary home, then removes the package again.
# Run as root (or through sudo) after tools/test.sh; VELMORA_BUILD_DIR names the build folder (build).
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
build=$(realpath "${VELMORA_BUILD_DIR:-build}")
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

fail() {
    echo "check-deb: $*" >&2
    if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
    exit 1
}

# How long a start may take before it counts as failed; the program normally shows its login in a second.
start_limit=${VELMORA_START_SECONDS:-15}

# waits until the file $1 exists while process $pid runs; fails after $start_limit seconds
wait_for_file() {
    local deadline=$((SECONDS + start_limit))
    while [ ! -e "$1" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before $1 appeared"
        [ $SECONDS -lt $deadline ] || fail "$1 did not appear in $start_limit seconds"
        sleep 0.2
    done
}

stop_program() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# Run on the virtual X screen (by this script itself): starts the installed program with --home $1 and waits
# until its login window is mapped.
login_window() {
    local deadline=$((SECONDS + start_limit))
    velmora --home "$1" &
    pid=$!
    while ! xwininfo -name "Bejelentkezési ablak" 2>/dev/null | grep -q "Map State: IsViewable"; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its login window showed"
        [ $SECONDS -lt $deadline ] || fail "no login window in $start_limit seconds"
        sleep 0.2
    done
    [ -e "$1/DATA/velmora.lck" ] || fail "the login showed without the Data directory lock"
    stop_program
}

if [ "${1:-}" = "--login-window" ]; then
    login_window "$2"
    exit 0
fi

cmake --build "$build" --target Velmora velmora_package_files
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/velmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one velmora_*.deb in $build"
deb=${debs[0]}
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb --contents "$deb"

# Debian's own checks of the package: an error fails, and so does a missing hardening flag (a note to
# lintian); the rest is shown, and kept beside the package.
lintian_report="$build/lintian.txt"
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" | tee "$lintian_report" ||
    fail "lintian found errors in $deb"
if grep -q "hardening-no-" "$lintian_report"; then
    fail "the program was built without Debian's hardening flags (see lintian above)"
fi

depends=$(dpkg-deb --field "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libqt6printsupport6 qt6-qpa-plugins fonts-liberation2 arj xdg-utils; do
    grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p"
done

# The desktop entry and the AppStream file as packaged.
unpacked=$(mktemp -d)
homes=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$unpacked" "$homes"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml

$SUDO apt-get update -qq
(cd "$build" && $SUDO apt-get install -y -qq --no-install-recommends ./velmora_*.deb)
program=$(readlink -f /usr/bin/velmora)
[ -x "$program" ] || fail "/usr/bin/velmora does not lead to the program"
if ldd "$program" | grep -q "not found"; then
    ldd "$program" | grep "not found" >&2
    fail "libraries are missing after the install"
fi

# --version and --help answer without any display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM velmora --version)
grep -q "^Velmora [0-9]" <<<"$version" || fail "unexpected --version answer: $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM velmora --help | grep -q "^Használat: velmora" ||
    fail "unexpected --help answer"

# First start offscreen for a user with an empty home: the installed program makes its per-user data
# folder and takes the lock of its Data directory before the login; it must neither end nor write beside
# itself (root may write there, yet an installed program keeps out of /usr).
user_home="$homes/user"
mkdir -p "$user_home"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$user_home" QT_QPA_PLATFORM=offscreen velmora &
pid=$!
wait_for_file "$user_home/.local/share/Velmora/DATA/velmora.lck"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended on its first start"
stop_program
[ ! -e "$(dirname "$program")/DATA" ] || fail "the installed program wrote beside itself"
echo "check-deb: first start made $user_home/.local/share/Velmora"

# Then on a virtual X screen with --home: the login window must be mapped (found by its title).
work_home="$homes/work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$self" --login-window "$work_home"
echo "check-deb: the login window showed on --home $work_home"

$SUDO apt-get purge -y -qq velmora
[ ! -e /usr/bin/velmora ] && [ ! -e "$program" ] || fail "files left after removing the package"
echo "check-deb: $(basename "$deb") built, installed, started and removed"
