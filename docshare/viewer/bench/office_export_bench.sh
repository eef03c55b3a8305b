#!/usr/bin/env bash
# What the shipped exporter adds to the tools it drives: a deck of N slides
# (20 by default, flat XML made .odp by LibreOffice) exported to one JPEG
# per page by runexport, against soffice --convert-to pdf and one pdftoppm
# run over all pages alone. Best of R runs each (3 by default).
#   docshare/viewer/bench/office_export_bench.sh [N] [R]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
slides=${1:-20}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/../tests/office_deck.py" deck.fodp "$slides"
soffice --headless --norestore "-env:UserInstallation=file://$work/p0" --convert-to odp deck.fodp >/dev/null 2>&1
. "$here/office_tools.sh"

exporter=()
tools=()
for run in $(seq "$runs"); do
    rm -rf imp && mkdir -m 0700 imp
    start=$(now)
    HOME=$work "$root/programs/officehelpers/runexport" localhost 7000 "$work/deck.odp" 100 0 "$work/imp" 2>/dev/null
    exporter+=("$(echo "$(now) - $start" | bc)")
    [ "$(ls imp/page*.jpg | wc -l)" -eq "$slides" ] || { echo "runexport made no $slides pages" >&2; exit 1; }
    tools+=("$(office_tools_seconds "$work")")
done
e=$(best "${exporter[@]}")
t=$(best "${tools[@]}")
printf 'slides %d, best of %d runs\n' "$slides" "$runs"
printf 'runexport (status file, page by page, stop checks): %.2f s\n' "$e"
printf 'soffice --convert-to pdf + one pdftoppm run:        %.2f s\n' "$t"
printf 'exporter overhead: %.2f s (%.0f %%)\n' "$(echo "$e - $t" | bc)" "$(echo "100 * ($e - $t) / $t" | bc -l)"
