#!/usr/bin/env bash
# A program built against libkestly-dev, packaged by its maintainer, gets its
# dependency on the driver from dpkg-shlibdeps whichever driver is the
# selected alternative of libkestly.so.1: the simulated one or another
# registered above it (as the README says for the maker's, which comes from
# no package). dpkg-shlibdeps finds libkestly.so.1 where the linker does and
# asks dpkg which package holds it, or the file it leads to, for its symbols
# or shlibs file; the dependency must be the same for both drivers.
# The packages are "installed" in a scratch root: dpkg-shlibdeps gets the
# root's library folder (-l) and a dpkg database (--admindir) that lists the
# packages' files under the root, with their control files, and the system's
# libc6, which the program needs too. The root's absolute links lead inside
# it, as they would on the system.
#   ShlibdepsTest.sh <scratch dir of BuildPackages.sh> <C compiler>
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
scratch=$(realpath "$1")
cc=$2
consumer=$(dirname "$0")/../kestly/consumer

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
link=/usr/lib/$multiarch/libkestly.so.1
name=libkestly.so.1-$multiarch
maker=/opt/maker/lib/libkestly.so.1

work=$scratch/shlibdeps
root=$work/root
admin=$work/admin
rm -rf "$work"
mkdir -p "$work/bin" "$admin/info" "$admin/updates" "$admin/triggers"
cp -a "$scratch/root" "$root"
mkdir -p "$root/etc/alternatives" "$root/var/lib/dpkg/alternatives"
: >"$admin/available"
# The database's layout: files of Multi-Arch: same packages named with their
# architecture.
cp /var/lib/dpkg/info/format "$admin/info/format"

# The packages' database entries: status, file lists under the root, control
# files. dpkg names the files of a Multi-Arch: same package with its
# architecture.
register() {
    local deb=$1 package multi_arch key file
    package=$(dpkg-deb -f "$deb" Package)
    multi_arch=$(dpkg-deb -f "$deb" Multi-Arch)
    key=$package
    [ "$multi_arch" != same ] || key=$package:$arch
    {
        echo "Package: $package"
        echo "Status: install ok installed"
        dpkg-deb -f "$deb" | grep -v '^Package:'
        echo
    } >>"$admin/status"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^\/\?$/d' |
        sed "s|^|$root|" >"$admin/info/$key.list"
    for file in "$scratch/control/$package"/*; do
        case $(basename "$file") in
        control | md5sums) ;;
        *) cp "$file" "$admin/info/$key.$(basename "$file")" ;;
        esac
    done
}
for deb in "$scratch"/debs/*.deb; do
    case $(dpkg-deb -f "$deb" Package) in
    *-dbgsym | brenlow-bench-tools) ;;
    *) register "$deb" ;;
    esac
done
libc=libc6:$arch
{
    dpkg-query -s "$libc"
    echo
} >>"$admin/status"
for file in $(dpkg-query --control-path "$libc") /var/lib/dpkg/info/"$libc".list; do
    cp "$file" "$admin/info/"
done

# The simulated driver's postinst as dpkg runs it, update-alternatives working
# in the root; then every absolute link in the root made to lead inside it.
shim=$work/bin/update-alternatives
printf '#!/bin/sh\nexec /usr/bin/update-alternatives --root "%s" "$@"\n' "$root" >"$shim"
chmod +x "$shim"
PATH=$work/bin:$PATH sh "$scratch/control/libkestly1-sim/postinst" configure >"$work/scripts.log" 2>&1
links_into_root() {
    local path target
    while IFS= read -r -d '' path; do
        target=$(readlink "$path")
        case $target in
        "$root"/*) ;;
        /*) ln -sfn "$root$target" "$path" ;;
        esac
    done < <(find "$root" -type l -print0)
}
links_into_root

# The program, built against the -dev package's header and libkestly.so.
program=$work/consumer/usr/bin/cards
mkdir -p "$(dirname "$program")"
check "a program builds against libkestly-dev" \
    "$cc" -o "$program" "$consumer/cards.c" -I"$root/usr/include" -L"$root/usr/lib/$multiarch" \
    -lkestly

# The Depends dpkg-shlibdeps gives the program, or its error; it runs in the
# source tree of the program's package.
mkdir -p "$work/debian"
printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' >"$work/debian/control"
program_depends() {
    (cd "$work" || exit
        dpkg-shlibdeps --admindir="$admin" -l"$root/usr/lib/$multiarch" -O "$program" 2>&1 ||
            true) |
        sed -n 's/^shlibs:Depends=//p; s/^dpkg-shlibdeps: error: /error: /p'
}
# The clause of the dependency that names the driver.
driver_clause() { tr ',' '\n' <<<"$1" | sed 's/^ *//' | grep -v '^libc6' || true; }

with_simulated=$(program_depends)
simulated_clause=$(driver_clause "$with_simulated")
depends_on_driver() { grep -q '^libkestly' <<<"$1"; }
check "with the simulated driver selected, the program depends on a driver ('$with_simulated')" \
    depends_on_driver "$simulated_clause"

mkdir -p "$root$(dirname "$maker")"
cp "$root/usr/lib/$multiarch/kestly-sim/libkestly.so.1" "$root$maker"
PATH=$work/bin:$PATH "$shim" --install "$link" "$name" "$maker" 100 >>"$work/scripts.log" 2>&1
links_into_root
check "another driver, from no package, is the selected alternative" \
    test "$(realpath "$root$link")" = "$(realpath "$root$maker")"
with_maker=$(program_depends)
maker_clause=$(driver_clause "$with_maker")
check "with the other driver selected, the program depends on the same ('$with_maker')" \
    depends_on_driver "$maker_clause"
check "the dependency does not change with the driver selected" \
    test "$maker_clause" = "$simulated_clause"
finish
