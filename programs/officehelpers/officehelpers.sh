# Shared by the office helpers: argument checks, result files written whole,
# and the file URL of a private office profile.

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
