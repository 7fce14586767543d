#!/usr/bin/env bash
# brenlow serve's systemd user units as the package installs them: both there
# (brenlow-serve for card 0, the template brenlow-serve@N), neither enabled
# for any user once the package's maintainer script has run, both passing
# systemd-analyze verify, and both within the sandbox's exposure; and beside
# them the example alerting rules for the metrics they serve.
#
# The postinst runs as on a real install, in a mount namespace of its own
# whose /usr/lib/systemd/user is the package's and whose /etc/systemd/user
# and /var/lib/systemd start empty: whatever it enables lands there, never
# on this machine. An unprivileged user gets the namespace through a user
# namespace of its own.
#   UserUnitsTest.sh <scratch dir of BuildPackages.sh>
set -euo pipefail
source "$(dirname "$0")/../checks.sh"
scratch=$1
root=$scratch/root
units=(brenlow-serve.service brenlow-serve@.service)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for unit in "${units[@]}"; do
    check "$unit is installed" test -f "$root/usr/lib/systemd/user/$unit"
done

check "the example alerting rules are installed" \
    test -f "$root/usr/share/doc/brenlow-bench-tools/examples/brenlow-alerts.yml"

mkdir -p "$work/etc" "$work/var" "$work/usr"
cp -r "$root/usr/lib/systemd/user/." "$work/usr/"
postinst=$scratch/control/brenlow-bench-tools/postinst
check "brenlow-bench-tools has a postinst" test -f "$postinst"
# As dpkg runs it: deb-systemd-helper does nothing for a script that dpkg
# did not start.
if DPKG_MAINTSCRIPT_PACKAGE=brenlow-bench-tools DPKG_MAINTSCRIPT_NAME=postinst \
    DPKG_MAINTSCRIPT_ARCH=$(dpkg --print-architecture) \
    unshare --user --map-root-user --mount sh -e -c '
    mount --bind "$1/usr" /usr/lib/systemd/user
    mount --bind "$1/etc" /etc/systemd/user
    mount --bind "$1/var" /var/lib/systemd
    sh "$2" configure
' sh "$work" "$postinst" >"$work/postinst.log" 2>&1; then
    ok "the postinst configures"
else
    fail "the postinst configures: $(cat "$work/postinst.log")"
fi
enabled=$(find "$work/etc" -name '*.wants' -o -name '*.requires' -o -type l | sort)
check "the postinst enables nothing for the users${enabled:+ (made: $enabled)}" test -z "$enabled"
mkdir -p "$work/root/usr/lib/systemd" "$work/root/etc/systemd"
ln -s "$work/usr" "$work/root/usr/lib/systemd/user"
ln -s "$work/etc" "$work/root/etc/systemd/user"
for unit in brenlow-serve.service brenlow-serve@1.service; do
    state=$(systemctl --root="$work/root" --global is-enabled "$unit" 2>&1 || true)
    check "$unit is not enabled for any user (systemctl --global: $state)" test "$state" = disabled
done

# verify runs the commands' programs and manual pages as named; the
# package's, unpacked here, stand in for /usr/bin and /usr/share/man.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkdir "$work/verify"
for unit in "${units[@]}"; do
    sed "s|/usr/bin/brenlow|$root/usr/bin/brenlow|g" "$root/usr/lib/systemd/user/$unit" \
        >"$work/verify/$unit"
done
for unit in brenlow-serve.service brenlow-serve@1.service; do
    if MANPATH=$root/usr/share/man systemd-analyze --user verify "$work/verify/$unit" \
        >"$work/verify.log" 2>&1; then
        ok "systemd-analyze verify passes on $unit"
    else
        fail "systemd-analyze verify passes on $unit: $(cat "$work/verify.log")"
    fi
    exposure=$(systemd-analyze security --offline=true --user "$work/verify/$unit" 2>&1 |
        sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    # The sandbox's figure is 2.1; above 3.0 a setting has gone.
    check "$unit's exposure is at most 3.0 (systemd-analyze security: ${exposure:-none})" \
        awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 3.0) }'
done
finish
