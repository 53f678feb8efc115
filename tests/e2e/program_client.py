"""JACK client and file checks of the programs test (program_steps.sh): the start-up bank
marked so that every program shows which one it is, program changes sent to the
application, and the program and bank files it saved read back. Uses the recorder of
e2e_client.py.

Subcommands (exit code 0 when every check holds):
  bank FILE             marks the bank in FILE: program N named "PN", every Control B step
                        N; program 0 plays banks 1 and 2 at note 69; program 1 banks 2 and
                        3, the odd steps of bank 2 skipped, at notes 64 (bank 2) and 65
                        (bank 3), its other steps at notes that must never sound
  send PROGRAM          sends one program change
  play                  program 0, the sequence started by the learned controller, a program
                        change to program 1 a second in: every note after it is program 1's
  flood FILE SECONDS    a program change every period (programs 2 to 9 in turn) until
                        FILE.stop exists or SECONDS pass; touches FILE.started at the first
  names FILE N=NAME...  program N of the bank FILE is named NAME
  check FILE...         each program of the program and bank FILEs is whole: its name
                        names the program its marks name, and the first bank's pitches
                        are all alike (a step tool moves all 16 or none)
"""
import os
import re
import struct
import sys
import time

from e2e_client import START_CC, Recorder, fail

N_PARAMS = 46
STEPS = 256
STATE_SIZE = 4 + 8 * N_PARAMS + 8 * 8 * STEPS + 1
BANK_SWITCH = 16  # parameter of bank 1's switch
ROW_PITCH, ROW_CONTROL_B, ROW_SKIP = 0, 5, 6
PAYLOAD = 160 + 8  # a bank's programs, behind its header and the version header
PIVOT = 60
NOTES_BEFORE = {69}
NOTES_AFTER = {64, 65}


def step_at(row, step):
    return 4 + 8 * N_PARAMS + 8 * (row * STEPS + step)


def read_bank(path):
    """[(name, state bytes or None)] of a bank file, and its header."""
    data = open(path, "rb").read()
    if data[:4] != b"CcnK" or data[8:12] != b"FBCh":
        fail("%s is no bank of states" % path)
    pos, programs = PAYLOAD, []
    for _ in range(struct.unpack(">i", data[24:28])[0]):
        (length,) = struct.unpack("<i", data[pos:pos + 4])
        name = data[pos + 4:pos + 4 + length].decode("latin-1")
        pos += 4 + length
        flag = data[pos]
        pos += 1
        state = data[pos:pos + STATE_SIZE] if flag else None
        pos += STATE_SIZE if flag else 0
        programs.append((name, state))
    if pos != len(data):
        fail("%s: the programs end at %d of %d bytes" % (path, pos, len(data)))
    return data[:PAYLOAD], programs


def write_bank(path, header, programs):
    body = b""
    for name, state in programs:
        raw = name.encode("latin-1")
        body += struct.pack("<i", len(raw)) + raw + (b"\x01" + state if state else b"\x00")
    payload = header[160:PAYLOAD] + body
    head = bytearray(header[:160])
    head[4:8] = struct.pack(">i", len(payload) + 160)
    head[156:160] = struct.pack(">i", len(payload))
    with open(path, "wb") as f:
        f.write(bytes(head) + payload)


def get(state, offset):
    return struct.unpack("<d", state[offset:offset + 8])[0]


def put(state, offset, value):
    state[offset:offset + 8] = struct.pack("<d", float(value))


def mark_bank(path):
    header, programs = read_bank(path)
    template = programs[0][1]
    marked = []
    for n in range(len(programs)):
        state = bytearray(programs[n][1] or template)
        for s in range(STEPS):
            put(state, step_at(ROW_CONTROL_B, s), n)
            put(state, step_at(ROW_SKIP, s), 0)
        for b in range(16):
            put(state, 4 + 8 * (BANK_SWITCH + b), 0)
        if n == 0:
            for b in (0, 1):
                put(state, 4 + 8 * (BANK_SWITCH + b), 1)
            for s in range(STEPS):
                put(state, step_at(ROW_PITCH, s), 9)
        elif n == 1:
            for b in (1, 2):
                put(state, 4 + 8 * (BANK_SWITCH + b), 1)
            for s in range(STEPS):
                bank, odd = s // 16, s % 2 == 1
                skipped = bank == 1 and odd
                put(state, step_at(ROW_SKIP, s), 1 if skipped else 0)
                pitch = {0: 2, 1: 1 if odd else 4, 2: 5}.get(bank, 3)
                put(state, step_at(ROW_PITCH, s), pitch)
        else:
            for s in range(STEPS):
                put(state, step_at(ROW_PITCH, s), 0)
        marked.append(("P%d" % n, bytes(state)))
    write_bank(path, header, marked)
    return 0


