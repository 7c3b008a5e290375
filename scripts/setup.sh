#!/usr/bin/env bash
# Installs what the build and the suites need: Debian packages that are
# missing, then the pinned npm packages. Idempotent and quick when all is
# there. Usage: scripts/setup.sh [run|release|test]   (run needs the fewest)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-test}"
# What changes the system runs as root: through sudo for anyone else.
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
packages=(cmake g++ ninja-build googletest libmimalloc-dev pkg-config)
packages+=(libvips-dev)  # the Linux engine's picture codec (--thumbnails)
# The Linux engine's video decoders (posters with --thumbnails)
packages+=(libavformat-dev libavcodec-dev libavutil-dev libswscale-dev)
# Node.js may come from another packaging of the machine; install Debian's
# only when there is none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
if [ "$mode" = release ]; then
  packages+=(mingw-w64 dpkg-dev file python3)
fi
if [ "$mode" = test ]; then
  packages+=(dpkg-dev file groff-base)  # file: CPack's dependency lookup
  packages+=(lintian)  # the Debian package's check
  packages+=(clang-format locales mingw-w64 wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick
             fonts-nanum fonts-noto-color-emoji chromium python3 python3-pytest zip)
  packages+=(libimage-exiftool-perl)  # photo fixtures of the thumbnail suites
  packages+=(ffmpeg)  # video fixtures of the codec, engine and page suites
  # Wine's Media Foundation decodes through GStreamer: H.264, HEVC, VP9
  packages+=(gstreamer1.0-libav gstreamer1.0-plugins-good)
  packages+=(hyperfine libvips-tools)  # bench/ (vipsthumbnail for thumbnails)
  # case-insensitive volumes for the output cases; the FUSE delay mount
  packages+=(exfatprogs exfat-fuse dosfstools fuse3 libfuse3-dev pkg-config)
  packages+=(clang libclang-rt-14-dev)  # the fuzz preset
  packages+=(libgs-common)  # the codec suite's colour profiles
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its character set from the locale: Korean names and the Korean
# interface need ko_KR.UTF-8 to exist; without it those cases cannot run.
if [ "$mode" = test ]; then
  has_locale() {
    local want
    want=$(echo "$1" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$want"
  }
  wanted_locales=(en_US.UTF-8 ko_KR.UTF-8)
  need_gen=0
  for loc in "${wanted_locales[@]}"; do
    has_locale "$loc" && continue
    grep -q "^$loc UTF-8" /etc/locale.gen 2>/dev/null ||
      echo "$loc UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    need_gen=1
  done
  if [ "$need_gen" = 1 ]; then
    echo "setup: generating locales"
    "${sudo_cmd[@]}" locale-gen >/dev/null
    for loc in "${wanted_locales[@]}"; do
      if ! has_locale "$loc"; then
        echo "setup: the locale $loc could not be generated (locale-gen)" >&2
        exit 1
      fi
    done
  fi
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.vistrane-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  echo "$want" > "$stamp"
fi
