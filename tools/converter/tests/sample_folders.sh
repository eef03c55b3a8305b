#!/bin/sh
# The sample maker's folder: made when missing, refused with a line naming it
# when its parent is missing, when it is a file, or when its name has a quote
# (which the maker's ffmpeg command could not carry).
#   sample_folders.sh <rvn_sample_recording> <scratch folder>
set -u
maker=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail=0
check() {  # <name> <wanted status> <wanted text on stderr, or "">
    status=$3
    if [ "$status" -ne "$2" ]; then
        echo "FAIL $1: status $status, wanted $2"; fail=1
    elif [ -n "$4" ] && ! grep -qF "$4" err; then
        echo "FAIL $1: no \"$4\" in:"; cat err; fail=1
    fi
}
"$maker" new 10 >/dev/null 2>err; check "a new folder" 0 $? ""
[ -s new/cam.idx ] && [ -s new/cam.dat ] || { echo "FAIL a new folder: no recording in it"; fail=1; }
"$maker" missing/new 10 >/dev/null 2>err; check "a missing parent" 1 $? "missing/new: cannot make the folder"
: >afile
"$maker" afile 10 >/dev/null 2>err; check "a file" 1 $? "afile: not a folder"
"$maker" "it's" 10 >/dev/null 2>err; check "a quote" 1 $? "a folder name with a quote is not taken"
[ -e "it's" ] && { echo "FAIL a quote: the folder was made"; fail=1; }
exit $fail
