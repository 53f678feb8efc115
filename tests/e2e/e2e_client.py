"""JACK client of the end-to-end test: finds the application's ports, plays MIDI into its
input, records its MIDI and audio output with their frame times, and checks them.

Subcommands (exit code 0 when every check holds):
  wait-ports TIMEOUT         the application's audio and MIDI ports exist
  run MODE SECONDS           MODE host: audio flows without gaps while MIDI is sent;
                             MODE sequencer: also the sequence started by a learned
                             controller (notes, spacing, audio pitch) and stopped again
  program SECONDS            a program change to the second program, then the sequence
                             started by a learned controller plays that program's steps
  burst                      with MIDI Thru on: a note, then in one period pitch bends and
                             its note-off (31, 32, 128, 1,000 of them), then a flood of
                             140 notes a period, each released: every message comes back
                             in order, no note stays held and the voice falls silent
  panic [flood]              with MIDI Thru on: a note held on each channel, then All Sound
                             Off and All Notes Off on every channel in one period release
                             every note downstream; then (flood) a flood whose output
                             overflows JACK's buffer for a while: every message comes out,
                             in order
  hold FILE                  with MIDI Thru on: the sustain pedal and a key held on
                             channel 3 while the test starts the sequence (FILE,
                             FILE.release); their releases still come out, so no note or
                             pedal stays held (FILE.released, FILE.stop)
  switch FILE                the application's MIDI output switched in Preferences from
                             synth A to synth B (two MIDI inputs of this client), while the
                             sustain pedal and a key pass through MIDI Thru, and while the
                             sequence plays: A gets the release of all it held, B no release
                             of what it never got (FILE and its turns: see switch())
  stale                      the application runs without a stream (no device): MIDI sent
                             then never plays once a device appears and the stream starts;
                             MIDI sent while it runs all comes back through MIDI Thru
  timing SECONDS STEP        the sequence started by a learned controller: every
                             note-on leaves on the frame the engine computed, STEP
                             frames after the one before, whatever the period and load
  ports                      the application is one JACK client that holds all its ports
  gone TIMEOUT               none of the application's ports is left
  notes FILE SECONDS         writes each note-on the application sends as a line "frame note"
                             to FILE as it arrives, for SECONDS or until FILE.stop exists
"""
import os
import sys
import time

import jack
import numpy as np

APP_AUDIO = "Quavermill:"
APP_MIDI_IN = "To Quavermill"      # the application's virtual input port
APP_MIDI_OUT = "From Quavermill"   # its virtual output port

START_CC = 20          # learned onto the transport's play button in quavermill.ini
EXPECT_NOTE = 69       # the start-up bank's steps: pivot 60 + 9
EXPECT_HZ = 440.0
SECOND_NOTE = 64       # the second program's steps (qm_e2e_make_bank's SECOND_PITCH 4)
STEP_FRAMES = 6000     # tempo 120, sixteenth notes, 48 kHz


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def app_ports(client):
    audio = [p for p in client.get_ports(APP_AUDIO, is_audio=True, is_output=True)]
    midi_in = client.get_ports(APP_MIDI_IN, is_midi=True, is_input=True)
    midi_out = client.get_ports(APP_MIDI_OUT, is_midi=True, is_output=True)
    return audio, midi_in, midi_out


OPEN_SECONDS = 120     # how long a busy server may refuse a new client


def open_client(name):
    """Opens a client, asking again while the server refuses it. A server whose period
    stalled (a client late on a loaded machine, waited for up to jackd -t) refuses every new
    client after 5 s ("Driver is not running"), and takes them again once its periods run."""
    deadline = time.monotonic() + OPEN_SECONDS
    while True:
        try:
            return jack.Client(name, no_start_server=True)
        except jack.JackError as e:
            if time.monotonic() > deadline:
                fail("cannot reach the JACK server: %s" % e)
        time.sleep(0.5)


def wait_ports(timeout):
    client = open_client("qm-e2e-wait")
    deadline = time.monotonic() + timeout
    while True:
        audio, midi_in, midi_out = app_ports(client)
        if len(audio) >= 2 and midi_in and midi_out:
            print("ports:", [p.name for p in audio + midi_in + midi_out])
            client.close()
            return 0
        if time.monotonic() > deadline:
            fail("application ports missing: audio %s, MIDI in %s, MIDI out %s"
                 % ([p.name for p in audio], [p.name for p in midi_in], [p.name for p in midi_out]))
        time.sleep(0.05)


def gone(timeout):
    client = open_client("qm-e2e-gone")
    deadline = time.monotonic() + timeout
    while True:
        audio, midi_in, midi_out = app_ports(client)
        left = [p.name for p in audio + midi_in + midi_out]
        if not left:
            client.close()
            print("no application port left")
            return 0
        if time.monotonic() > deadline:
            fail("ports still there after the application ended: %s" % left)
        time.sleep(0.05)


