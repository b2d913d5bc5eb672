#!/bin/sh
# Installs the Debian packages listed in the given lists (deps/debian-packages.txt
# when none is given) that are missing.
set -e
[ $# -eq 0 ] && set -- "$(dirname "$0")/../deps/debian-packages.txt"
missing=""
for p in $(cat "$@" | grep -v '^#'); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
