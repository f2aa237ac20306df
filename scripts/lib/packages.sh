# Sourced by the build scripts: installs the Debian packages given that are
# not installed yet (as root, or through sudo); quiet when nothing is missing.

# What the native build needs.
BUILD_PACKAGES=(cmake g++ make pkg-config
                qtbase5-dev libqt5serialbus5-dev libqt5serialbus5-plugins
                qttools5-dev qttools5-dev-tools)

install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
