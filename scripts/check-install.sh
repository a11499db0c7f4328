#!/usr/bin/env bash
# Installs the package on a fresh Debian 12 in a throwaway root, as its users would: `apt
# install ./rufblitz_....deb` with what it depends on from Debian, a page from an ordinary
# user of that system through the modem simulator without a display, the German description
# from a repository that carries debian/Translation-de, and `apt purge --autoremove rufblitz`;
# afterwards the system holds exactly the files it held before.
#
#   scripts/check-install.sh DEB MODEMSIM
#
# The root is made by mmdebstrap (Debian 12 with nothing but apt, from this machine's Debian
# sources) and lives in a temporary folder. It needs root: a chroot, and dpkg gives the files of
# that system their owners. As another user it says so and does nothing; check-packaging.sh has
# then run the unpacked program all the same.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ "${1:-}" != --inside ]]; then
    if (($# != 2)); then
        echo "usage: $0 DEB MODEMSIM" >&2
        exit 2
    fi
    if (($(id -u) != 0)); then
        echo "check-install: skipped: a throwaway Debian 12 root needs root (chroot, and dpkg" \
            "sets the owners of its files)"
        exit 0
    fi
    for tool in mmdebstrap unshare apt-ftparchive; do
        command -v "$tool" >/dev/null || {
            echo "check-install: $tool is missing (scripts/setup.sh installs it)" >&2
            exit 1
        }
    done
    deb=$(realpath "$1")
    modemsim=$(realpath "$2")
    work=$(mktemp -d "${TMPDIR:-/tmp}/rufblitz-install.XXXXXX")
    trap 'rm -rf --one-file-system "$work"' EXIT
    # This machine's Debian sources, so the root comes from the same mirror as its packages.
    sources=()
    for file in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        if [[ -s "$file" ]] && grep -q bookworm "$file"; then
            sources=("$file")
            break
        fi
    done
    start=$SECONDS
    mmdebstrap --quiet --variant=apt --include=debian-archive-keyring bookworm "$work/root" \
        "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 || {
        cat "$work/mmdebstrap.log" >&2
        echo "check-install: mmdebstrap failed" >&2
        exit 1
    }
    echo "check-install: a fresh Debian 12 in $((SECONDS - start)) s"
    chmod 755 "$work/root"
    # The test's own things lie in /srv/check, which the comparison leaves out.
    mkdir -p "$work/root/srv/check/repo"
    cp "$deb" "$work/root/srv/check/"
    cp "$modemsim" "$work/root/srv/check/modemsim"
    cp /etc/resolv.conf "$work/root/etc/resolv.conf"
    # A repository of the one package with its German description, as the archive would serve
    # it: Packages, the translation (named by its language alone in a flat repository), and a
    # Release that lists both.
    (cd "$work/root/srv/check/repo" && cp "$deb" . &&
        apt-ftparchive packages . >Packages &&
        cp "$root/debian/Translation-de" de &&
        apt-ftparchive -o 'APT::FTPArchive::Release::Patterns::=de' release . >Release)
    # Mounts in a namespace of their own, gone when it ends.
    status=0
    unshare --mount --propagation private "$0" --inside "$work" "$(basename "$deb")" || status=$?
    exit $status
fi

work=$2
deb_name=$3
chroot_root=$work/root
mount -t proc proc "$chroot_root/proc"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$chroot_root/dev/pts"
ln -sf pts/ptmx "$chroot_root/dev/ptmx"
in_root() {
    chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
failures=0
fail() {
    echo "check-install: FAILED: $*" >&2
    failures=$((failures + 1))
}

# Everything on that system, each file with its content, but what changes on its own: apt's
# and dpkg's records, logs, caches of the loader and debconf, the runtime folders, and the
# test's own folder. The home of the user who pages is theirs, as it stays on a real system
# after a purge.
unchanging=(/ -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp
    -o -path /srv/check -o -path /home -o -path /var/lib/apt -o -path /var/cache/apt
    -o -path /var/lib/dpkg -o -path /var/log -o -path /var/cache/debconf
    -o -path /var/cache/ldconfig -o -path /etc/ld.so.cache \) -prune -o)
snapshot() {
    in_root find "${unchanging[@]}" -printf '%y %m %u:%g %p\n' | sort
    in_root find "${unchanging[@]}" -type f -print0 | in_root xargs -0 md5sum | sort -k 2
}
in_root useradd --create-home --user-group pager
snapshot >"$work/before"

start=$SECONDS
in_root apt-get update -q >"$work/apt.log" 2>&1 &&
    in_root apt-get install -y -q --no-install-recommends "/srv/check/$deb_name" \
        >>"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    echo "check-install: apt could not install the package" >&2
    exit 1
}
echo "check-install: apt install ./$deb_name in $((SECONDS - start)) s"

