#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source package and the binary packages from this checkout as it would be
# committed (tracked files and new ones that are not ignored), in a fresh copy of it, so that
# nothing of a build tree or an earlier package build gets in. The upstream tarball is that
# copy without debian/.
#
#   scripts/build-package.sh OUTDIR [dpkg-buildpackage options...]
#
# OUTDIR receives rufblitz_<version>.orig.tar.xz, the .debian.tar.xz, the .dsc, the .debs,
# the -dbgsym .deb, .buildinfo and .changes. DEB_BUILD_OPTIONS is passed on (nocheck skips
# building and running the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if (($# < 1)); then
    echo "usage: $0 OUTDIR [dpkg-buildpackage options...]" >&2
    exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$work/rufblitz-$upstream
mkdir "$source"

# The files of the checkout, and not its build trees or what git ignores.
git -C "$root" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"
    done | tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -

# The same tarball from the same files, whatever the clock and the user: names sorted, one
# owner, the time of the changelog's last entry.
stamp=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    --exclude="rufblitz-$upstream/debian" -cf - "rufblitz-$upstream" |
    xz -6 -T1 >"$work/rufblitz_$upstream.orig.tar.xz"

(cd "$source" && dpkg-buildpackage -us -uc "$@") >"$work/build.log" 2>&1 || {
    tail -n 80 "$work/build.log" >&2
    echo "build-package: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2
    cp "$work/build.log" "$out/build.log"
    exit 1
}
cp "$work/build.log" "$out/build.log"
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.dsc' \
    -o -name '*.tar.*' -o -name '*.buildinfo' -o -name '*.changes' \) -exec cp -t "$out" {} +
echo "build-package: $(cd "$out" && ls -- *.changes)"