def send(program):
    rec = Recorder(0.5, keep_audio=False)
    rec.start()
    rec.send_and_wait([0xC0, program], 60.0)
    rec.wait_cycles(16, 60.0)
    rec.stop()
    return 0


def play():
    rec = Recorder(4.0, keep_audio=False)
    rec.start()
    rec.send_and_wait([0xC0, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    start = rec.send_and_wait([0xB0, START_CC, 127], 60.0)
    rec.record(1.0)
    change = rec.send_and_wait([0xC0, 1], 60.0)
    rec.record(2.0)
    rec.send_and_wait([0xB0, START_CC, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    period = rec.client.blocksize
    rec.stop()
    # The change reaches the application in the period it went out in or the next, and the
    # application's notes reach this client in their period or the next; a period late on
    # a busy server moves both by one more. Steps are 23 periods apart.
    settled = change + 4 * period
    notes = [(t, d[1]) for t, d in rec.midi_in if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0]
    before = [n for t, n in notes if start <= t < change]
    after = [n for t, n in notes if t >= settled]
    if len(before) < 4 or set(before) != NOTES_BEFORE:
        fail("program 0 played %s, want notes %s" % (before, sorted(NOTES_BEFORE)))
    if len(after) < 8 or not set(after) <= NOTES_AFTER:
        periods = [(n, (t - change) // period) for t, n in notes if t >= settled][:12]
        fail("after the program change the sequence played %s, want only notes %s (note, periods after it: %s)"
             % (after, sorted(NOTES_AFTER), periods))
    print("program change while playing: %d notes of program 0, then %d of program 1 (%s)"
          % (len(before), len(after), " ".join(str(n) for n in after)))
    return 0


class Flood(Recorder):
    """A program change at the start of every period, programs 2 to 9 in turn."""

    def __init__(self):
        super().__init__(0.5, keep_audio=False)
        self.count = 0

    def process(self, frames):
        if self.count >= 0:
            self.outbox.append([bytes([0xC0, 2 + self.count % 8])])
            self.count += 1
        super().process(frames)


def flood(path, seconds):
    rec = Flood()
    rec.count = -1
    rec.start()
    rec.count = 0
    open(path + ".started", "w").close()
    deadline = time.monotonic() + seconds
    while not os.path.exists(path + ".stop") and time.monotonic() < deadline:
        time.sleep(0.02)
    sent = rec.count
    rec.stop()
    print("flood: %d program changes sent" % sent)
    return 0


def names(path, wanted):
    _, programs = read_bank(path)
    for item in wanted:
        n, name = item.split("=", 1)
        if programs[int(n)][0] != name:
            fail("program %s is named %r, want %r" % (n, programs[int(n)][0], name))
    print("names: %s" % " ".join(wanted))
    return 0


def whole(where, name, state, aliases):
    number = aliases.get(name)
    match = re.fullmatch(r"P(\d+)", name)
    if number is None and match:
        number = int(match.group(1))
    if number is None:
        fail("%s: the name %r names no program" % (where, name))
    marks = {get(state, step_at(ROW_CONTROL_B, s)) for s in range(STEPS)}
    if marks != {number}:
        fail("%s: named %r but holds the marks %s" % (where, name, sorted(marks)))
    pitches = {get(state, step_at(ROW_PITCH, s)) for s in range(16)}
    if len(pitches) != 1:
        fail("%s (%r): a step tool split between programs, the first bank's pitches %s" % (where, name, sorted(pitches)))


def check(paths):
    # Program 0 was renamed in the name field.
    aliases = {"BassLine": 0}
    for path in paths:
        data = open(path, "rb").read()
        if data[8:12] == b"FPCh":
            name = data[28:56].split(b"\0")[0].decode("latin-1")
            whole(path, name, data[68:], aliases)
            continue
        for n, (name, state) in enumerate(read_bank(path)[1]):
            if state:
                whole("%s, program %d" % (path, n), name, state, aliases)
    print("%d files hold whole programs" % len(paths))
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "bank":
        return mark_bank(argv[1])
    if len(argv) == 2 and argv[0] == "send":
        return send(int(argv[1]))
    if len(argv) == 1 and argv[0] == "play":
        return play()
    if len(argv) == 3 and argv[0] == "flood":
        return flood(argv[1], float(argv[2]))
    if len(argv) >= 3 and argv[0] == "names":
        return names(argv[1], argv[2:])
    if len(argv) >= 2 and argv[0] == "check":
        return check(argv[1:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
