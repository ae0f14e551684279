#!/usr/bin/env bash
# The places that name the version by hand name the project's: the newest
# AppStream release, the newest Debian changelog entry, and the package file
# names in the README. (The program, its Windows resource and the manual page
# take it from the build.)
# Usage: check_version.sh VERSION SOURCE_DIR
set -euo pipefail
version=$1
source=$2
status=0
expect() {
    local what=$1 found=$2
    if [ "$found" != "$version" ]; then
        echo "FAIL: $what names version '$found', the project $version" >&2
        status=1
    fi
}

expect "the AppStream metadata's newest release" \
    "$(grep -o '<release version="[^"]*"' "$source/packaging/io.github.zunpoko.Zunpoko.metainfo.xml" | head -n 1 | cut -d '"' -f 2)"
expect "the Debian changelog's newest entry" "$(sed -n '1s/^zunpoko (\([^)]*\)).*/\1/p' "$source/packaging/changelog")"
names=$(grep -o 'zunpoko[-_][0-9][0-9.]*[0-9]' "$source/README.md" || true)
[ -n "$names" ] || { echo "FAIL: the README names no package file" >&2; status=1; }
for name in $names; do
    expect "the README's $name" "${name#zunpoko?}"
done
[ $status = 0 ] && echo "version $version wherever it is named"
exit $status
