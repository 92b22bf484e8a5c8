#!/usr/bin/env bash
# The package lists: the demo's holds no test-only package (no PostgreSQL server, GoogleTest or
# clang-format, whose installs fill a new user's screen), and the tests' holds all of the demo's.
set -euo pipefail
here=$(dirname "$0")
demo=$(bash "$here/packages.sh" demo --list)
test=$(bash "$here/packages.sh" test --list)
for package in postgresql libgtest-dev clang-format; do
    if grep -qx "$package" <<<"$demo"; then
        echo "the demo installs $package" >&2
        exit 1
    fi
done
missing=$(comm -23 <(sort -u <<<"$demo") <(sort -u <<<"$test"))
if [ -n "$missing" ]; then
    echo "the tests' list lacks the demo's: $missing" >&2
    exit 1
fi
echo "demo: $(wc -l <<<"$demo") packages; tests: $(wc -l <<<"$test")"
