# Shared by the scripts: install what packages.txt lists, pick a job count.
# shellcheck shell=bash

RVN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

rvn_install_packages() {
    local want=() pkg
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -n "$pkg" ] || continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            want+=("$pkg")
        fi
    done < "$RVN_ROOT/scripts/packages.txt"
    [ ${#want[@]} -eq 0 ] && return 0
    echo "installing: ${want[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${want[@]}"
}

# The running script's usage, its opening comment, on standard output.
rvn_usage() {
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

# Refuses the command line: the cause and the usage on standard error, status
# 2, before the script has built or made anything.
rvn_usage_error() {
    echo "${0##*/}: $*" >&2
    rvn_usage >&2
    exit 2
}

# Refuses a regular expression that bash cannot read, as a usage error.
rvn_regex_check() {
    local status=0
    [[ "" =~ $1 ]] || status=$?
    [ "$status" -ne 2 ] || rvn_usage_error "$1 is not a regular expression"
}

# Names of the script's targets matched nothing: said on standard error,
# status 2, before anything is built.
rvn_no_match() {
    echo "${0##*/}: $*" >&2
    exit 2
}

# Compile jobs: one per core; RVN_JOBS overrides (several builds sharing a
# machine).
rvn_jobs() {
    echo "${RVN_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# CTest entries run side by side: twice the cores, since many entries spend
# much of their time waiting (on a peer, a private X server, a timer or a
# child program) rather than computing. RVN_TEST_JOBS overrides.
rvn_test_jobs() {
    echo "${RVN_TEST_JOBS:-$(( $(rvn_jobs) * 2 ))}"
}

# One compiler cache for every clone: paths under the clone's root are hashed
# relative to it, the build directory is left out of the hash, and objects
# name their sources relative to the root (CMakeLists.txt maps them), so a
# fresh clone in another folder is served from what an earlier one compiled.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/rvn-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=$RVN_ROOT
export CCACHE_NOHASHDIR=1
# A miss runs the compiler alone: ccache takes the headers from the
# dependency file the compiler writes for ninja anyway instead of running the
# preprocessor first (a fifth of a second for each test batch). Hits are
# direct-mode hits, as before. CCACHE_NODEPEND=true turns this off.
[ -n "${CCACHE_NODEPEND:-}" ] || export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# Counts this run's compilations apart from whatever else uses the cache.
rvn_ccache_log_start() {
    rvn_ccache_log=$1
    export CCACHE_STATSLOG=$1
    : >"$rvn_ccache_log"
}

# One line on how many of the compilations since rvn_ccache_log_start ccache
# served.
rvn_ccache_report() {
    [ -n "${rvn_ccache_log:-}" ] && [ -f "$rvn_ccache_log" ] || return 0
    awk '/^(direct|preprocessed)_cache_hit$/ { hit++ } /^cache_miss$/ { miss++ }
         END { total = hit + miss
               if (total == 0) print "ccache: no compilations"
               else printf "ccache: %d of %d compilations served from the cache (%.1f %% hits)\n", hit, total, 100 * hit / total }' \
        "$rvn_ccache_log"
}

# Prints the tests that a CTest run with --repeat until-pass shows failing
# and then passing (its result lines "Test #N: NAME ....***Failed" and later
# "Test #N: NAME .... Passed"), one a line after a heading; nothing when
# there are none.
rvn_second_tries() {
    local names
    names=$(awk '
        match($0, /Test +#[0-9]+: [^ ]+ /) {
            name = substr($0, RSTART, RLENGTH - 1)
            sub(/^Test +#[0-9]+: /, "", name)
            if ($0 ~ /[ .]Passed +[0-9.]+ sec/) {
                if (name in failed) second[name] = 1
            } else {
                failed[name] = 1
            }
        }
        END { for (name in second) print name }' "$1" | LC_ALL=C sort)
    [ -n "$names" ] || return 0
    printf "passed only on the second try (%d):\n" "$(wc -l <<<"$names")"
    sed 's/^/    /' <<<"$names"
}

# Empties a demo's output folder for a new run: the folder must be new,
# empty, one a demo made before (it holds the .rvn-demo mark) or in the
# build folder (the demos' defaults), so that a folder of the user's own is
# never removed.
rvn_demo_folder() {
    local dir=$1 full
    full=$(realpath -m -- "$dir")
    if [[ "$full/" != "$RVN_ROOT/build/"?* ]] && [ -e "$full" ] && [ ! -e "$full/.rvn-demo" ] &&
        [ -n "$(ls -A -- "$full" 2>/dev/null)" ]; then
        echo "$dir holds files that no demo made: give a new or empty folder" >&2
        return 1
    fi
    rm -rf -- "$full"
    mkdir -p -- "$full"
    : >"$full/.rvn-demo"
}

# Gives a demo's programs their homes in its folder dir: the player
# modules' settings and traces (TORVA_MS_HOME, unless one is set; the traces
# go to its logs/) and, when the session has no runtime folder, PulseAudio's
# client's, which espeak-ng loads even to write a file. Without them the
# programs make /tmp/torva-<uid> and /tmp/pulse-* and leave them there.
rvn_demo_homes() {
    local dir=$1
    if [ -z "${TORVA_MS_HOME+set}" ]; then
        mkdir -p -m 0700 -- "$dir/home" "$dir/home/logs"
        export TORVA_MS_HOME=$dir/home/
    fi
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        mkdir -p -m 0700 -- "$dir/runtime"
        export XDG_RUNTIME_DIR=$dir/runtime
    fi
}

# Sets demo_folder to a demo's folder argument (default $1) as an absolute
# path, so that no command it reaches takes it for an option; answers -h and
# --help, refuses other options and a second folder.
rvn_demo_args() {
    local default=$1 folder=""
    shift
    while [ $# -gt 0 ]; do
        case "$1" in
            -h|--help) rvn_usage; exit 0 ;;
            --) shift; [ $# -le 1 ] || rvn_usage_error "one folder at most"; folder=${1:-$folder}; break ;;
            -*) rvn_usage_error "unknown option $1" ;;
            *) [ -z "$folder" ] || rvn_usage_error "one folder at most"; folder=$1 ;;
        esac
        shift
    done
    demo_folder=$(realpath -m -- "${folder:-$default}")
}

# ---- what a test run leaves in the temporary folders ----

# Whether process pid descends from this shell.
rvn_descends_from_us() {
    local pid=$1
    while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
        [ "$pid" -eq $$ ] && return 0
        pid=$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')
    done
    return 1
}

# Whether another test run is at work on this machine: a ctest that this
# shell did not start.
rvn_other_run_seen() {
    local pid
    for pid in $(pgrep -x ctest 2>/dev/null); do
        rvn_descends_from_us "$pid" || return 0
    done
    return 1
}

# rvn_other_program_seen SINCE: whether a program this shell did not start
# began at or after SINCE (seconds since the epoch) and still runs: a build
# or a tool beside the tests may make its own entries in /tmp (a compiler's
# cc*.s). Kernel threads are not programs.
rvn_other_program_seen() {
    local since=$1 now
    now=$(date +%s)
    ps -e -o pid=,ppid=,etimes= 2>/dev/null | awk -v us=$$ -v age=$((now - since)) '
        { parent[$1] = $2; elapsed[$1] = $3 }
        END {
            for (pid in parent) {
                if (elapsed[pid] > age || pid == 2 || parent[pid] == 2) continue
                p = pid; ours = 0
                for (n = 0; p > 1 && n < 4096; n++) { if (p == us) { ours = 1; break } p = parent[p] }
                if (!ours) { found = 1; break }
            }
            exit found ? 0 : 1
        }'
}

# Tells who makes the entries of the shared folders (its text says how).
rvn_entry_makers=$RVN_ROOT/scripts/entry-makers

# rvn_leftovers_start STATE SHARED...: makes the tests' own temporary
# folder, rvn_run_tmp, in the first shared folder and lists the shared
# folders as they stand before the tests; STATE is a folder of the caller's
# own. Where the kernel tells (as root), entry-makers notes which process
# makes each new entry of the shared folders, so the report can tell the
# run's from another program's; elsewhere a watcher notes, every ten
# seconds, whether another test run or a program this shell did not start
# is at work meanwhile.
rvn_leftovers_start() {
    local state=$1 dir line fd
    shift
    rvn_leftovers_state=$state
    mkdir -p "$state"
    rm -rf -- "$state/other-runs" "$state"/before.* "$state/kept" "$state/makers"
    rvn_shared_tmp=()
    for dir in "$@"; do
        dir=$(realpath -m -- "$dir")
        [[ " ${rvn_shared_tmp[*]} " == *" $dir "* ]] || rvn_shared_tmp+=("$dir")
    done
    rvn_run_tmp=$(mktemp -d "${rvn_shared_tmp[0]}/rvn-test.XXXXXX")
    # As /tmp is: daemons that the tests start drop to users of their own
    # (squid to "proxy") and make their files in the tests' folders.
    chmod 1777 "$rvn_run_tmp"
    rvn_makers_pid=
    : >"$state/makers"
    exec {fd}< <(exec "$rvn_entry_makers" $$ "TMPDIR=$rvn_run_tmp" "$state/makers" \
        "${rvn_shared_tmp[@]}" 2>&1)
    local makers=$!
    line=
    read -r -t 30 -u "$fd" line || true
    exec {fd}<&-
    if [ "$line" = ready ]; then
        rvn_makers_pid=$makers
    else
        kill "$makers" 2>/dev/null || true
    fi
    for dir in "${rvn_shared_tmp[@]}"; do
        ls -A -- "$dir" | LC_ALL=C sort >"$state/before.$(echo "$dir" | tr / _)"
    done
    local since
    since=$(date +%s)
    (
        while kill -0 $$ 2>/dev/null; do
            if rvn_other_run_seen || rvn_other_program_seen "$since"; then
                : >"$state/other-runs"
            fi
            sleep 10
        done
    ) </dev/null >/dev/null 2>&1 &
    rvn_leftovers_watcher=$!
}

# "1 entry", "N entries".
rvn_entries() {
    if [ "$1" -eq 1 ]; then echo "1 entry"; else echo "$1 entries"; fi
}

# The entries of a folder that rvn_leftovers_report names, one a line: a
# folder with the count of what it holds.
rvn_list_entries() {
    local path
    while read -r path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            echo "    ${path##*/}/ (a folder holding $(rvn_entries "$(find "$path" -mindepth 1 2>/dev/null | wc -l)"))"
        else
            echo "    ${path##*/} ($(stat -c '%F, %s bytes' -- "$path" 2>/dev/null))"
        fi
    done
}

# rvn_maker FOLDER NAME: who entry-makers saw make the entry NAME of FOLDER
# ("ours", "other" or nothing), and the program, the last time it was made.
rvn_maker() {
    awk -F '\t' -v dir="$1" -v name="$2" '$2 == dir && $3 == name { who = $1; what = $5 " (" $4 ")" }
        END { if (who != "") print who "\t" what }' "$rvn_leftovers_state/makers"
}

# rvn_failed_tests OUTPUT: the tests that CTest's OUTPUT lists as failed or
# timed out, one a line.
rvn_failed_tests() {
    sed -n '/^The following tests FAILED:/,/^[^[:space:]]/ s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$1"
}

# rvn_leftovers_report OUTPUT: lists what the tests left in their folder
# (kept there for a look; an empty folder is removed), with the tests that
# failed or timed out, whose programs may have ended before they removed
# theirs, and what appeared in the shared folders while they ran and is
# still there. What a failed try kept for a look and named in its output
# (CTest's OUTPUT, a line ending in "kept PATH") is moved to STATE/kept and
# listed apart: a test that passed on its second try leaves nothing behind.
# Status 1 when the tests left anything else. An entry of a shared folder
# counts when entry-makers saw a process of the run make it; one it saw
# another program make is listed as that program's; where it could not tell,
# an entry counts only when no other test run or program was at work
# meanwhile, since it may be theirs.
rvn_leftovers_report() {
    local status=0 left dir new others=0 run_name name kept=() failed after= path maker
    local ours theirs unknown
    kill "$rvn_leftovers_watcher" 2>/dev/null || true
    wait "$rvn_leftovers_watcher" 2>/dev/null || true
    if [ -n "$rvn_makers_pid" ]; then
        kill "$rvn_makers_pid" 2>/dev/null || true
        wait "$rvn_makers_pid" 2>/dev/null || true
    fi
    if rvn_other_run_seen || [ -e "$rvn_leftovers_state/other-runs" ]; then
        others=1
    fi
    while read -r name; do
        [ -n "$name" ] && [ -e "$rvn_run_tmp/$name" ] || continue
        mkdir -p "$rvn_leftovers_state/kept"
        rm -rf -- "${rvn_leftovers_state:?}/kept/$name"
        mv -- "$rvn_run_tmp/$name" "$rvn_leftovers_state/kept/" && kept+=("$rvn_leftovers_state/kept/$name")
    done < <(grep -o "kept $rvn_run_tmp/[^/[:space:]]*" "$1" | sed "s|^kept $rvn_run_tmp/||" | LC_ALL=C sort -u)
    if [ ${#kept[@]} -gt 0 ]; then
        echo "${0##*/}: $(rvn_entries ${#kept[@]}) that failed tries kept for a look, moved to" \
            "$rvn_leftovers_state/kept:"
        printf '%s\n' "${kept[@]}" | rvn_list_entries
    fi
    left=$(find "$rvn_run_tmp" -mindepth 1 -maxdepth 1 | LC_ALL=C sort)
    if [ -n "$left" ]; then
        failed=$(rvn_failed_tests "$1")
        [ -z "$failed" ] || after="after $(wc -l <<<"$failed") failed or timed-out tests ($(paste -sd, - \
            <<<"$failed" | sed 's/,/, /g')), "
        echo "${0##*/}: ${after}the tests left $(rvn_entries "$(wc -l <<<"$left")") in their temporary folder" \
            "$rvn_run_tmp (kept there):"
        rvn_list_entries <<<"$left"
        status=1
    else
        rmdir -- "$rvn_run_tmp"
    fi
    run_name=${rvn_run_tmp##*/}
    for dir in "${rvn_shared_tmp[@]}"; do
        new=$(ls -A -- "$dir" | LC_ALL=C sort |
            LC_ALL=C comm -13 "$rvn_leftovers_state/before.$(echo "$dir" | tr / _)" - |
            grep -vxF -- "$run_name" || true)
        [ -n "$new" ] || continue
        ours=() theirs=() unknown=()
        while read -r name; do
            path=$dir/$name
            # Gone again since the listing.
            [ -e "$path" ] || [ -L "$path" ] || continue
            maker=
            [ -z "$rvn_makers_pid" ] || maker=$(rvn_maker "$dir" "$name")
            case "$maker" in
                ours*) ours+=("$path	${maker#*	}") ;;
                other*) theirs+=("$path	${maker#*	}") ;;
                *) unknown+=("$path") ;;
            esac
        done <<<"$new"
        if [ $others -eq 0 ] && [ ${#unknown[@]} -gt 0 ]; then
            ours+=("${unknown[@]}")
            unknown=()
        fi
        if [ ${#ours[@]} -gt 0 ]; then
            echo "${0##*/}: the tests made $(rvn_entries ${#ours[@]}) in $dir, outside their temporary folder:"
            printf '%s\n' "${ours[@]}" | rvn_list_made
            status=1
        fi
        if [ ${#theirs[@]} -gt 0 ]; then
            echo "${0##*/}: $(rvn_entries ${#theirs[@]}) appeared in $dir while the tests ran, made by" \
                "programs outside the run:"
            printf '%s\n' "${theirs[@]}" | rvn_list_made
        fi
        if [ ${#unknown[@]} -gt 0 ]; then
            echo "${0##*/}: $(rvn_entries ${#unknown[@]}) appeared in $dir while the tests ran," \
                "outside their temporary folder; another test run or program on this machine was at work too, so" \
                "they may be its own:"
            printf '%s\n' "${unknown[@]}" | rvn_list_entries
        fi
    done
    return $status
}

# rvn_list_made: rvn_list_entries of "PATH[<TAB>PROGRAM (PID)]" lines, with
# the program that made each where it is known.
rvn_list_made() {
    local path program
    while IFS=$'\t' read -r path program; do
        if [ -n "$program" ]; then
            echo "$(rvn_list_entries <<<"$path"), made by $program"
        else
            rvn_list_entries <<<"$path"
        fi
    done
}
