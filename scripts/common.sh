# shellcheck shell=bash
# What the other scripts source: the Debian 12 packages that the project needs, and a few helpers.
# shellcheck disable=SC2034

library_packages=(g++ cmake make ninja-build pkg-config libasio-dev libfmt-dev libhwy-dev libsodium-dev)
test_packages=(libgtest-dev libgmock-dev iproute2 nftables)
clang_packages=(clang-19 clang-format-19 clang-tidy-19 libclang-rt-19-dev git)

# as_root <command>...
as_root() {
    if ((EUID == 0)); then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "There is no sudo here. As root, run: ${*@Q}" >&2
        return 1
    fi
}

# install_missing <package>...: one for another processor is named as in libfmt-dev:arm64.
install_missing() {
    if ! command -v dpkg-query >/dev/null; then
        echo "Not a Debian system. Going on, but these or their like are needed: $*" >&2
        return
    fi

    local package missing=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | sort -u) == installed ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing: ${missing[*]}"
    local install="apt-get install -y -qq --no-install-recommends ${missing[*]}"
    as_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive $install"
}

# build_without_tests <target>...: in release mode, in build/plain.
build_without_tests() {
    cmake --preset release -B build/plain -DBUILD_TESTING=OFF \
        -DCMAKE_COMPILE_WARNING_AS_ERROR="${CI:-false}" >/dev/null
    cmake --build build/plain --target "$@"
}
