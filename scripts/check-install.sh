#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the package on a fresh Debian 12 in a throwaway root, as its users would: `apt
# install ./rufblitz_....deb` with what it depends on from Debian, a page from an ordinary
# user of that system through the modem simulator without a display, the paging gateway as
# its systemd units would run it (checked by systemd-analyze verify), paged through from that
# system with HylaFAX's sendpage, the German description from a repository that carries
# debian/Translation-de, and `apt purge --autoremove rufblitz`; afterwards the system holds
# exactly the files it held before, but for the system user rufblitz, which Debian keeps.
#
#   scripts/check-install.sh DEB MODEMSIM
#
# The root is made by mmdebstrap (Debian 12 with apt, systemd, man-db and hylafax-client, from
# this machine's Debian sources) and lives in a temporary folder. systemd does not run there: the
# gateway is started as its units say, with the socket handed over by systemd-socket-activate,
# in a network namespace of its own on SNPP's port 444. It needs root: a chroot, and dpkg gives the files of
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
    for tool in mmdebstrap unshare apt-ftparchive ip; do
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
    mmdebstrap --quiet --variant=apt \
        --include=debian-archive-keyring,systemd,man-db,hylafax-client bookworm "$work/root" \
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
# and dpkg's records, logs, caches of the loader, debconf and man-db (its index, which its
# trigger rebuilds), the copies ucf keeps of its record at each change (the record itself is
# compared), the runtime folders, and the test's own folder. The home of the user who
# pages is theirs, as it stays on a real system after a purge. The accounts are compared on
# their own: a purge leaves the system user rufblitz in them, as Debian keeps system users
# (files elsewhere may still be theirs); their backups (passwd- and the like) change with
# every change of a user.
accounts=(/etc/passwd /etc/group /etc/shadow /etc/gshadow)
unchanging=(/ -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp
    -o -path /srv/check -o -path /home -o -path /var/lib/apt -o -path /var/cache/apt
    -o -path /var/lib/dpkg -o -path /var/log -o -path /var/cache/debconf
    -o -path /var/cache/ldconfig -o -path /etc/ld.so.cache -o -path /var/cache/man
    -o -path '/var/lib/ucf/hashfile.*')
for account in "${accounts[@]}"; do
    unchanging+=(-o -path "$account" -o -path "$account-")
done
unchanging+=(\) -prune -o)
snapshot() {
    in_root find "${unchanging[@]}" -printf '%y %m %u:%g %p\n' | sort
    in_root find "${unchanging[@]}" -type f -print0 | in_root xargs -0 md5sum | sort -k 2
}
# The accounts without the user rufblitz, its group and its membership of dialout.
accounts_but_rufblitz() {
    for account in "${accounts[@]}"; do
        echo "== $account"
        awk -F: -v OFS=: '
            $1 == "rufblitz" { next }
            $1 == "dialout" {
                n = split($NF, members, ","); kept = ""
                for (i = 1; i <= n; i++)
                    if (members[i] != "rufblitz") kept = kept (kept == "" ? "" : ",") members[i]
                $NF = kept
            }
            { print }' "$chroot_root$account"
    done
}
in_root useradd --create-home --user-group pager
snapshot >"$work/before"
accounts_but_rufblitz >"$work/accounts.before"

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

# The gateway's system user and program directory, as the package made them for its unit.
unit=/lib/systemd/system/rufblitz-snpp.service
socket=/lib/systemd/system/rufblitz-snpp.socket
unit_value() {
    sed -n "s/^$2=//p" "$chroot_root$1"
}
report=$(in_root systemd-analyze verify "$socket" "$unit" 2>&1) && [[ -z "$report" ]] ||
    fail "systemd-analyze verify of the installed units: $report"
user=$(unit_value "$unit" User)
state=/var/lib/$(unit_value "$unit" StateDirectory)
runtime=/run/$(unit_value "$unit" RuntimeDirectory)
[[ "$user" == rufblitz && "$(unit_value "$unit" Group)" == rufblitz &&
    "$(unit_value "$unit" SupplementaryGroups)" == dialout ]] ||
    fail "the gateway's unit runs as $user, group $(unit_value "$unit" Group)"
account=$(in_root getent passwd rufblitz || true)
[[ "$account" == "rufblitz:x:"*":$state:/usr/sbin/nologin" ]] ||
    fail "the system user rufblitz: ${account:-missing}"
[[ " $(in_root id -nG rufblitz) " == *" dialout "* ]] ||
    fail "rufblitz is not in the group dialout: $(in_root id -nG rufblitz)"
[[ "$(in_root stat -c '%U:%G %a' "$state")" == "rufblitz:rufblitz 750" ]] ||
    fail "$state: $(in_root stat -c '%U:%G %a' "$state" 2>&1)"
# Installing enables no unit of the gateway (README.Debian): no modem is set up yet.
enabled=$(in_root find /etc/systemd/system -name 'rufblitz-snpp.*')
[[ -z "$enabled" ]] || fail "installing enabled the gateway: $enabled"

