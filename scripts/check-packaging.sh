#!/usr/bin/env bash
# Builds the Debian package from a built tree (default build/release) with cpack and checks what
# a user would get from it: the files and their owners and modes, the dependencies, that no file
# names the build or source tree, that the unpacked program runs (its version, its window module,
# a page to the modem simulator) with nothing of the build tree, and that the desktop entry, the
# AppStream metainfo and the manual page pass their validators. A validator that is not installed
# is reported and skipped.
#
#   scripts/check-packaging.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/release}" && pwd)

failures=0
fail() {
    echo "check-packaging: FAILED: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "check-packaging: $1 is not installed: $2 skipped" >&2
}

for tool in cpack dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-packaging: $tool is missing" >&2
        exit 1
    fi
done
if [[ ! -f "$build/CPackConfig.cmake" ]]; then
    echo "check-packaging: $build is no configured build tree" >&2
    exit 1
fi

work=$(mktemp -d)
sim_pid=
cleanup() {
    if [[ -n "$sim_pid" ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The package, whatever the umask of the one who builds it.
if ! (umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack") \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "check-packaging: cpack failed" >&2
    exit 1
fi
debs=("$work"/cpack/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    echo "check-packaging: cpack made no single .deb: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "check-packaging: $(basename "$deb")"

version=$(dpkg-deb -f "$deb" Version)
expected_version=$(sed -n 's/^project(Rufblitz VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ "$version" == "$expected_version" ]] ||
    fail "version $version, the project's is $expected_version"
[[ "$(dpkg-deb -f "$deb" Package)" == rufblitz ]] || fail "package name"

# The files, each once, and nothing else.
if command -v dpkg-architecture >/dev/null; then
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
else
    multiarch=$(gcc -print-multiarch)
fi
expected_files="./usr/bin/rufblitz
./usr/lib/$multiarch/rufblitz/librufblitz-windows.so
./usr/share/applications/rufblitz.desktop
./usr/share/icons/hicolor/scalable/apps/rufblitz.svg
./usr/share/man/man1/rufblitz.1.gz
./usr/share/metainfo/de.rufblitz.Rufblitz.metainfo.xml
./usr/share/rufblitz/RUFBLITZ.HLP"
dpkg-deb --contents "$deb" >"$work/contents"
files=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort)
if [[ "$files" != "$(sort <<<"$expected_files")" ]]; then
    fail "the package holds other files than expected:"
    diff <(sort <<<"$expected_files") <(echo "$files") >&2 || true
fi
# Everything root's and readable by all, nothing writable but by root; the program runs for all.
while read -r mode owner _ _ _ path _; do
    [[ "$owner" == root/root ]] || fail "$path belongs to $owner"
    case $mode in
        d*) [[ $mode == drwxr-xr-x ]] || fail "$path has mode $mode" ;;
        -*) [[ $mode == -rw-r--r-- || $mode == -rwxr-xr-x ]] || fail "$path has mode $mode" ;;
        *) fail "$path is neither a file nor a directory ($mode)" ;;
    esac
done <"$work/contents"
awk '$6 == "./usr/bin/rufblitz" && $1 == "-rwxr-xr-x" { found = 1 } END { exit !found }' \
    "$work/contents" || fail "usr/bin/rufblitz is not executable for all"

# What a system would install, as dpkg -x lays it out.
mkdir "$work/root" "$work/control"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"

# The dependencies: every library a binary of the package links comes from a package that
# Depends names, and the Qt runtime of the program is there.
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-packaging: Depends: $depends"
depends_names=" $(sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for name in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
    [[ "$depends_names" == *" $name "* ]] || fail "Depends lacks $name"
done
for elf in "$work/root/usr/bin/rufblitz" "$work/root/usr/lib/$multiarch/rufblitz/librufblitz-windows.so"; do
    [[ -f "$elf" ]] || continue
    if readelf -S "$elf" | grep -q '\.debug_info'; then
        fail "${elf#"$work/root"} is not stripped"
    fi
    for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        owners=$({ dpkg -S "*/$soname" 2>/dev/null || true; } | sed 's/: .*//' | tr ',' '\n' |
            sed 's/^ *//; s/:.*//' | sort -u)
        found=
        for owner in $owners; do
            [[ "$depends_names" == *" $owner "* ]] && found=$owner
        done
        [[ -n "$found" ]] || fail "${elf#"$work/root"} needs $soname (from: ${owners:-?}), which Depends does not name"
    done
done

# No file may name the build tree, the source tree or the staging directory: an installed
# program must not look there.
zcat "$work/root/usr/share/man/man1/rufblitz.1.gz" >"$work/rufblitz.1" 2>/dev/null ||
    fail "the manual page is no gzip file"
for tree in "$build" "$root" "$work"; do
    if hits=$(grep -rlaF -e "$tree" "$work/root" "$work/control" "$work/rufblitz.1"); then
        fail "these files name $tree:"
        echo "$hits" >&2
    fi
done

# The unpacked program, with a clean environment: nothing leads it to the build tree.
program=$work/root/usr/bin/rufblitz
mkdir -m 700 "$work/home" "$work/runtime" "$work/demo"
clean_env=(env -i "PATH=/usr/bin:/bin" "HOME=$work/home" "XDG_RUNTIME_DIR=$work/runtime"
    "RUFBLITZ_HOME=$work/demo" "LANG=C.UTF-8")
out=$("${clean_env[@]}" "$program" --version) || fail "rufblitz --version exited with $?"
[[ "$out" == "Rufblitz $version" ]] || fail "rufblitz --version printed: $out"
# Without a display and a command line it loads its window module, which says that the main
# window needs a display and ends with 2: the module from the package, not one from the build
# tree.
status=0
"${clean_env[@]}" LD_DEBUG=files "$program" >"$work/nodisplay.out" 2>"$work/nodisplay.err" ||
    status=$?
((status == 2)) ||
    fail "the packaged program without a display ended with $status: $(grep -v '^ *[0-9]*:' "$work/nodisplay.err")"
module_loads=$(sed -n 's/.*file=\([^ ]*librufblitz-windows\.so\).*/\1/p' "$work/nodisplay.err" | sort -u)
[[ "$module_loads" == "$work/root/usr/lib/$multiarch/rufblitz/librufblitz-windows.so" ]] ||
    fail "the packaged program loaded its window module from: ${module_loads:-nowhere}"
# And it sends a page: to the simulator of the build tree, which is no part of the package.
modemsim=$build/tools/modemsim/modemsim
if [[ -x "$modemsim" ]]; then
    "$modemsim" --link "$work/modem" --dial-delay 50 --tone-delay 10 \
        >"$work/modemsim.out" 2>"$work/modemsim.err" &
    sim_pid=$!
    for _ in $(seq 100); do
        [[ -e "$work/modem" ]] && break
        sleep 0.05
    done
    printf '[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n[Ports]\r\nCOM2=%s\r\n' \
        "$work/modem" >"$work/demo/Rufblitz.INI"
    status=0
    out=$("${clean_env[@]}" "$program" --verbose '/#R:1234567M:112' 2>"$work/page.err") ||
        status=$?
    [[ "$out" == "Funkruf wurde angenommen" ]] && ((status == 0)) ||
        fail "a page from the packaged program (status $status): $out $(cat "$work/page.err")"
    grep -qx 'Rufblitz: Verbindungsabbau' "$work/page.err" ||
        fail "the packaged program's --verbose showed no hang-up step: $(cat "$work/page.err")"
else
    skip "modemsim of $build" "the page from the packaged program"
fi

# The files for the desktop, the software centre and man, as installed.
desktop=$work/root/usr/share/applications/rufblitz.desktop
metainfo=$work/root/usr/share/metainfo/de.rufblitz.Rufblitz.metainfo.xml
grep -qx 'Exec=/usr/bin/rufblitz' "$desktop" || fail "the desktop entry's Exec: $(grep '^Exec=' "$desktop")"
grep -qx 'Icon=rufblitz' "$desktop" || fail "the desktop entry's icon"
grep -q '<launchable type="desktop-id">rufblitz.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch rufblitz.desktop"
if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) && [[ -z "$report" ]] ||
        fail "desktop-file-validate: $report"
else
    skip desktop-file-validate "the desktop entry's validation"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$work/appstream.log")"
    appstreamcli validate-tree --no-net "$work/root" >"$work/appstream-tree.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$work/appstream-tree.log")"
else
    skip appstreamcli "the metainfo's validation"
fi
if command -v man >/dev/null; then
    report=$(LC_ALL=C.UTF-8 man --warnings -l "$work/root/usr/share/man/man1/rufblitz.1.gz" 2>&1 >/dev/null) &&
        [[ -z "$report" ]] || fail "man --warnings: $report"
else
    skip man "the manual page's check with man"
fi
if command -v groff >/dev/null; then
    report=$(groff -k -man -ww -z "$work/rufblitz.1" 2>&1) && [[ -z "$report" ]] ||
        fail "groff -man -ww: $report"
else
    skip groff "the manual page's check with groff"
fi
grep -q "^\.TH RUFBLITZ 1 .*\"Rufblitz $version\"" "$work/rufblitz.1" ||
    fail "the manual page does not name version $version"

if ((failures > 0)); then
    echo "check-packaging: $failures check(s) failed" >&2
    exit 1
fi
echo "check-packaging: the package is all right"
