# Shared by the office helpers: argument checks, result files written whole,
# and the file URL of a private office profile.

# The command line before anything is read or made: -h or --help prints the
# program's opening comment (status 0), an option it does not know is
# refused with status 2; operands that begin with "-" go after "--", which
# the program then drops.
office_options() {
    for arg in "$@"; do
        case $arg in
            --) return 0 ;;
            -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
            -|-[0-9]*) ;;
            -*) echo "${0##*/}: unknown option $arg" >&2; exit 2 ;;
        esac
    done
}

# Fails unless the text is a host name or address (letters, digits, ".", "-", ":").
office_check_host() {
    case $1 in
        ''|*[!A-Za-z0-9.:-]*) echo "bad host: $1" >&2; exit 64 ;;
    esac
}

office_check_number() {
    case $1 in
        ''|*[!0-9]*) echo "bad number: $1" >&2; exit 64 ;;
    esac
}

# Writes text into a file through a temporary file beside it, so a reader
# never sees half of it.
office_write_whole() {
    printf '%s' "$2" >"$1.tmp.$$" && mv -f "$1.tmp.$$" "$1"
}

# The result file of a check: the decimal result and a line feed.
office_result() {
    [ -n "${HOME:-}" ] || exit "$2"
    office_write_whole "$HOME/$1" "$2
"
    exit "$2"
}

# file:// URL of a folder (characters that a URL would misread escaped).
office_profile_url() {
    printf 'file://%s' "$1" | sed -e 's/%/%25/g' -e 's/ /%20/g' -e 's/#/%23/g' -e 's/?/%3F/g'
}

office_soffice() {
    command -v soffice 2>/dev/null || true
}

# The socket by which LibreOffice keeps a profile to one instance: always in
# /tmp (/var/tmp when that cannot be written), named after the MD5 sum of
# the profile's URL in UTF-16, each byte in hexadecimal without a leading
# zero.
office_pipe() {
    office_pipe_dir=/tmp
    [ -w /tmp ] || office_pipe_dir=/var/tmp
    printf '%s/OSL_PIPE_%s_SingleOfficeIPC_%s' "$office_pipe_dir" "$(id -u)" "$(printf '%s' "$1" |
        iconv -f UTF-8 -t UTF-16LE | md5sum | cut -c1-32 | sed 's/../&\n/g' | sed 's/^0//' | tr -d '\n')"
}

# Runs SOFFICE with the private profile PROFILE and the arguments given until
# it ends, its temporary files in the profile's "tmp" folder (emptied first);
# its status. Stopped by a signal, soffice tidies nothing away: its
# temporary files then stay inside the profile until the next start, and
# the helper removes its socket, so that nothing of it is left in the shared
# temporary folders.
office_run() {
    office_profile=$1 office_program=$2
    shift 2
    office_url=$(office_profile_url "$office_profile")
    rm -rf "$office_profile/tmp" && mkdir -p -m 0700 "$office_profile/tmp" || return 1
    office_socket=$(office_pipe "$office_url")
    TMPDIR=$office_profile/tmp "$office_program" "-env:UserInstallation=$office_url" "$@" &
    office_pid=$!
    trap office_stopped TERM INT HUP
    wait "$office_pid"
    office_status=$?
    trap - TERM INT HUP
    return $office_status
}

office_stopped() {
    trap - TERM INT HUP
    kill -TERM "$office_pid" 2>/dev/null
    if [ -S "$office_socket" ] && [ ! -L "$office_socket" ] && [ -O "$office_socket" ]; then
        rm -f "$office_socket"
    fi
    wait "$office_pid"
    exit 143
}
