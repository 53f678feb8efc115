"""JACK client of the end-to-end test: finds the application's ports, plays MIDI into its
input, records its MIDI and audio output with their frame times, and checks them.

Subcommands (exit code 0 when every check holds):
  wait-ports TIMEOUT         the application's audio and MIDI ports exist
  run MODE SECONDS           MODE host: audio flows without gaps while MIDI is sent;
                             MODE sequencer: also the sequence started by a learned
                             controller (notes, spacing, audio pitch) and stopped again
  gone TIMEOUT               none of the application's ports is left
"""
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
STEP_FRAMES = 6000     # tempo 120, sixteenth notes, 48 kHz


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def app_ports(client):
    audio = [p for p in client.get_ports(APP_AUDIO, is_audio=True, is_output=True)]
    midi_in = client.get_ports(APP_MIDI_IN, is_midi=True, is_input=True)
    midi_out = client.get_ports(APP_MIDI_OUT, is_midi=True, is_output=True)
    return audio, midi_in, midi_out


def open_client(name):
    try:
        return jack.Client(name, no_start_server=True)
    except jack.JackError as e:
        fail("cannot reach the JACK server: %s" % e)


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

    def __init__(self, seconds):
        self.client = open_client("qm-e2e")
        self.midi_to_app = self.client.midi_outports.register("midi_to_app")
        self.midi_from_app = self.client.midi_inports.register("midi_from_app")
        self.audio = [self.client.inports.register("audio_in_%d" % c) for c in range(2)]
        self.rate = self.client.samplerate
        self.capacity = int(seconds * self.rate) + 8 * self.client.blocksize
        self.samples = np.zeros((2, self.capacity))
        self.filled = 0
        self.block_times = []   # frame time of each recorded block
        self.midi_in = []       # (frame time, bytes) received from the application
        self.outbox = []        # messages waiting to be sent
        self.sent = []          # (frame time, bytes) sent
        self.recording = False
        self.xruns = []
        self.client.set_xrun_callback(lambda delay: self.xruns.append((self.client.frame_time, delay)))
        self.client.set_process_callback(self.process)

    def process(self, frames):
        t0 = self.client.last_frame_time
        self.midi_to_app.clear_buffer()
        while self.outbox:
            data = self.outbox.pop(0)
            self.midi_to_app.write_midi_event(0, data)
            self.sent.append((t0, bytes(data)))
        for offset, data in self.midi_from_app.incoming_midi_events():
            self.midi_in.append((t0 + offset, bytes(data)))
        if self.recording and self.filled + frames <= self.capacity:
            for c in range(2):
                self.samples[c, self.filled:self.filled + frames] = self.audio[c].get_array()
            self.block_times.append(t0)
            self.filled += frames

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
        # Connections are made by the server between cycles: give it a few.
        time.sleep(0.1)

    def send(self, data):
        self.outbox.append(bytes(data))

    def record(self, seconds):
        self.recording = True
        time.sleep(seconds)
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


def check_sequence(rec, start_time):
    import os, json
    if os.environ.get("QM_E2E_DUMP"):
        json.dump({"start": start_time, "midi": [(t, list(d)) for t, d in rec.midi_in], "blocks": rec.block_times,
                   "xruns": rec.xruns, "sent": [(t, list(d)) for t, d in rec.sent]}, open(os.environ["QM_E2E_DUMP"], "w"))
    note_ons = [(t, d) for t, d in rec.midi_in
                if len(d) == 3 and d[0] & 0xF0 == 0x90 and d[2] > 0 and t >= start_time]
    if len(note_ons) < 8:
        fail("the sequence sent %d note-ons after the start (want 8 or more); MIDI out: %s"
             % (len(note_ons), rec.midi_in[:10]))
    notes = sorted(set(d[1] for _, d in note_ons))
    if notes != [EXPECT_NOTE]:
        fail("notes %s, want only %d" % (notes, EXPECT_NOTE))
    # The application sends each note at once and the MIDI port forwards it at the start of
    # a period, so a note's time is its step's time rounded up to a period, plus one more
    # period when the port's client happens to run before the audio client (or the dummy
    # driver's timer runs late). Each note is measured against the grid of steps fitted to
    # all of them: within one period, with a few a period later at most.
    times = np.array([t for t, _ in note_ons], dtype=np.int64)
    gaps = np.diff(times)
    period = rec.client.blocksize
    dev = times - STEP_FRAMES * np.arange(len(times))
    dev = dev - int(np.median(dev))
    within = np.abs(dev) <= period
    if np.any(np.abs(dev) > 2 * period) or np.count_nonzero(~within) > len(times) // 8:
        fail("notes off the step grid by more than one period (%d frames): deviations %s, gaps %s"
             % (period, dev.tolist(), gaps.tolist()))
    first = note_ons[0][0] - start_time
    if first > STEP_FRAMES + 2 * period:
        fail("first note %d frames after the start" % first)
    print("sequence: %d notes %s, spacing %d..%d frames, %d of them within one period of the grid"
          % (len(note_ons), notes, int(gaps.min()), int(gaps.max()), np.count_nonzero(within)))

    data = rec.samples[0, :rec.filled]
    rms = float(np.sqrt(np.mean(data * data)))
    if rms < 1e-3:
        fail("the audio is silent (rms %.2e)" % rms)
    hz = dominant_hz(data, rec.rate)
    if abs(hz - EXPECT_HZ) > EXPECT_HZ * 0.03:
        fail("audio pitch %.1f Hz, want %.1f Hz" % (hz, EXPECT_HZ))
    print("audio: rms %.4f, pitch %.1f Hz" % (rms, hz))


def run(mode, seconds):
    rec = Recorder(seconds + 1.0)
    rec.start()
    if mode == "host":
        rec.send([0x90, 60, 100])
        rec.record(seconds / 2)
        rec.send([0x80, 60, 0])
        rec.send([0xB0, 7, 100])
        rec.send([0xF0, 0x7D, 0x01, 0x02, 0xF7])
        rec.record(seconds / 2)
        check_audio_flow(rec, seconds)
    else:
        rec.send([0xB0, START_CC, 127])
        time.sleep(0.02)
        start_time = rec.sent[0][0] if rec.sent else rec.client.frame_time
        rec.record(seconds)
        check_audio_flow(rec, seconds)
        check_sequence(rec, start_time)
        rec.send([0xB0, START_CC, 0])
        time.sleep(0.3)
        stop_time = rec.client.frame_time
        time.sleep(0.5)
        late = [(t, d) for t, d in rec.midi_in if d[0] & 0xF0 == 0x90 and d[2] > 0 and t > stop_time]
        if late:
            fail("notes after the stop: %s" % late[:5])
        print("sequence stopped")
    rec.stop()
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "wait-ports":
        return wait_ports(float(argv[1]))
    if len(argv) >= 2 and argv[0] == "gone":
        return gone(float(argv[1]))
    if len(argv) >= 3 and argv[0] == "run" and argv[1] in ("host", "sequencer"):
        return run(argv[1], float(argv[2]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
