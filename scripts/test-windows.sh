#!/usr/bin/env bash
# Builds the core libraries, korvat-drive and their tests for Windows (MinGW-w64 cross
# compiler), runs every one of those tests under Wine, then sits one whole test through
# korvat-drive.exe and through the Linux korvat-drive on the bundled bank: the two stores
# must be the same to the byte. The Windows run works in a folder whose name no ANSI code page
# holds, so it goes through the wide-character file calls.
#
# Run by scripts/test-all.sh after the Linux build (whose korvat-drive it uses; it builds that
# one when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows

cmake --preset windows >/dev/null
cmake --build --preset windows

build="$PWD/build/windows"
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Setting up Wine in $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  # The set-up leaves its own server running for a while; the persistent one below can only
  # start once it has gone.
  wineserver -w 2>/dev/null || true
fi
# The tests' temporary folders in memory when the machine has that: they flush every save to
# the disk, which on a busy disk costs many times what the program does.
temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
if [ -L "$temp" ] && [ ! -d "$temp" ]; then
  rm "$temp" # its folder in memory went with a restart
  mkdir -p "$temp"
fi
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ ! -L "$temp" ]; then
  rm -rf "$temp"
  ln -s "$(mktemp -d /dev/shm/korvat-wine-XXXXXX)" "$temp"
fi
# One server for every program of the run, ended with the script. Wine's own services start
# here, with nothing of ours open: they live as long as the server, and would otherwise keep the
# output of the first test that started them open, so that ctest waited for it to its timeout.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1 || true

ctest --preset windows

# The same whole test on both systems: every question answered, the test left from the summary.
linux_drive=build/dev/drive/korvat-drive
if [ ! -x "$linux_drive" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target korvat-drive
fi
work="$build/whole-test"
rm -rf "$work"
linux_dir="$work/linux"
windows_dir="$work/windows-Pr$(printf '\xc3\xbc')fung-$(printf '\xe8\xa9\xa6\xe9\xa8\x93')"
mkdir -p "$linux_dir" "$windows_dir"
cp bank/store/* "$linux_dir/"
cp bank/store/* "$windows_dir/"
script="$work/whole-test.script"
{
  echo "date 2026-12-12"
  echo "start"
  echo "click frm_Welcome Image1"
  echo "click frmDirections Label5"
  for section in frm_quant:37 frm_verbal:41; do
    form=${section%:*}
    echo "click $form CMD_PROCEED"
    for ((q = 1; q <= ${section#*:}; q++)); do
      echo "tick 5"
      echo "click $form Option$((1 + q % 5))"
      echo "click $form cmdnext"
      echo "click $form cmdConfirm"
    done
  done
  echo "answer Yes"
  echo "click frm_summary Image4"
} >"$script"

"$linux_drive" --dir "$linux_dir" "$script" >"$work/linux.out"
wine "$build/drive/korvat-drive.exe" --dir "$(winepath -w "$windows_dir")" \
  "$(winepath -w "$script")" >"$work/windows.out"

status=0
for file in "$linux_dir"/*; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$windows_dir/$name"; then
    echo "whole test: $name differs between the Linux and the Windows run" >&2
    status=1
  fi
done
if ! diff <(cd "$linux_dir" && ls) <(cd "$windows_dir" && ls) >/dev/null; then
  echo "whole test: the two folders hold different files" >&2
  status=1
fi
# The driver's output too; Windows ends its lines with CR LF.
if ! cmp -s "$work/linux.out" <(tr -d '\r' <"$work/windows.out"); then
  echo "whole test: korvat-drive printed something else on Windows" >&2
  status=1
fi
if cmp -s bank/store/dtesdet.dll "$linux_dir/dtesdet.dll"; then
  echo "whole test: the test did not reach the store" >&2
  status=1
fi
if [ $status -eq 0 ]; then
  echo "whole test: $(ls "$linux_dir" | wc -l) files, the same bytes after the Linux and the Windows run"
fi
exit $status
