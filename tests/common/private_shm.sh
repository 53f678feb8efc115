#!/bin/sh
# Runs a command with a /dev/shm of its own: the launcher of every test that starts a JACK
# server (the host's test binaries and the end-to-end script).
#
# JACK names a client's connection socket in /dev/shm after the client and the user alone,
# not after its server. Test processes run side by side, each with a server of its own, and
# their clients share names (the host's "Quavermill" stream and its MIDI clients, RtAudio's
# device probes): one process's client took the connection another process's server made
# for its own client of that name. That server's client then never heard it was activated,
# and the server waited out ten client time-outs each period for it, then the test process
# crashed closing it. A private /dev/shm keeps each test's server, clients and shared
# memory to itself.
#
# As root a mount namespace is enough; otherwise a user namespace maps the caller. Where
# neither can be made, such tests take turns: one at a time on the machine.
mount_and_run='mount -t tmpfs -o mode=1777 qm-test-shm /dev/shm && exec "$@"'
if unshare --mount true 2>/dev/null; then
  exec unshare --mount sh -c "$mount_and_run" sh "$@"
elif unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount sh -c "$mount_and_run" sh "$@"
fi
exec flock "${TMPDIR:-/tmp}/quavermill-jack-tests.lock" "$@"
