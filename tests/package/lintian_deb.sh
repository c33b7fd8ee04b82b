#!/bin/sh
# Lintian on the package: any error or warning fails, but the one warning the
# README explains (changelog.Debian.gz in a package without a Debian revision).
#   lintian_deb.sh DEB
set -eu
command -v lintian >/dev/null || { echo "lintian is missing (tools/setup.sh installs it)"; exit 1; }
status=0
report=$(lintian --fail-on error,warning --suppress-tags wrong-name-for-changelog-of-native-package \
  --display-info "$1" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges is not recommended!$' || true
[ $status -eq 0 ] && echo "lintian: no errors and no warnings but the changelog's name"
exit $status
