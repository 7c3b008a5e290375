#!/usr/bin/env bash
# Installs what the build and the suites need: Debian packages that are
# missing, then the pinned npm packages. Idempotent and quick when all is
# there. Usage: scripts/setup.sh [run|test]   (run needs fewer packages)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-test}"
packages=(cmake g++ ninja-build googletest libmimalloc-dev)
# Node.js may come from another packaging of the machine; install Debian's
# only when there is none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
if [ "$mode" = test ]; then
  packages+=(mingw-w64 wine wine64 xvfb xauth xdotool x11-utils imagemagick
             fonts-nanum fonts-noto-color-emoji chromium python3 zip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.vistrane-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  echo "$want" > "$stamp"
fi
