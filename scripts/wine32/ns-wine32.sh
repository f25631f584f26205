#!/usr/bin/env bash
# ns-wine32.sh CMD...: runs CMD with 32-bit Wine routed through qemu-i386, for
# kernels that refuse 32-bit processes. It must run inside a private user and
# mount namespace, whose own binfmt_misc instance (Linux 6.7 or later) gets the
# qemu-i386 entry, so the machine-wide binfmt state is never touched:
#   unshare --user --map-root-user --mount --propagation private ns-wine32.sh CMD...
# WINE32_SHIM names the built wine-on-qemu-shim.so, WINEPREFIX a private folder
# (created on first use). One wineserver serves every Wine process CMD starts,
# so Wine's start-up services run once, not once per program.
set -euo pipefail
shim=${WINE32_SHIM:?set WINE32_SHIM to the built wine-on-qemu-shim.so}
export WINEPREFIX=${WINEPREFIX:?set WINEPREFIX to a private folder} WINEARCH=win32

if ! mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null; then
  echo "ns-wine32: cannot mount a private binfmt_misc (needs Linux 6.7 or later, inside unshare --user --mount)" >&2
  exit 1
fi
printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:FPC' \
  > /proc/sys/fs/binfmt_misc/register

# The shim goes into the emulated processes only (qemu sets it in the guest).
export QEMU_SET_ENV="LD_PRELOAD=$shim"
export WINEDEBUG=${WINEDEBUG:--all}
# Background services run threads beside the program's; several Windows threads
# at once crash under qemu-i386 (one descriptor table for all of them).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d;winedevice.exe=d;plugplay.exe=d;explorer.exe=d;svchost.exe=d"
unset DISPLAY

mkdir -p "$WINEPREFIX"
# Started here (a native program), so no Wine process has to start it with the
# guest's preload; it ends 30 s after its last client if we are killed.
/usr/lib/wine/wineserver -p30
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t0=$(date +%s)
  timeout "${WINE32_PREFIX_SECONDS:-600}" /usr/lib/wine/wine wineboot -i >/dev/null 2>&1 \
    || echo "ns-wine32: wineboot did not finish cleanly (continuing)" >&2
  echo "ns-wine32: created the 32-bit prefix $WINEPREFIX in $(( $(date +%s) - t0 )) s" >&2
fi
"$@"
