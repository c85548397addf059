#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing updatetax need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
#   setup.sh                  building and running
#   setup.sh --tests          and the tests
#   setup.sh --screenshots    and what scripts/screenshots.sh and file-pictures.sh need
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libxlsxwriter-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
)
for option in "$@"; do
  case "$option" in
  --tests)
    # The server tests talk to a real Firebird server; screenshots and GUI tests run on X.
    # The workbook and price-list tests read the files back with unzip and pdftotext.
    packages+=(firebird3.0-server xvfb xauth clang-format unzip poppler-utils)
    ;;
  --screenshots)
    # scripts/screenshots.sh: a virtual display, a window manager, clicks on the windows,
    # PNG captures; scripts/file-pictures.sh: a PDF page rendered, a spreadsheet to show the
    # workbook in (Gnumeric, the lighter of the two free ones).
    packages+=(xvfb xauth xdotool imagemagick openbox x11-utils poppler-utils gnumeric)
    ;;
  *)
    echo "usage: $0 [--tests] [--screenshots]" >&2
    exit 2
    ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
policy=/usr/sbin/policy-rc.d
if printf '%s\n' "${missing[@]}" | grep -qx firebird3.0-server; then
  # The package is wanted for its server program alone: the tests run it as a private
  # instance (scripts/firebird-server.sh). It asks for a SYSDBA password on install; give it
  # a random one so the install needs no answer.
  pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $pw" | debconf-set-selections
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install_again password $pw" | debconf-set-selections
  # Its install would also start the machine's own Firebird service; a policy that refuses
  # that one start, for the length of the install, keeps it stopped. A policy already in
  # place is left as it is.
  if [ ! -e "$policy" ]; then
    cat >"$policy" <<'EOF'
#!/bin/sh
# Put here by updatetax's scripts/setup.sh while it installs: the Firebird service is not
# started (invoke-rc.d names it firebird3.0, deb-systemd-invoke firebird3.0.service).
for name in "$@"; do
  case "$name" in
  firebird3.0 | firebird3.0.service) exit 101 ;;
  esac
done
exit 0
EOF
    chmod 0755 "$policy"
    trap 'rm -f "$policy"' EXIT
  fi
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