class Recorder:
    """Sends queued MIDI and records everything the application sends, in the process
    callback, with JACK frame times."""

    def __init__(self, seconds, keep_audio=True):
        self.keep_audio = keep_audio
        self.client = open_client("qm-e2e")
        self.midi_to_app = self.client.midi_outports.register("midi_to_app")
        self.midi_from_app = self.client.midi_inports.register("midi_from_app")
        self.audio = [self.client.inports.register("audio_in_%d" % c) for c in range(2)]
        self.rate = self.client.samplerate
        self.capacity = (int(seconds * self.rate) + 8 * self.client.blocksize) if keep_audio else 0
        self.samples = np.zeros((2, self.capacity))
        self.filled = 0
        self.block_times = []   # frame time of each recorded block
        self.midi_in = []       # (frame time, bytes) received from the application
        self.outbox = []        # groups of messages waiting to be sent, each in one period
        self.sent = []          # (frame time, bytes) sent
        self.flood_periods = 0  # periods of flood_notes note-ons still to send
        self.flood_notes = []   # the flood's notes, as (channel, key)
        self.flood_held = False  # the flood's last notes still to be released
        self.recording = False
        # Periods in which the server, or this client itself, ran late (see disturbances()).
        self.cycles = 0
        self.last_t0 = None
        self.late_periods = []  # frame times where this client's periods did not follow on
        self.xrun_periods = []  # frame times of the server's reports of a late client
        self.client.set_xrun_callback(self.xrun)
        self.client.set_process_callback(self.process)

    def xrun(self, delayed_usecs):
        self.xrun_periods.append(self.client.frame_time)

    def disturbances(self):
        """The periods in which some client of the server ran late, counted once each: the
        server's reports and the periods this client skipped or saw twice."""
        period = self.client.blocksize
        return len(set(t // period for t in self.xrun_periods + self.late_periods))

    def process(self, frames):
        t0 = self.client.last_frame_time
        self.cycles += 1
        if self.last_t0 is not None and t0 - self.last_t0 != frames:
            # A callback that runs late reads the next period's time; the one after it
            # then sees the same time again.
            self.late_periods.append(t0)
        self.last_t0 = t0
        self.midi_to_app.clear_buffer()
        while self.outbox:
            for data in self.outbox.pop(0):
                self.midi_to_app.write_midi_event(0, data)
                self.sent.append((t0, data))
        self.flood(t0, frames)
        for offset, data in self.midi_from_app.incoming_midi_events():
            self.midi_in.append((t0 + offset, bytes(data)))
        if self.recording and not self.keep_audio:
            self.block_times.append(t0)
        elif self.recording and self.filled + frames <= self.capacity:
            for c in range(2):
                self.samples[c, self.filled:self.filled + frames] = self.audio[c].get_array()
            self.block_times.append(t0)
            self.filled += frames

    def flood(self, t0, frames):
        """The flood's events of this period spread over it: the release of the notes the
        period before started, then new notes."""
        events = []
        if self.flood_held:
            events += [bytes([0x80 | c, k, 0]) for c, k in self.flood_notes]
        self.flood_held = self.flood_periods > 0
        if self.flood_held:
            events += [bytes([0x90 | c, k, 100]) for c, k in self.flood_notes]
            self.flood_periods -= 1
        for i, data in enumerate(events):
            self.midi_to_app.write_midi_event(i * frames // len(events), data)
            self.sent.append((t0, data))

    def start(self):
        self.client.activate()
        audio, midi_in, midi_out = app_ports(self.client)
        if len(audio) < 2 or not midi_in or not midi_out:
            fail("application ports missing")
        audio = sorted(audio, key=lambda p: p.name)
        for c in range(2):
            self.client.connect(audio[c], self.audio[c])
        self.client.connect(self.midi_to_app, midi_in[0])
        self.client.connect(midi_out[0], self.midi_from_app)
        # The server takes new connections into its graph between cycles, and on a busy
        # machine only once a cycle has finished in time: let a few cycles pass.
        self.wait_cycles(8, 60.0)

    def wait_cycles(self, count, timeout):
        until = self.cycles + count
        deadline = time.monotonic() + timeout
        while self.cycles < until:
            if time.monotonic() > deadline:
                fail("the JACK server ran %d cycles in %.0f s (want %d)"
                     % (count - (until - self.cycles), timeout, count))
            time.sleep(0.01)

    def wait_sent(self, count, timeout):
        """Waits until count messages in all have gone out."""
        deadline = time.monotonic() + timeout
        while len(self.sent) < count:
            if time.monotonic() > deadline:
                fail("%d of %d messages sent after %.0f s" % (len(self.sent), count, timeout))
            time.sleep(0.002)

    def send(self, data):
        self.outbox.append([bytes(data)])

    def send_group(self, messages):
        """Sends the messages in one period, all at its first frame."""
        self.outbox.append([bytes(m) for m in messages])

    def send_and_wait(self, data, timeout):
        """Sends one message and returns the frame time of the period it went out in."""
        n = len(self.sent)
        self.send(data)
        deadline = time.monotonic() + timeout
        while len(self.sent) <= n:
            if time.monotonic() > deadline:
                fail("the message %s was not sent within %.0f s" % (list(data), timeout))
            time.sleep(0.002)
        return self.sent[n][0]

    def record(self, seconds):
        """Records as many periods as the given time holds, however long they take to come."""
        self.recording = True
        self.wait_cycles(int(seconds * self.rate / self.client.blocksize), 60.0 + 20.0 * seconds)
        self.recording = False

    def stop(self):
        self.client.deactivate()
        self.client.close()


def check_audio_flow(rec, seconds):
    """Periods kept arriving for the whole recording, with finite samples. (Their frame
    times may skip on a loaded machine: the dummy driver's timer then runs late.)"""
    times = np.array(rec.block_times, dtype=np.int64)
    want = int(0.5 * seconds * rec.rate / rec.client.blocksize)
    if len(times) < want:
        fail("only %d audio periods recorded in %.1f s (want %d or more)" % (len(times), seconds, want))
    if np.any(np.diff(times) < 0):
        fail("audio frame times go backwards")
    data = rec.samples[:, :rec.filled]
    if not np.all(np.isfinite(data)):
        fail("audio holds non-finite samples")
    if np.max(np.abs(data)) > 4.0:
        fail("audio far out of range: peak %.3f" % np.max(np.abs(data)))
    span = int(times[-1] - times[0]) + rec.client.blocksize
    print("audio: %d periods of %d frames over %d frames, peak %.4f"
          % (len(times), rec.client.blocksize, span, np.max(np.abs(data))))


def dominant_hz(signal, rate):
    windowed = signal * np.hanning(len(signal))
    spectrum = np.abs(np.fft.rfft(windowed))
    spectrum[:int(20 * len(signal) / rate)] = 0  # below 20 Hz
    return np.argmax(spectrum) * rate / len(signal)


def fit_step_grid(times, start_time, period):
    """Places the notes on a grid of steps STEP_FRAMES apart that starts in the first periods
    after the start message, and counts the notes that the way they reach us cannot explain.

    The application plays each step on its exact sample, but its notes leave through the MIDI
    library's own JACK client, which forwards them at the start of a period, in the period
    in which the step fell or, when it ran before the application's audio client in that
    cycle, in the next one. So note n, of step k_n at frame s_n = S + k_n * STEP_FRAMES,
    arrives at P(s_n) or P(s_n) + period, P(x) being the start of the period holding x:
    within one period of its step. S lies in the two periods after the start message (the
    application takes MIDI input at the start of its next 64-frame sub-block).

    A cycle in which a client ran late (the server's xrun) changes that by whole periods
    only: the application's clock falls a period behind the server's for each cycle it
    misses, a note comes a period later, or, when this client misses a cycle, a note is
    lost. Each such step away from the model counts once.

    Returns (count, S, k, lateness, lag): the least count over every S, the grid start, the
    notes' steps, each note's arrival after P(s_n) and the clock's lag at each note, both in
    periods; None when no S fits."""
    if not times:
        return None
    steps = [0]
    odd = 0
    for a, b in zip(times, times[1:]):
        k = int(round((b - a) / STEP_FRAMES))
        odd += max(0, k - 1) + (1 if k == 0 else 0)  # lost or doubled notes
        steps.append(steps[-1] + max(k, 0))
    base = start_time % period
    best = None
    for s0 in range(start_time, start_time + 2 * period + 1):
        late = []
        for t, k in zip(times, steps):
            s = s0 + STEP_FRAMES * k
            late.append((t - (s - (s - base) % period)) // period)
        # For each lag of the application's clock behind the server's (in periods; it only
        # grows): the least count and the lag of each note so far.
        paths = {0: (0, [])}
        for r in late:
            nxt = {}
            def keep(lag, c, path):
                if lag not in nxt or c < nxt[lag][0]:
                    nxt[lag] = (c, path + [lag])
            for lag, (c, path) in paths.items():
                d = r - lag
                if d in (0, 1):
                    keep(lag, c, path)
                elif d > 1:
                    keep(lag, c + 1, path)  # this note late
                    for lag2 in (r - 1, r):  # or the clock a period or more behind
                        keep(lag2, c + 1, path)
            paths = nxt
            if not paths:
                break
        if paths:
            c, lags = min(paths.values())
            c += odd
            if best is None or c < best[0]:
                best = (c, s0, steps, late, lags)
    return best


def check_sequence(rec, start_time):
    note_ons = [(t, d) for t, d in rec.midi_in
                if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t >= start_time]
    if len(note_ons) < 8:
        fail("the sequence sent %d note-ons after the start (want 8 or more); MIDI out: %s"
             % (len(note_ons), rec.midi_in[:10]))
    notes = sorted(set(d[1] for _, d in note_ons))
    if notes != [EXPECT_NOTE]:
        fail("notes %s, want only %d" % (notes, EXPECT_NOTE))

    times = [t for t, _ in note_ons]
    period = rec.client.blocksize
    disturbed = rec.disturbances()
    fit = fit_step_grid(times, start_time, period)
    rel = [t - start_time for t in times]
    if fit is None:
        fail("notes off the step grid by more than one period (%d frames): note frames after the "
             "start %s; %d periods disturbed" % (period, rel, disturbed))
    count, s0, steps, late, lags = fit
    # Each note against its step, on the server's clock less the lag of the application's.
    offsets = [t - (s0 + STEP_FRAMES * k + lag * period) for t, k, lag in zip(times, steps, lags)]
    exact = [o for o in offsets if -period < o <= period]
    # Each whole-period deviation needs a period in which a client ran late. The more cycles
    # the application loses, the fewer notes are exact: eight, a second of steps, at least.
    if count > disturbed or len(exact) < 8:
        fail("notes off the step grid by more than one period (%d frames): %d deviations of "
             "whole periods with %d periods disturbed, %d notes exact; note frames after the "
             "start %s, periods after their steps %s, grid from %d frames after the start"
             % (period, count, disturbed, len(exact), rel, late, s0 - start_time))
    gaps = np.diff(np.array(times, dtype=np.int64))
    print("sequence: %d notes %s, spacing %d..%d frames, grid from %d frames after the start; "
          "%d notes within one period of their steps (%d..%d frames), %d whole-period deviations "
          "in %d disturbed periods"
          % (len(times), notes, int(gaps.min()), int(gaps.max()), s0 - start_time, len(exact),
             min(exact), max(exact), count, disturbed))

    data = rec.samples[0, :rec.filled]
    rms = float(np.sqrt(np.mean(data * data)))
    if rms < 1e-3:
        fail("the audio is silent (rms %.2e)" % rms)
    hz = dominant_hz(data, rec.rate)
    if abs(hz - EXPECT_HZ) > EXPECT_HZ * 0.03:
        fail("audio pitch %.1f Hz, want %.1f Hz" % (hz, EXPECT_HZ))
    print("audio: rms %.4f, pitch %.1f Hz" % (rms, hz))


def check_timing(rec, start_time, step):
    """Every note-on on its step: the engine places step k at S + k * step samples of its own
    stream, and writes each note into the period that holds that sample at its offset, so
    the frames a second client records follow on exactly, with no jitter."""
    note_ons = [t for t, d in rec.midi_in
                if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t >= start_time]
    period = rec.client.blocksize
    want = int((len(rec.block_times) * period) / step) - 2
    if len(note_ons) < max(want, 4):
        fail("%d note-ons recorded, want %d or more" % (len(note_ons), max(want, 4)))
    first = note_ons[0] - start_time
    # The controller is read in the first cycle that sees it, at its sub-block; the clock
    # then starts at its next 1 ms tick.
    if not 0 <= first <= 2 * period + 2 * 64:
        fail("the first note came %d frames after the start, period %d" % (first, period))
    # From the second step on the grid is the clock's alone; the first step follows the
    # start by the engine's own rule, which may place it a sample off that grid.
    grid = note_ons[1] - step
    if abs(note_ons[0] - grid) > 1:
        fail("the first note is %d frames off the grid of the others" % (note_ons[0] - grid))
    off = [(k, t - (grid + k * step)) for k, t in enumerate(note_ons) if k > 0 and t != grid + k * step]
    if off:
        gaps = np.diff(np.array(note_ons, dtype=np.int64))
        fail("%d of %d note-ons off their frames (note, frames off): %s; gaps %d..%d, %d periods disturbed"
             % (len(off), len(note_ons), off[:8], int(gaps.min()), int(gaps.max()), rec.disturbances()))
    print("timing: %d note-ons on a grid of %d frames (period %d; the first %d frames after the start "
          "and %d off the grid; %d periods disturbed)"
          % (len(note_ons), step, period, first, note_ons[0] - grid, rec.disturbances()))


def one_client():
    """The application is one JACK client: its audio outputs and both MIDI ports, and no
    port of any other client of its own."""
    client = open_client("qm-e2e-ports")
    names = [p.name for p in client.get_ports()]
    client.close()
    ours = [n for n in names if n.startswith("Quavermill:")]
    want = ["Quavermill:outport 0", "Quavermill:outport 1", "Quavermill:To Quavermill",
            "Quavermill:From Quavermill"]
    missing = [n for n in want if n not in ours]
    strays = [n for n in names if n.split(":")[0] not in ("system", "Quavermill", "qm-e2e-ports")]
    if missing or strays or len(ours) != len(want):
        fail("ports: the application's %s (missing %s), other clients' %s" % (ours, missing, strays))
    print("one client:", ours)
    return 0


def run(mode, seconds, step=0):
    rec = Recorder(seconds + 1.0, keep_audio=mode != "timing")
    rec.start()
    if mode == "timing":
        start_time = rec.send_and_wait([0xB0, START_CC, 127], 60.0)
        rec.record(seconds)
        check_timing(rec, start_time, step)
    elif mode == "host":
        rec.send([0x90, 60, 100])
        rec.record(seconds / 2)
        rec.send([0x80, 60, 0])
        rec.send([0xB0, 7, 100])
        rec.send([0xF0, 0x7D, 0x01, 0x02, 0xF7])
        rec.record(seconds / 2)
        check_audio_flow(rec, seconds)
    else:
        start_time = rec.send_and_wait([0xB0, START_CC, 127], 60.0)
        rec.record(seconds)
        check_audio_flow(rec, seconds)
        check_sequence(rec, start_time)
        before = rec.disturbances()
        stop_time = rec.send_and_wait([0xB0, START_CC, 0], 60.0)
        rec.wait_cycles(int(0.5 * rec.rate / rec.client.blocksize), 60.0)
        # The application takes the stop within two periods and a note of a step due before
        # that arrives a period later at most; a late cycle may hold one back longer.
        period = rec.client.blocksize
        until = stop_time + 3 * period
        if rec.disturbances() > before:
            until += STEP_FRAMES
        late = [(t - stop_time, d[1]) for t, d in rec.midi_in
                if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t > until]
        if late:
            fail("notes after the stop (frames after it, note): %s" % late[:5])
        print("sequence stopped")
    rec.stop()
    return 0


def program_change(seconds):
    """The main thread applies a program change from MIDI, though nothing else wakes it:
    a second later the sequence plays the second program's steps."""
    rec = Recorder(seconds + 1.0, keep_audio=False)
    rec.start()
    rec.send_and_wait([0xC0, 1], 60.0)
    rec.wait_cycles(int(rec.rate / rec.client.blocksize), 60.0)
    start_time = rec.send_and_wait([0xB0, START_CC, 127], 60.0)
    rec.record(seconds)
    rec.send_and_wait([0xB0, START_CC, 0], 60.0)
    # Connected both ways, the application may run first in a cycle: the stop then reaches
    # it in the next one, which must still find this client connected.
    rec.wait_cycles(8, 60.0)
    notes = [d[1] for t, d in rec.midi_in
             if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t >= start_time]
    if len(notes) < 4 or set(notes) != {SECOND_NOTE}:
        fail("after the program change the sequence sent %s, want note %d only" % (notes[:16], SECOND_NOTE))
    print("program change: %d notes of the second program" % len(notes))
    rec.stop()
    return 0


def held_notes(messages):
    """The (channel, key) pairs a stream of messages leaves held."""
    held = set()
    for d in messages:
        kind, ch = d[0] & 0xF0, d[0] & 0x0F
        if len(d) == 3 and kind == 0x90 and d[2] > 0:
            held.add((ch, d[1]))
        elif len(d) == 3 and (kind == 0x80 or kind == 0x90):
            held.discard((ch, d[1]))
        elif len(d) == 3 and kind == 0xB0 and d[1] in (120, 123):
            held = {h for h in held if h[0] != ch}
    return held


PEDALS = (64, 66, 69)  # sustain, sostenuto and hold 2: each holds notes while above 0


def held_pedals(messages):
    """The (channel, controller) pairs of sustain, sostenuto and hold 2 that a stream of
    messages leaves down (above 0); Reset All Controllers lets go of all on its channel."""
    held = set()
    for d in messages:
        if len(d) != 3 or d[0] & 0xF0 != 0xB0:
            continue
        ch = d[0] & 0x0F
        if d[1] in PEDALS:
            if d[2] > 0:
                held.add((ch, d[1]))
            else:
                held.discard((ch, d[1]))
        elif d[1] == 121:
            held = {h for h in held if h[0] != ch}
    return held


def burst():
    """A burst of MIDI input never loses a note-off: with MIDI Thru on and the voice playing
    program 0, a note, then in one later period pitch bends and its note-off, all at frame
    0; then a flood of 140 notes a period whose sender releases every note it starts. MIDI
    Thru passes every message on, in order (a sub-block takes its share, the rest waits);
    no note stays held there, and the voice is silent once the input stops."""
    rec = Recorder(8.0)
    rec.start()
    period = rec.client.blocksize
    rec.recording = True
    # The sequence stopped, whatever ran before (MIDI Thru rests while it plays); what the
    # stop sends is not counted.
    rec.send_and_wait([0xB0, START_CC, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    sent_from, back_from = len(rec.sent), len(rec.midi_in)
    rec.send_and_wait([0xC0, 0], 60.0)
    for n in (31, 32, 128, 1000):
        rec.send_group([[0x90, 60, 100]])
        rec.wait_cycles(4, 60.0)
        rec.send_group([[0xE0, i % 128, 64] for i in range(n)] + [[0x80, 60, 0]])
        rec.wait_cycles(8 + n // 128, 60.0)
    rec.flood_notes = [(j % 16, 36 + j // 16) for j in range(140)]
    rec.flood_periods = int(rec.rate / period)
    rec.wait_cycles(rec.flood_periods + 2, 120.0)
    quiet_from = rec.filled
    rec.wait_cycles(int(0.5 * rec.rate / period), 60.0)
    rec.recording = False
    rec.stop()

    sent = [d for _, d in rec.sent[sent_from:]]
    back = [d for _, d in rec.midi_in[back_from:]]
    if back != sent:
        first = next((i for i, (a, b) in enumerate(zip(back, sent)) if a != b), min(len(back), len(sent)))
        fail("MIDI Thru passed on %d of %d messages; the first difference at %d: %s, sent %s"
             % (len(back), len(sent), first, [list(d) for d in back[first:first + 3]],
                [list(d) for d in sent[first:first + 3]]))
    held = held_notes(back)
    if held:
        fail("notes held at MIDI Thru: %s" % sorted(held)[:10])
    data = rec.samples[0, :rec.filled]
    played = float(np.sqrt(np.mean(data[:quiet_from] ** 2)))
    tail = data[quiet_from + int(0.1 * rec.rate):]  # after the last release's 100 ms
    quiet = float(np.max(np.abs(tail))) if len(tail) else 1.0
    if played < 1e-3:
        fail("the voice did not play (rms %.2e)" % played)
    if quiet > 1e-4:
        fail("the voice still sounds after the input stopped (peak %.2e)" % quiet)
    print("burst: %d messages passed on in order, no note held, the voice silent after (peak %.1e)"
          % (len(back), quiet))
    return 0


def passed_in_order(sent, back):
    """Whether every sent message came back, in their order (others may come between)."""
    rest = iter(back)
    return all(any(b == m for b in rest) for m in sent)


def stopped_and_quiet(rec):
    """Stops the sequence (MIDI Thru rests while it plays) and lets its burst pass; returns
    where the messages sent and received from now on begin."""
    rec.send_and_wait([0xB0, START_CC, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    return len(rec.sent), len(rec.midi_in)


def wait_back(rec, back_from, count, what):
    """Waits until count messages came back since back_from, however long the periods take."""
    deadline = time.monotonic() + 120.0
    while len(rec.midi_in) - back_from < count:
        if time.monotonic() > deadline:
            fail("%s: %d of %d messages came back" % (what, len(rec.midi_in) - back_from, count))
        time.sleep(0.01)
    rec.wait_cycles(8, 60.0)


def panic(with_flood):
    """A host's panic through MIDI Thru releases every note: a note held on each of the 16
    channels, then All Sound Off and All Notes Off on each channel, all in one period. Then,
    with_flood, a flood that makes more output than JACK's buffer takes in a period for a
    dozen periods (a note and All Notes Off, each of which sends the sequencer's burst of
    129): every message comes out, in order, none lost."""
    rec = Recorder(1.0)
    rec.start()
    sent_from, back_from = stopped_and_quiet(rec)
    rec.send_group([[0x90 | ch, 60 + ch, 100] for ch in range(16)])
    rec.wait_cycles(8, 60.0)
    if len(held_notes([d for _, d in rec.midi_in[back_from:]])) != 16:
        fail("the 16 notes did not all pass through")
    rec.send_group([[0xB0 | ch, cc, 0] for ch in range(16) for cc in (120, 123)])
    rec.wait_cycles(16, 60.0)
    back = [d for _, d in rec.midi_in[back_from:]]
    held = held_notes(back)
    if held:
        fail("notes left sounding downstream after the panic: %s" % sorted(held))
    if not passed_in_order([d for _, d in rec.sent[sent_from:]], back):
        fail("MIDI Thru did not pass every message of the panic on, in order")
    print("panic: every note released, %d messages out" % len(back))
    if not with_flood:
        rec.stop()
        return 0

    sent_from, back_from = len(rec.sent), len(rec.midi_in)
    pairs, periods = 30, 12
    for p in range(periods):
        rec.send_group([m for i in range(pairs) for m in ([0x90, 36 + (p * pairs + i) % 48, 100], [0xB0, 123, 0])])
        rec.wait_cycles(1, 60.0)
    rec.wait_sent(sent_from + 2 * pairs * periods, 60.0)
    sent = [d for _, d in rec.sent[sent_from:]]
    want = len(sent) + 129 * (len(sent) // 2)
    wait_back(rec, back_from, want, "the flood")
    back = [d for _, d in rec.midi_in[back_from:]]
    rec.stop()
    if len(back) != want:
        fail("the flood: %d messages came out, want %d" % (len(back), want))
    if not passed_in_order(sent, back):
        fail("the flood: MIDI Thru did not pass every message on, in order")
    if held_notes(back):
        fail("the flood left notes held: %s" % sorted(held_notes(back))[:10])
    print("flood: %d messages in, %d out in order, no note held" % (len(sent), len(back)))
    return 0


def wait_file(path, timeout):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            fail("%s did not appear within %.0f s" % (path, timeout))
        time.sleep(0.01)


def touch(path):
    with open(path, "w"):
        pass


def hold(path):
    """The sustain pedal and a key held on MIDI channel 3 (both pass through MIDI Thru),
    then the test clicks PLAY (FILE.release once it has), the key and then the pedal are
    released while the sequence plays, and the test clicks PLAY again (FILE.stop): no note
    and no pedal stays held downstream."""
    rec = Recorder(1.0)
    rec.start()
    sent_from, back_from = stopped_and_quiet(rec)
    rec.send([0xB2, 64, 127])
    rec.send([0x92, 64, 100])
    wait_back(rec, back_from, 2, "the pedal and the held key")
    touch(path)
    wait_file(path + ".release", 120.0)
    # The sequence plays: its notes come.
    deadline = time.monotonic() + 60.0
    while not any(d[0] == 0x90 and d[2] > 0 for _, d in rec.midi_in[back_from:]):
        if time.monotonic() > deadline:
            fail("the sequence did not play after the click on PLAY")
        time.sleep(0.01)
    rec.send_and_wait([0x82, 64, 0], 60.0)
    rec.send_and_wait([0xB2, 64, 0], 60.0)
    rec.wait_cycles(8, 60.0)
    touch(path + ".released")
    wait_file(path + ".stop", 120.0)
    rec.wait_cycles(8, 60.0)
    back = [d for _, d in rec.midi_in[back_from:]]
    rec.stop()
    held = held_notes(back)
    if held:
        fail("notes left sounding downstream: %s" % sorted(held))
    pedals = held_pedals(back)
    if pedals:
        fail("pedals left down downstream: %s" % sorted(pedals))
    print("hold: the key and the pedal held on channel 3 released downstream (%d messages out)" % len(back))
    return 0


SYNTHS = "qm-e2e-synths"  # the client of synths A and B


def stray_releases(messages):
    """The releases in a stream of messages of what the stream did not hold then: a note-off
    of a key that was not down, a pedal let up to 0 that was not down. A panic's note-offs
    (after All Notes Off or All Sound Off on their channel, until its next note, as the
    sequencer sends a burst of them when it starts and stops) are none."""
    stray, panic = [], set()
    for i, d in enumerate(messages):
        if len(d) != 3:
            continue
        kind, ch = d[0] & 0xF0, d[0] & 0x0F
        if kind == 0xB0 and d[1] in (120, 123):
            panic.add(ch)
        elif kind == 0x90 and d[2] > 0:
            panic.discard(ch)
        elif kind == 0x80 or kind == 0x90:
            if ch not in panic and (ch, d[1]) not in held_notes(messages[:i]):
                stray.append(d)
        elif kind == 0xB0 and d[1] in PEDALS and d[2] == 0:
            if (ch, d[1]) not in held_pedals(messages[:i]):
                stray.append(d)
    return stray


def note_ons(messages):
    return [d for d in messages if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0]


class Synths:
    """Synths A and B, two MIDI inputs of one client between which the test switches the
    application's MIDI output, and a player, a MIDI output into the application's input.
    What each synth gets is recorded in the process callback, with its frame time."""

    def __init__(self):
        self.client = open_client(SYNTHS)
        self.midi_to_app = self.client.midi_outports.register("player")
        self.synths = [self.client.midi_inports.register(n) for n in ("synth_a", "synth_b")]
        self.got = ([], [])  # (frame time, bytes) each synth received
        self.outbox = []     # groups of messages waiting to be sent, each in one period
        self.sent = []       # (frame time, bytes) sent
        self.cycles = 0
        self.client.set_process_callback(self.process)
        self.client.activate()

    def process(self, frames):
        t0 = self.client.last_frame_time
        self.midi_to_app.clear_buffer()
        while self.outbox:
            for data in self.outbox.pop(0):
                self.midi_to_app.write_midi_event(0, data)
                self.sent.append((t0, data))
        for port, got in zip(self.synths, self.got):
            for offset, data in port.incoming_midi_events():
                got.append((t0 + offset, bytes(data)))
        self.cycles += 1

    wait_cycles = Recorder.wait_cycles
    send = Recorder.send
    send_group = Recorder.send_group
    send_and_wait = Recorder.send_and_wait

    def messages(self, synth, since=0):
        return [d for _, d in self.got[synth][since:]]

    def wait_until(self, test, what, timeout=120.0):
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                fail("waited %.0f s for %s; synth A got %s, synth B %s"
                     % (timeout, what, [list(d) for d in self.messages(0)][-12:],
                        [list(d) for d in self.messages(1)][-12:]))
            time.sleep(0.01)

    def play_into_app(self):
        """Connects the player to the application's MIDI input once it is there, and waits
        until the application's MIDI output reaches synth A."""
        def app_input():
            return self.client.get_ports(APP_MIDI_IN, is_midi=True, is_input=True)
        self.wait_until(app_input, "the application's MIDI input")
        self.client.connect(self.midi_to_app, app_input()[0])
        self.wait_until(lambda: self.client.get_all_connections(self.synths[0]),
                        "the application's MIDI output connected to synth A")
        self.wait_cycles(8, 60.0)

    PROBE = [bytes([0x95, 70, 100]), bytes([0x85, 70, 0])]

    def probe(self, since):
        """Plays a note on channel 6 and its release in one period until both come back at
        synth B (MIDI Thru passes them only while the sequence is stopped: both or none)."""
        deadline = time.monotonic() + 120.0
        while self.PROBE[1] not in self.messages(1, since):
            if time.monotonic() > deadline:
                fail("a note played through MIDI Thru did not reach synth B within 120 s; it got %s"
                     % [list(d) for d in self.messages(1, since)][-12:])
            self.send_group(self.PROBE)
            self.wait_cycles(20, 60.0)


def turn(path, what):
    """Hands the test its turn (the file PATH.WHAT) and waits until it is done (PATH.WHAT.done)."""
    touch("%s.%s" % (path, what))
    wait_file("%s.%s.done" % (path, what), 300.0)


def expect_released(synth, messages, when):
    """No key and no pedal left held, and no release of anything not held then."""
    name = "synth " + "AB"[synth]
    notes, pedals, stray = held_notes(messages), held_pedals(messages), stray_releases(messages)
    if notes or pedals:
        fail("%s left holding notes %s and pedals %s %s: %s"
             % (name, sorted(notes), sorted(pedals), when, [list(d) for d in messages][-12:]))
    if stray:
        fail("%s got releases of what it did not hold %s: %s (all it got: %s)"
             % (name, when, [list(d) for d in stray], [list(d) for d in messages][-16:]))


def switch(path):
    """The application's MIDI output switched by the test in Preferences from synth A to
    synth B, first while the sequence is stopped and the player holds the sustain pedal and
    a key on channel 3 through MIDI Thru (PATH.held), which it lets go of after the switch;
    then, back on synth A (PATH.back), while the sequence the test starts (PATH.play) plays
    tied notes into A (PATH.playing), until the test stops it (PATH.stop). Each time synth A
    gets the release of what it held and nothing after, and synth B only releases of what it
    got (whole notes) and no note or pedal left held. PATH appears once the synths' ports
    are there."""
    s = Synths()
    try:
        return switched(s, path)
    finally:
        # Closed before the interpreter ends: from then on the process callback's thread
        # cannot run, and a close then waited for it for good.
        s.client.deactivate()
        s.client.close()


def switched(s, path):
    touch(path)
    s.play_into_app()

    # The sequence stopped: the pedal and a key pass through to A; the output goes to B; the
    # key and the pedal are let go, then a note that MIDI Thru passes reaches B.
    pedal_down, key_down = bytes([0xB2, 64, 127]), bytes([0x92, 64, 100])
    s.send(pedal_down)
    s.send(key_down)
    s.wait_until(lambda: s.messages(0) == [pedal_down, key_down], "the pedal and the key at synth A")
    turn(path, "held")
    s.send_and_wait([0x82, 64, 0], 60.0)
    s.send_and_wait([0xB2, 64, 0], 60.0)
    s.probe(0)
    a, b = s.messages(0), s.messages(1)
    expect_released(0, a, "after the switch with the sequence stopped")
    expect_released(1, b, "after the switch with the sequence stopped")
    if any(d in a for d in s.PROBE):
        fail("synth A still got what MIDI Thru passed after the switch: %s" % [list(d) for d in a])
    print("switched while stopped: synth A got %s, synth B %s"
          % ([list(d) for d in a], [list(d) for d in b]))

    # Back on A, the sequence plays there; the output goes to B while it plays, then it stops.
    since = [len(got) for got in s.got]
    turn(path, "back")
    turn(path, "play")
    s.wait_until(lambda: len(note_ons(s.messages(0, since[0]))) >= 2, "the sequence's notes at synth A")
    turn(path, "playing")
    s.wait_until(lambda: len(note_ons(s.messages(1, since[1]))) >= 3, "the sequence's notes at synth B")
    turn(path, "stop")
    s.probe(since[1])
    s.wait_cycles(8, 60.0)
    a, b = s.messages(0, since[0]), s.messages(1, since[1])
    first_at_b = s.got[1][since[1]][0]
    late = [(t, list(d)) for t, d in s.got[0][since[0]:] if t >= first_at_b and note_ons([d])]
    expect_released(0, a, "after the switch while the sequence played")
    expect_released(1, b, "after the switch while the sequence played")
    if late:
        fail("synth A got notes after synth B got its first: %s" % late[:4])
    last_on = max(i for i, d in enumerate(a) if note_ons([d]))
    print("switched while playing: synth A got %d notes, all released (after its last note %s);"
          " synth B %d, whole" % (len(note_ons(a)), [list(d) for d in a[last_on:]], len(note_ons(b))))
    return 0


def stale():
    """The application runs on a server without audio ports, so without a stream. MIDI sent
    now is dropped: once this client's audio ports give the application a device and its
    stream starts, none of it comes back through MIDI Thru. What is sent while the stream
    runs all comes back, in order."""
    client = open_client("qm-e2e-stale")
    to_app = client.midi_outports.register("midi_to_app")
    from_app = client.midi_inports.register("midi_from_app")
    outbox, back = [], []
    cycles = [0]

    def process(frames):
        to_app.clear_buffer()
        while outbox:
            for data in outbox.pop(0):
                to_app.write_midi_event(0, data)
        for _, data in from_app.incoming_midi_events():
            back.append(bytes(data))
        cycles[0] += 1

    def wait_cycles(count):
        until, deadline = cycles[0] + count, time.monotonic() + 60.0
        while cycles[0] < until:
            if time.monotonic() > deadline:
                fail("the JACK server ran no %d cycles in 60 s" % count)
            time.sleep(0.01)

    client.set_process_callback(process)
    client.activate()
    deadline = time.monotonic() + 60.0
    while True:
        _, midi_in, midi_out = app_ports(client)
        if midi_in and midi_out:
            break
        if time.monotonic() > deadline:
            fail("the application's MIDI ports are missing")
        time.sleep(0.05)
    client.connect(to_app, midi_in[0])
    client.connect(midi_out[0], from_app)
    wait_cycles(8)
    old = [bytes([0x95, k, 100]) for k in range(100)] + [bytes([0x85, k, 0]) for k in range(100)] + [bytes([0xC5, 7])]
    for i in range(0, len(old), 50):
        outbox.append(old[i:i + 50])
        wait_cycles(1)
    wait_cycles(16)

    # A device appears; probes until the stream runs and passes one through.
    for c in range(2):
        client.inports.register("audio_in_%d" % c)
    probe = bytes([0xB0, 119, 1])
    deadline = time.monotonic() + 120.0
    while probe not in back:
        if time.monotonic() > deadline:
            fail("no stream within 120 s of a device appearing")
        outbox.append([probe])
        wait_cycles(20)
    new = [bytes([0x96, k % 128, 1 + k // 128]) for k in range(300)] + [bytes([0x86, k, 0]) for k in range(128)]
    first_new = len(back)
    for i in range(0, len(new), 100):
        outbox.append(new[i:i + 100])
        wait_cycles(1)
    deadline = time.monotonic() + 120.0
    while not passed_in_order(new, back[first_new:]):
        if time.monotonic() > deadline:
            fail("MIDI sent while the stream runs did not all come back, in order")
        time.sleep(0.01)
    played = [d for d in back if d in old]
    client.deactivate()
    client.close()
    if played:
        fail("%d messages sent while no stream ran were played once it started: %s"
             % (len(played), [list(d) for d in played[:4]]))
    print("stale: nothing sent without a stream played; %d sent while it ran came back" % len(new))
    return 0


def notes(path, seconds):
    """Follows the application's MIDI output for the editor's test, which reads the file
    while it clicks: each note-on goes out as soon as it arrived."""
    rec = Recorder(1.0)
    rec.start()
    written = 0
    deadline = time.monotonic() + seconds
    # The file appears once the client listens: the test clicks only then.
    with open(path + ".part", "w"):
        pass
    os.rename(path + ".part", path)
    with open(path, "a") as out:
        while time.monotonic() < deadline and not os.path.exists(path + ".stop"):
            events = rec.midi_in[written:]
            written += len(events)
            for t, d in events:
                if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0:
                    out.write("%d %d\n" % (t, d[1]))
            out.flush()
            time.sleep(0.01)
    rec.stop()
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "wait-ports":
        return wait_ports(float(argv[1]))
    if len(argv) >= 3 and argv[0] == "notes":
        return notes(argv[1], float(argv[2]))
    if len(argv) >= 2 and argv[0] == "gone":
        return gone(float(argv[1]))
    if len(argv) >= 1 and argv[0] == "ports":
        return one_client()
    if len(argv) >= 2 and argv[0] == "program":
        return program_change(float(argv[1]))
    if len(argv) >= 1 and argv[0] == "burst":
        return burst()
    if len(argv) >= 1 and argv[0] == "panic":
        return panic(argv[1:] == ["flood"])
    if len(argv) >= 2 and argv[0] == "hold":
        return hold(argv[1])
    if len(argv) >= 2 and argv[0] == "switch":
        return switch(argv[1])
    if len(argv) >= 1 and argv[0] == "stale":
        return stale()
    if len(argv) >= 3 and argv[0] == "timing":
        return run("timing", float(argv[1]), int(argv[2]))
    if len(argv) >= 3 and argv[0] == "run" and argv[1] in ("host", "sequencer"):
        return run(argv[1], float(argv[2]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
