#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source and binary packages (scripts/build-package.sh, without the tests,
# which ./test has run on the same sources) and checks them as Debian's tools and a user would:
# lintian, hardening-check, mandoc, man and groff, appstreamcli and desktop-file-validate, each
# failing on any error or warning; then what the package holds (files, owners, modes,
# dependencies, debugging symbols apart, no path of the build, the gateway's units), the two
# manual pages against each other and against --help (options, their forms and numbers, exit
# statuses, variables), the German description, and the unpacked program (its
# version, its window module, a page to the modem simulator of BUILD_DIR). Last,
# scripts/check-install.sh installs, uses and purges the package on a fresh Debian 12.
#
#   scripts/check-packaging.sh [BUILD_DIR]
#
# The packages stay in build/package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/release}" && pwd)
jobs=$(nproc)

failures=0
fail() {
    echo "check-packaging: FAILED: $*" >&2
    failures=$((failures + 1))
}

for tool in dpkg-buildpackage dpkg-deb lintian hardening-check mandoc man groff appstreamcli \
    desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-packaging: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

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

out=$root/build/package
rm -rf "$out"
# Whatever the umask of the one who builds.
(umask 077 && DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
    scripts/build-package.sh "$out" -j"$jobs")
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=$out/rufblitz_${version}_$arch.deb
dbgsym=$out/rufblitz-dbgsym_${version}_$arch.deb
changes=$out/rufblitz_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes" "$out/rufblitz_$version.dsc" \
    "$out/rufblitz_$upstream.orig.tar.xz"; do
    [[ -f "$file" ]] || fail "the build made no $(basename "$file")"
done
((failures == 0)) || exit 1

