#!/usr/bin/env bash
# Builds the Debian packages of the build tree with CPack and has lintian
# check both: any error or warning fails, so a warning that must stay is
# explained in the package's lintian overrides.
# usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1

command -v lintian >/dev/null || { echo "lintian_test: lintian is missing (scripts/install-deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -B "$work/packages" >/dev/null)
lintian --fail-on error,warning --no-tag-display-limit "$work"/packages/*.deb
echo "lintian_test: passed"
