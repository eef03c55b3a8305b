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

rvn_jobs() {
    nproc 2>/dev/null || echo 2
}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/rvn-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
