# What the office benchmarks share (sourced): clock readings, the best of a
# list of seconds, and the tools alone: soffice --convert-to pdf and one
# pdftoppm run over all pages of WORK/deck.odp, in seconds.
now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -n | head -1; }
office_tools_seconds() {
    local work=$1 start
    rm -rf "$work/tools" && mkdir "$work/tools"
    start=$(now)
    (cd "$work" && soffice --headless --norestore "-env:UserInstallation=file://$work/tools/profile" \
        --convert-to pdf --outdir tools deck.odp >/dev/null 2>&1)
    pdftoppm -jpeg -jpegopt quality=100 -r 96 "$work/tools/deck.pdf" "$work/tools/page"
    echo "$(now) - $start" | bc
}
