#!/usr/bin/env bash
# Runs the full-disk tests of the recorder on a small tmpfs mounted here for
# it, and unmounts it however the run ends. Where mounting is refused (not
# root, or no right to mount in a container) the test runs without it and
# reports itself skipped.
set -u
test_program=$1
mount_point=$(mktemp -d)
mounted=0
child=
cleanup() {
    if [ -n "$child" ]; then kill "$child" 2>/dev/null && wait "$child" 2>/dev/null; fi
    if [ "$mounted" = 1 ]; then
        umount "$mount_point" 2>/dev/null || umount -l "$mount_point"
    fi
    rmdir "$mount_point"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k,mode=0700 quillet_full_disk "$mount_point" 2>/dev/null; then
    mounted=1
    export QUILLET_FULL_DISK="$mount_point"
else
    echo "full disk: mounting a 256 KB tmpfs was refused; the test is skipped"
fi
# In the background, so that a signal ends the wait and the trap unmounts.
wine "$test_program" --gtest_filter='FullDisk.*:LargeLog.FullDisk*' &
child=$!
wait "$child"
status=$?
child=
exit "$status"