project_version=$(sed -n 's/^project(Rufblitz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ "$upstream" == "$project_version" ]] ||
    fail "debian/changelog says $upstream, the project is $project_version"
[[ "$(dpkg-deb -f "$deb" Package)" == rufblitz ]] || fail "package name"

# lintian on the source, the package and its debugging symbols, everything it can tell; errors
# and warnings fail, the rest is shown.
lintian_status=0
lintian --pedantic --display-info --display-experimental --fail-on error,warning \
    "$changes" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/check-packaging: lintian: /'
if ((lintian_status != 0)) || grep -q '^[EW]: ' "$work/lintian.log"; then
    fail "lintian found errors or warnings"
fi

# What a system would install, as dpkg lays it out.
mkdir "$work/root" "$work/control" "$work/dbgsym"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
dpkg-deb -x "$dbgsym" "$work/dbgsym"
program=$work/root/usr/bin/rufblitz
module=$work/root/usr/lib/$multiarch/rufblitz/librufblitz-windows.so
gateway=$work/root/usr/lib/$multiarch/rufblitz/librufblitz-gateway.so

# Hardening in every ELF file. Control-flow protection is not asked: Debian 12's C library
# starts every program with objects that lack the marker, so no binary of it has one.
for elf in "$program" "$module" "$gateway"; do
    hardening-check --nocfprotection "$elf" >"$work/hardening.log" 2>&1 ||
        fail "hardening-check ${elf#"$work/root"}: $(cat "$work/hardening.log")"
done

# The files, each once, and nothing else.
app_id=io.github.rufblitz.rufblitz
expected_files="./lib/systemd/system/rufblitz-snpp.service
./lib/systemd/system/rufblitz-snpp.socket
./usr/bin/rufblitz
./usr/lib/$multiarch/rufblitz/librufblitz-gateway.so
./usr/lib/$multiarch/rufblitz/librufblitz-windows.so
./usr/share/applications/$app_id.desktop
./usr/share/doc/rufblitz/README.Debian
./usr/share/doc/rufblitz/changelog.Debian.gz
./usr/share/doc/rufblitz/copyright
./usr/share/icons/hicolor/scalable/apps/rufblitz.svg
./usr/share/lintian/overrides/rufblitz
./usr/share/man/de/man1/rufblitz.1.gz
./usr/share/man/man1/rufblitz.1.gz
./usr/share/metainfo/$app_id.metainfo.xml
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

# The gateway's service starts the packaged program (check-install.sh runs it as its units say).
grep -qx 'ExecStart=/usr/bin/rufblitz --snpp' "$work/root/lib/systemd/system/rufblitz-snpp.service" ||
    fail "the gateway's service starts: $(grep '^ExecStart=' "$work/root/lib/systemd/system/rufblitz-snpp.service")"

# The dependencies: every library a binary of the package links comes from a package that
# Depends names, and the Qt runtime of the program is there. The debugging information is in
# the -dbgsym package, found by each file's build id.
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-packaging: Depends: $depends"
depends_names=" $(sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for name in adduser libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
    [[ "$depends_names" == *" $name "* ]] || fail "Depends lacks $name"
done
for elf in "$program" "$module" "$gateway"; do
    if grep -q '\.debug_info' <<<"$(readelf -S "$elf")"; then
        fail "${elf#"$work/root"} is not stripped"
    fi
    id=$(readelf -n "$elf" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    debug=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [[ -n "$id" && -f "$debug" ]] && grep -q '\.debug_info' <<<"$(readelf -S "$debug" 2>/dev/null)" ||
        fail "the -dbgsym package has no debugging information for ${elf#"$work/root"}"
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

# The German description, for the archive's Translation-de: it must translate this package's
# description, which it names by its MD5 sum.
description_md5=$(dpkg-deb -f "$deb" Description | md5sum | cut -d' ' -f1)
grep -qx "Description-md5: $description_md5" debian/Translation-de ||
    fail "debian/Translation-de does not name the description's MD5 sum $description_md5"
awk 'length > 80 { exit 1 }' debian/Translation-de ||
    fail "debian/Translation-de has lines over 80 characters"

# No file may name the build tree, the source tree or the staging directory: an installed
# program must not look there.
mkdir "$work/man"
zcat "$work/root/usr/share/man/man1/rufblitz.1.gz" >"$work/man/en.1" ||
    fail "the English manual page is no gzip file"
zcat "$work/root/usr/share/man/de/man1/rufblitz.1.gz" >"$work/man/de.1" ||
    fail "the German manual page is no gzip file"
for tree in "$build" "$root" "$out" "$work"; do
    if hits=$(grep -rlaF -e "$tree" "$work/root" "$work/control" "$work/man"); then
        fail "these files name $tree:"
        echo "$hits" >&2
    fi
done

# The manual pages: each with the version and a date, clean under mandoc (its style hints
# aside), man and groff.
for lang in en de; do
    page=$work/man/$lang.1
    grep -qE "^\.TH RUFBLITZ 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"Rufblitz $upstream\"" "$page" ||
        fail "the $lang manual page's .TH lacks a date or version $upstream: $(grep '^\.TH' "$page")"
    report=$(mandoc -Tlint -W warning "$page" 2>&1 || true)
    [[ -z "$report" ]] || fail "mandoc -Tlint ($lang): $report"
    report=$(LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) && [[ -z "$report" ]] ||
        fail "man --warnings ($lang): $report"
    report=$(groff -k -man -ww -z "$page" 2>&1) && [[ -z "$report" ]] ||
        fail "groff -man -ww ($lang): $report"
done
[[ "$(grep '^\.TH' "$work/man/en.1" | cut -d' ' -f4)" == \
    "$(grep '^\.TH' "$work/man/de.1" | cut -d' ' -f4)" ]] ||
    fail "the English and the German manual page carry different dates"
# Both pages list the same options, exit statuses, files and variables: the tags of their
# lists in those sections, the sections by either language's name.
page_tags() {
    awk '
        /^\.SH/ {
            name = $0; sub(/^\.SH +"?/, "", name); sub(/"$/, "", name)
            section = ""
            if (name == "OPTIONS" || name == "OPTIONEN") section = "option"
            if (name == "EXIT STATUS" || name == "EXIT-STATUS") section = "status"
            if (name == "FILES" || name == "DATEIEN") section = "file"
            if (name == "ENVIRONMENT" || name == "UMGEBUNG") section = "variable"
            next
        }
        /^\.TP/ { tag = 1; option = ""; next }
        /^\.(SH|PP)/ { option = "" }
        tag && section != "" {
            line = $0; sub(/^\.[A-Z]+ +/, "", line)
            gsub(/\\-/, "-", line); gsub(/\\f[A-Z]|"/, "", line); gsub(/ +/, " ", line)
            if (section == "option") {
                # Its form, with the names of its values (each language has its own) as X.
                form = line; gsub(/ /, "", form); gsub(/[[:upper:]]+/, "X", form)
                print "form: " form
                # Otherwise the option by its name alone.
                sub(/ .*/, "", line)
                option = line
            }
            print section ": " line
            tag = 0
            next
        }
        # The numbers its description names (defaults, limits, addresses).
        option != "" {
            text = $0
            while (match(text, /(^|[^[:alnum:]])([0-9][0-9.:]*[0-9]|[0-9])/)) {
                number = substr(text, RSTART, RLENGTH); sub(/^[^0-9]/, "", number)
                print "number: " option " " number
                text = substr(text, RSTART + RLENGTH)
            }
        }
        { tag = 0 }' "$1" | sort -u
}
page_tags "$work/man/en.1" >"$work/man/en.tags"
page_tags "$work/man/de.1" >"$work/man/de.tags"
diff -u "$work/man/de.tags" "$work/man/en.tags" >"$work/man/tags.diff" ||
    fail "the manual pages differ in their lists (German -, English +): $(cat "$work/man/tags.diff")"
grep -q '^option: --help$' "$work/man/en.tags" || fail "the manual pages list no options"

# The unpacked program, with a clean environment: nothing leads it to the build tree.
mkdir -m 700 "$work/home" "$work/runtime" "$work/demo"
clean_env=(env -i "PATH=/usr/bin:/bin" "HOME=$work/home" "XDG_RUNTIME_DIR=$work/runtime"
    "RUFBLITZ_HOME=$work/demo" "LANG=C.UTF-8")
printed=$("${clean_env[@]}" "$program" --version) || fail "rufblitz --version exited with $?"
[[ "$printed" == "Rufblitz $upstream" ]] || fail "rufblitz --version printed: $printed"
# Every option, exit status and variable of --help is in the manual pages.
"${clean_env[@]}" "$program" --help >"$work/help.txt" || fail "rufblitz --help exited with $?"
for option in $(grep -oE '^  --[a-z]*' "$work/help.txt"); do
    grep -qx "option: $option" "$work/man/en.tags" ||
        fail "the manual pages do not describe the option $option of --help"
done
# And in the same form, with the same numbers (a default, a limit, an address) that --help
# gives: the form from the option's line, the numbers from its description there.
awk '
    /^  --/ {
        option = $1; form = option; gsub(/[[:upper:]]+/, "X", form)
        print "form: " form
        sub(/\[.*/, "", option)
        text = substr($0, length($1) + 3)
    }
    /^   / && option != "" { text = $0 }
    /^$/ { option = "" }
    option != "" {
        while (match(text, /(^|[^[:alnum:]])([0-9][0-9.:]*[0-9]|[0-9])/)) {
            number = substr(text, RSTART, RLENGTH); sub(/^[^0-9]/, "", number)
            print "number: " option " " number
            text = substr(text, RSTART + RLENGTH)
        }
        text = ""
    }' "$work/help.txt" | sort -u >"$work/help.tags"
for lang in en de; do
    missing=$(comm -23 "$work/help.tags" "$work/man/$lang.tags")
    [[ -z "$missing" ]] ||
        fail "the $lang manual page does not say of the options what --help says: $missing"
done
for status in $(sed -n '/^Exit-Status:/,/^$/s/^  \([0-9]\)  .*/\1/p' "$work/help.txt"); do
    grep -qx "status: $status" "$work/man/en.tags" ||
        fail "the manual pages do not describe the exit status $status of --help"
done
for variable in $(sed -n '/^Umgebung:/,/^$/s/^  \([A-Z_, ]*[A-Z_]\)\( .*\)\{0,1\}$/\1/p' "$work/help.txt" |
    tr -d ,); do
    grep -qE "^variable: .*\b$variable\b" "$work/man/en.tags" ||
        fail "the manual pages do not describe the variable $variable of --help"
done
# Without a display and a command line it loads its window module, which says that the main
# window needs a display and ends with 2: the module from the package, not one from the build
# tree.
status=0
"${clean_env[@]}" LD_DEBUG=files "$program" >"$work/nodisplay.out" 2>"$work/nodisplay.err" ||
    status=$?
((status == 2)) ||
    fail "the packaged program without a display ended with $status: $(grep -v '^ *[0-9]*:' "$work/nodisplay.err")"
module_loads=$(sed -n 's/.*file=\([^ ]*librufblitz-windows\.so\).*/\1/p' "$work/nodisplay.err" | sort -u)
[[ "$module_loads" == "$module" ]] ||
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
    printed=$("${clean_env[@]}" "$program" --verbose '/#R:1234567M:112' 2>"$work/page.err") ||
        status=$?
    [[ "$printed" == "Funkruf wurde angenommen" ]] && ((status == 0)) ||
        fail "a page from the packaged program (status $status): $printed $(cat "$work/page.err")"
    grep -qx 'Rufblitz: Verbindungsabbau' "$work/page.err" ||
        fail "the packaged program's --verbose showed no hang-up step: $(cat "$work/page.err")"
else
    fail "no modem simulator in $build for the page from the packaged program"
fi

# The desktop entry and the software centre's entry, as installed: one name for both and for
# the windows of the program, which announce it as their desktop file.
desktop=$work/root/usr/share/applications/$app_id.desktop
metainfo=$work/root/usr/share/metainfo/$app_id.metainfo.xml
grep -qx 'Exec=/usr/bin/rufblitz' "$desktop" || fail "the desktop entry's Exec: $(grep '^Exec=' "$desktop")"
grep -qx 'Icon=rufblitz' "$desktop" || fail "the desktop entry's icon"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
grep -qx "$app_id" <<<"$(strings -e l "$module")" ||
    fail "the window module does not announce $app_id as its desktop file"
report=$(desktop-file-validate "$desktop" 2>&1) && [[ -z "$report" ]] ||
    fail "desktop-file-validate: $report"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 &&
    ! grep -qE '^[EWIP]: ' "$work/appstream.log" ||
    fail "appstreamcli validate --pedantic: $(cat "$work/appstream.log")"
appstreamcli validate-tree --pedantic --no-net "$work/root" >"$work/appstream-tree.log" 2>&1 &&
    ! grep -qE '^[EWIP]: ' "$work/appstream-tree.log" ||
    fail "appstreamcli validate-tree --pedantic: $(cat "$work/appstream-tree.log")"

if ((failures > 0)); then
    echo "check-packaging: $failures check(s) failed" >&2
    exit 1
fi
echo "check-packaging: the packages are all right"

scripts/check-install.sh "$deb" "$modemsim"
