# Sourced by the wine scripts: wine's 64-bit loader and server, by name.
# Debian's `wine` starts the 32-bit loader whenever wine32 is installed, and
# where 32-bit programs cannot run (runs-32-bit.sh) that fails even for
# 64-bit programs; the 64-bit loader runs both kinds, handing a 32-bit
# program on to the 32-bit loader itself. ORVANE_WINE64 names another.
wine64="${ORVANE_WINE64:-}"
if [[ -z "$wine64" ]]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
    [[ -n "$candidate" && -x "$candidate" ]] && { wine64="$candidate"; break; }
  done
fi
if [[ -z "$wine64" ]]; then
  echo "wine: no 64-bit loader (/usr/lib/wine/wine64, or wine64 on PATH); install wine64" >&2
  exit 2
fi
wineserver64="$(dirname "$wine64")/wineserver64"
[[ -x "$wineserver64" ]] || wineserver64="$(dirname "$wine64")/wineserver"
# What wine itself starts goes through the same two.
export WINELOADER="$wine64" WINESERVER="$wineserver64"