# The gateway as its units run it, without systemd: its user and groups, no new privileges,
# its environment, the socket of rufblitz-snpp.socket handed over, its runtime directory. It
# runs in a network namespace of its own, so that SNPP's port is free and nothing leaves the
# machine. Its settings are written as README.Debian says, with [SNPP] Modems naming the
# simulator's port. Through it: HylaFAX's sendpage of an ordinary user, with only the host
# given, then a command-line page of the user rufblitz, which the gateway takes over.
printf '[Modem]\r\nPort=3\r\nInitstring=ATDP\r\nPauseRuf=0\r\n[Ports]\r\nCOM3=%s\r\n[SNPP]\r\nModems=3\r\n' \
    /srv/check/gateway/modem >"$chroot_root$state/Rufblitz.INI"
in_root chown rufblitz:rufblitz "$state/Rufblitz.INI"
in_root chmod 640 "$state/Rufblitz.INI"
in_root install -d -o rufblitz -g rufblitz -m 700 /srv/check/gateway "$runtime"
environment=()
while read -r assignment; do
    environment+=(-E "$assignment")
done < <(unit_value "$unit" Environment)
status=0
unshare --net /bin/sh -c 'ip link set lo up && exec "$@"' sh \
    chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /bin/sh -c '
    listen=$1 state=$2 runtime=$3
    shift 3
    out=/srv/check/out
    as_rufblitz="setpriv --reuid=rufblitz --regid=rufblitz --init-groups"
    $as_rufblitz /srv/check/modemsim --link /srv/check/gateway/modem --dial-delay 50 \
        --tone-delay 10 >$out/gateway-modemsim.log 2>&1 &
    sim=$!
    i=0
    while [ ! -e /srv/check/gateway/modem ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    systemd-socket-activate -l "$listen" "$@" >$out/gateway.out 2>$out/gateway.err &
    gateway=$!
    # It starts the gateway at the first connection, as the socket unit does.
    i=0
    until grep -qs "^Listening on" $out/gateway.err || [ $i -ge 400 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    status=0
    setpriv --reuid=pager --regid=pager --init-groups env HOME=/home/pager \
        sendpage -h 127.0.0.1 -p 1234567 112 >$out/sendpage.out 2>&1 || status=$?
    echo $status >$out/sendpage.status
    status=0
    $as_rufblitz env RUFBLITZ_HOME=$state XDG_RUNTIME_DIR=$runtime rufblitz "/#R:7654321M:5" \
        >$out/handover.out 2>$out/handover.err || status=$?
    echo $status >$out/handover.status
    kill -TERM $gateway
    status=0
    wait $gateway || status=$?
    kill $sim
    wait $sim 2>/dev/null
    exit $status' sh "$(unit_value "$socket" ListenStream)" "$state" "$runtime" \
    "${environment[@]}" setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs \
    $(unit_value "$unit" ExecStart) || status=$?
out=$chroot_root/srv/check/out
told=$(cat "$out/gateway.err" 2>/dev/null || true)
((status == 0)) || fail "the gateway ended with status $status after SIGTERM: $told"
[[ "$(cat "$out/sendpage.status")" == 0 ]] ||
    fail "sendpage through the gateway (status $(cat "$out/sendpage.status")): $(cat "$out/sendpage.out") $told"
grep -qx 'Rufblitz: 1234567: Funkruf wurde angenommen' <<<"$told" ||
    fail "the gateway did not page 1234567: $told"
[[ "$(cat "$out/handover.out")" == "Funkruf wurde angenommen" && "$(cat "$out/handover.status")" == 0 ]] ||
    fail "the command-line page handed to the gateway (status $(cat "$out/handover.status")): $(cat "$out/handover.out" "$out/handover.err")"
grep -qx 'Rufblitz: 7654321: in der Warteschlange (Befehlszeile)' <<<"$told" ||
    fail "the gateway did not take the command-line page: $told"
grep -q '^Rufblitz: SNPP-Gateway hört auf 127\.0\.0\.1:444, Modem COM3, Programmverzeichnis /var/lib/rufblitz$' <<<"$told" ||
    fail "the gateway did not listen on the socket's port with COM3: $told"
[[ -z "$(in_root find "$state/WARTESCHLANGE" -type f)" ]] ||
    fail "pages left in the queue: $(in_root ls "$state/WARTESCHLANGE")"
[[ "$(in_root stat -c %U "$state/LOG.DAT" 2>&1)" == rufblitz ]] ||
    fail "the gateway wrote no log of its own in $state"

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
accounts_but_rufblitz >"$work/accounts.after"
diff "$work/accounts.before" "$work/accounts.after" >"$work/accounts.diff" ||
    fail "the accounts changed beyond the user rufblitz (< before, > after): $(cat "$work/accounts.diff")"
in_root getent passwd rufblitz >/dev/null || fail "the purge removed the system user rufblitz"

umount "$chroot_root/dev/pts" "$chroot_root/proc"
if ((failures > 0)); then
    echo "check-install: $failures check(s) failed" >&2
    exit 1
fi
echo "check-install: installed, paged, purged: nothing left behind"
