#!/usr/bin/env bash
# The live client's whole opening of an office file against the tools it
# drives: a deck of N slides (20 by default, flat XML made .odp by
# LibreOffice) opened by dvfileopen (queued, paced, checked, converted by the
# shipped helpers, every page imported as a JPEG page) until its last page,
# against soffice --convert-to pdf and one pdftoppm run alone. Best of R runs
# each (3 by default). dvfileopen comes from the build tree given (the test
# tree by default); a private Xvfb and home are made for the runs.
#   docshare/viewer/bench/file_open_bench.sh [N] [R] [BUILD_TREE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
slides=${1:-20}
runs=${2:-3}
tree=${3:-$root/build/test}
program="$tree/tests/dvfileopen"
helpers="$tree/out/"
[ -x "$program" ] || { echo "no $program: build the dvfileopen target" >&2; exit 1; }
work=$(mktemp -d)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
python3 "$here/../tests/office_deck.py" deck.fodp "$slides"
soffice --headless --norestore "-env:UserInstallation=file://$work/p0" --convert-to odp deck.fodp >/dev/null 2>&1

# A display of its own; its number comes back on a descriptor.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# The viewer's home: the office locations it wants configured. LOGNAME
# names nobody, so LibreOffice of other users of the machine does not count
# as this user's running suite.
mkdir -m 0700 -p home/.torva
printf '[StarOffice]\nStarOfficeApplication=/usr/lib/libreoffice/program\nStarOfficeJavaClasses=/usr/lib/libreoffice\nJVMLocation=/usr/bin\n' \
    >home/.torva/client.cfg
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

. "$here/office_tools.sh"
opened=()
tools=()
for run in $(seq "$runs"); do
    out=$(HOME=$work/home LOGNAME=nobody-benchmark "$program" "$helpers" "$work/deck.odp")
    pages=$(echo "$out" | awk '{print $2}')
    [ "$pages" -eq "$slides" ] || { echo "dvfileopen: $out, not $slides pages" >&2; exit 1; }
    opened+=("$(echo "$out" | awk '{print $4}')")
    tools+=("$(office_tools_seconds "$work")")
done
o=$(best "${opened[@]}")
t=$(best "${tools[@]}")
printf 'slides %d, best of %d runs\n' "$slides" "$runs"
printf 'FileOpen to the last page (1.4 s queue pacing, 1.5 s polls): %.2f s\n' "$o"
printf 'soffice --convert-to pdf + one pdftoppm run:                 %.2f s\n' "$t"
printf 'viewer overhead: %.2f s (%.0f %%)\n' "$(echo "$o - $t" | bc)" "$(echo "100 * ($o - $t) / $t" | bc -l)"
