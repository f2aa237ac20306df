# Sourced by the build scripts: installs the Debian packages given that are
# not installed yet (as root, or through sudo); quiet when nothing is missing.

# What the native build needs.
BUILD_PACKAGES=(cmake g++ make pkg-config
                qtbase5-dev libqt5serialbus5-dev libqt5serialbus5-plugins
                qttools5-dev qttools5-dev-tools)

# A package named without an architecture counts only in the machine's own
# (or "all"): the armhf build's qtbase5-dev:armhf is no native qtbase5-dev.
is_installed_natively() {
    local package=$1 architectures
    case "$package" in
        *:*) architectures=${package##*:} ;;
        *) architectures="$(dpkg --print-architecture)|all" ;;
    esac
    dpkg-query -W -f='${Architecture} ${Status}\n' "$package" 2>/dev/null \
        | grep -Eq "^($architectures) install ok installed$"
}

install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        is_installed_natively "$package" || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
