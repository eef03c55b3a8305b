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

# rvn_leftovers_start STATE SHARED...: makes the tests' own temporary
# folder, rvn_run_tmp, in the first shared folder and lists the shared
# folders as they stand before the tests; STATE is a folder of the caller's
# own where a watcher notes, every ten seconds, whether another test run or
# a program this shell did not start is at work meanwhile.
rvn_leftovers_start() {
    local state=$1 dir
    shift
    rvn_leftovers_state=$state
    mkdir -p "$state"
    rm -rf -- "$state/other-runs" "$state"/before.* "$state/kept"
    rvn_shared_tmp=()
    for dir in "$@"; do
        dir=$(realpath -m -- "$dir")
        [[ " ${rvn_shared_tmp[*]} " == *" $dir "* ]] || rvn_shared_tmp+=("$dir")
    done
    rvn_run_tmp=$(mktemp -d "${rvn_shared_tmp[0]}/rvn-test.XXXXXX")
    # As /tmp is: daemons that the tests start drop to users of their own
    # (squid to "proxy") and make their files in the tests' folders.
    chmod 1777 "$rvn_run_tmp"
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

# rvn_leftovers_report OUTPUT: lists what the tests left in their folder
# (kept there for a look; an empty folder is removed) and what appeared in
# the shared folders while they ran and is still there. What a failed try
# kept for a look and named in its output (CTest's OUTPUT, a line ending in
# "kept PATH") is moved to STATE/kept and listed apart: a test that passed
# on its second try leaves nothing behind. Status 1 when the tests left
# anything else: what appeared in a shared folder counts only when no other
# test run was at work meanwhile, since it may be that run's.
rvn_leftovers_report() {
    local status=0 left dir new others=0 run_name name kept=()
    kill "$rvn_leftovers_watcher" 2>/dev/null || true
    wait "$rvn_leftovers_watcher" 2>/dev/null || true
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
        echo "${0##*/}: the tests left $(rvn_entries "$(wc -l <<<"$left")") in their temporary folder" \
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
            grep -vxF -- "$run_name" | sed "s|^|$dir/|" || true)
        [ -n "$new" ] || continue
        if [ $others -eq 0 ]; then
            echo "${0##*/}: the tests made $(rvn_entries "$(wc -l <<<"$new")") in $dir, outside their" \
                "temporary folder:"
            status=1
        else
            echo "${0##*/}: $(rvn_entries "$(wc -l <<<"$new")") appeared in $dir while the tests ran," \
                "outside their temporary folder; another test run or program on this machine was at work too, so" \
                "they may be its own:"
        fi
        rvn_list_entries <<<"$new"
    done
    return $status
}
