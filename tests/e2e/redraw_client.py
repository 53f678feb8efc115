"""JACK client of the editor redraw test: sends one MIDI program change to the application.

Subcommands (exit code 0 when every check holds):
  program NUMBER     sends a program change to program NUMBER (0 .. 127) on channel 1
"""
import sys

from e2e_client import Recorder


def program(number):
    rec = Recorder(0.5, keep_audio=False)
    rec.start()
    rec.send_and_wait([0xC0, number], 60.0)
    # Time for the application to take it from its input.
    rec.wait_cycles(16, 60.0)
    rec.stop()
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "program":
        return program(int(argv[1]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
