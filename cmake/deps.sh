#!/bin/sh
# Installs the Debian packages listed in deps/debian-packages.txt (or in the
# list given as the first argument) that are missing.
set -e
list="${1:-$(dirname "$0")/../deps/debian-packages.txt}"
missing=""
for p in $(grep -v '^#' "$list"); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
