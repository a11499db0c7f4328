#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the repository's source files that carry a licence line, one a line, with the comment
# mark their line takes: C++ (//), CMake, shell and Python (#). Shell scripts without a suffix
# are found by their first line. Sourced by check-spdx.sh and add-spdx.sh.
spdx_line='SPDX-License-Identifier: GPL-3.0-or-later'

spdx_files() {
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
        [[ -f "$file" && ! -L "$file" ]] || continue
        case $file in
            *.cpp | *.h) echo "// $file" ;;
            CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) echo "# $file" ;;
            *) if head -n 1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b|^#!.*python'; then
                echo "# $file"
            fi ;;
        esac
    done
}
