# Shared by run.sh and test.sh: installs what is missing and configures build/.
# Sourced, not run.

RUN_PACKAGES=(qt6-base-dev libgl1-mesa-dev libsqlite3-dev libcurl4-gnutls-dev
              libhunspell-dev hunspell-en-au libsodium-dev xdg-utils adwaita-icon-theme
              fonts-dejavu-core libreoffice-writer fonts-liberation2
              libical-dev libetpan-dev libgmime-3.0-dev)
BUILD_PACKAGES=(cmake ninja-build ccache g++ lld pkg-config libreoffice-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev poppler-utils xvfb xauth openssl
               radicale dovecot-imapd bindfs)
FUZZ_PACKAGES=(clang-14 libfuzzer-14-dev)

zarn_install() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zarn_configure() {
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    fi
    cmake -S . -B "${ZARN_BUILD_DIR:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
}
