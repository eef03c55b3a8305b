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
