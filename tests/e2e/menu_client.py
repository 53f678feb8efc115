"""JACK client of the editor menu test: plays the sequence for a while and names the notes
it played, or sends one controller or program change. Uses the recorder of e2e_client.py.

Subcommands (exit code 0 when every check holds):
  notes SECONDS      starts the sequence with the learned controller, records its MIDI
                     output for SECONDS, stops it, prints "notes: N ..." (the note
                     numbers played, ascending)
  cc NUMBER VALUE    sends one controller message to the application
  program NUMBER     sends one program change (0 .. 127) to the application
"""
import sys

from e2e_client import START_CC, Recorder, fail


def notes(seconds):
    rec = Recorder(seconds + 1.0)
    rec.start()
    start = rec.send_and_wait([0xB0, START_CC, 127], 60.0)
    rec.record(seconds)
    rec.send_and_wait([0xB0, START_CC, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    played = [d[1] for t, d in rec.midi_in
              if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t >= start]
    rec.stop()
    if len(played) < 4:
        fail("the sequence played %d notes in %.1f s (want 4 or more)" % (len(played), seconds))
    print("notes:", " ".join(str(n) for n in sorted(set(played))))
    return 0


def send(message):
    rec = Recorder(0.5, keep_audio=False)
    rec.start()
    rec.send_and_wait(message, 60.0)
    # Time for the application to take it from its input.
    rec.wait_cycles(16, 60.0)
    rec.stop()
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "notes":
        return notes(float(argv[1]))
    if len(argv) == 3 and argv[0] == "cc":
        return send([0xB0, int(argv[1]), int(argv[2])])
    if len(argv) == 2 and argv[0] == "program":
        return send([0xC0, int(argv[1])])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