# A page from an ordinary user of that system, without a display, through the simulator.
in_root install -d -o pager -g pager -m 700 /srv/check/demo /srv/check/runtime /srv/check/out
printf '[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n[Ports]\r\nCOM2=%s\r\n' \
    /srv/check/demo/modem >"$chroot_root/srv/check/demo/Rufblitz.INI"
as_pager=(setpriv --reuid=pager --regid=pager --init-groups env HOME=/home/pager
    XDG_RUNTIME_DIR=/srv/check/runtime RUFBLITZ_HOME=/srv/check/demo)
status=0
in_root "${as_pager[@]}" /bin/sh -c '
    /srv/check/modemsim --link /srv/check/demo/modem --dial-delay 50 --tone-delay 10 \
        >/srv/check/out/modemsim.log 2>&1 &
    sim=$!
    i=0
    while [ ! -e /srv/check/demo/modem ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    status=0
    rufblitz --verbose "/#R:1234567M:112" >/srv/check/out/page.out 2>/srv/check/out/page.err ||
        status=$?
    kill $sim
    wait $sim 2>/dev/null
    exit $status' || status=$?
printed=$(cat "$chroot_root/srv/check/out/page.out" 2>/dev/null || true)
[[ "$printed" == "Funkruf wurde angenommen" ]] && ((status == 0)) ||
    fail "the installed program's page (status $status): $printed $(cat "$chroot_root/srv/check/out/page.err")"
grep -qx 'Rufblitz: Verbindungsabbau' "$chroot_root/srv/check/out/page.err" ||
    fail "the installed program's --verbose showed no hang-up step"
[[ "$(in_root rufblitz --version)" == "Rufblitz $(dpkg-deb -f "$chroot_root/srv/check/$deb_name" Version | sed 's/-[^-]*$//')" ]] ||
    fail "rufblitz --version on PATH"

# The German description, as apt shows it to a user whose languages include German, from a
# repository that carries the translation.
echo 'deb [trusted=yes] file:/srv/check/repo ./' >"$chroot_root/etc/apt/sources.list.d/check.list"
german=(-o Acquire::Languages::=de -o Dir::Etc::sourcelist=/etc/apt/sources.list.d/check.list
    -o Dir::Etc::sourceparts=-)
in_root apt-get -q "${german[@]}" update >>"$work/apt.log" 2>&1 ||
    fail "apt-get update with the package's repository: $(tail -5 "$work/apt.log")"
shown=$(in_root apt-cache "${german[@]}" show rufblitz 2>&1 | grep '^Description' || true)
[[ "$shown" == *"Description-de: Numerische Funkrufe über ein Modem an Pager senden"* ]] ||
    fail "apt shows no German description: $shown"
rm "$chroot_root/etc/apt/sources.list.d/check.list"

start=$SECONDS
in_root apt-get purge -y -q --autoremove rufblitz >>"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt could not purge the package"
}
echo "check-install: apt purge --autoremove rufblitz in $((SECONDS - start)) s"
[[ "$(in_root dpkg-query -W -f '${db:Status-Abbrev}' rufblitz 2>/dev/null || true)" == i* ]] &&
    fail "rufblitz is still installed after the purge"
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/left.diff" ||
    fail "the purge did not leave the system as it was (< before, > after): $(cat "$work/left.diff")"

umount "$chroot_root/dev/pts" "$chroot_root/proc"
if ((failures > 0)); then
    echo "check-install: $failures check(s) failed" >&2
    exit 1
fi
echo "check-install: installed, paged, purged: nothing left behind"
