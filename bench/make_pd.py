"""Pd versions of the comparison's workloads, as patch texts for
`pd -nogui -batch`, which computes as fast as it can and stops when the patch
sends `pd quit`.

Each main patch records its output from logical time 0, and after the
length in logical time writes it to a float WAV and quits. Pd vanilla has no band-
limited saw and no 2-pole low-pass object of its own: the voice is a naive
saw ([phasor~] centred) into [biquad~] with a 2-pole low-pass's coefficients
(1760 Hz, Q 0.71), a [vline~] ADSR and a [*~]. A second voice makes the saw
band-limited from vanilla objects, as our oscillator's is: [tabosc4~] reading
one table per octave of keys, each holding the harmonics of a saw that stay
below Nyquist at the octave's highest key (written here as WAV files, read
with [soundfiler] before the sound starts).
"""
import array
import cmath
import math
import os

RATE = 48000


class Patch:
    """A canvas with objects numbered in creation order."""

    def __init__(self):
        self.lines = ["#N canvas 0 0 800 600 12;"]
        self.count = 0

    def add(self, kind, text):
        self.lines.append(f"#X {kind} 10 {10 + 20 * self.count} {text};")
        self.count += 1
        return self.count - 1

    def connect(self, a, outlet, b, inlet):
        self.lines.append(f"#X connect {a} {outlet} {b} {inlet};")

    def text(self):
        return "\n".join(self.lines) + "\n"


def _writer(patch, out_wav, seconds):
    """The recorder and the run's start and end; returns the recorder's
    number for the signal to record. The signal goes to a table that
    [soundfiler] writes before quitting: [writesf~]'s disk thread can still
    hold samples when `pd quit` comes."""
    frames = round(seconds * RATE)
    load = patch.add("obj", "loadbang")
    dsp_on = patch.add("msg", "\\; pd dsp 1")
    patch.add("obj", f"table recording {frames}")
    recorder = patch.add("obj", "tabwrite~ recording")
    wait = patch.add("obj", f"delay {seconds * 1000}")
    order = patch.add("obj", "t b b")
    write = patch.add("msg", f"write -bytes 4 {out_wav} recording")
    writer = patch.add("obj", "soundfiler")
    quit_pd = patch.add("msg", "\\; pd quit")
    patch.connect(load, 0, recorder, 0)
    patch.connect(load, 0, dsp_on, 0)
    patch.connect(load, 0, wait, 0)
    patch.connect(wait, 0, order, 0)
    patch.connect(order, 1, write, 0)
    patch.connect(write, 0, writer, 0)
    patch.connect(order, 0, quit_pd, 0)
    return recorder


def lowpass_coefficients(hz, q):
    """[biquad~] arguments (fb1 fb2 ff1 ff2 ff3) of a 2-pole low-pass."""
    w = 2 * math.pi * hz / RATE
    alpha = math.sin(w) / (2 * q)
    a0 = 1 + alpha
    b0 = (1 - math.cos(w)) / 2 / a0
    return (2 * math.cos(w) / a0, -(1 - alpha) / a0, b0, 2 * b0, b0)


def subtractive_voice():
    """The abstraction voice.pd: $1 is the frequency in Hz."""
    p = Patch()
    saw = p.add("obj", "phasor~ \\$1")
    centre = p.add("obj", "-~ 0.5")
    coefficients = " ".join(f"{c:.9g}" for c in lowpass_coefficients(1760, 0.71))
    low = p.add("obj", f"biquad~ {coefficients}")
    load = p.add("obj", "loadbang")
    # Attack to 1 in 19.7 ms, then decay to the 0.6 sustain in 63 ms.
    adsr = p.add("msg", "1 19.7 \\, 0.6 63 19.7")
    env = p.add("obj", "vline~")
    vca = p.add("obj", "*~")
    out = p.add("obj", "outlet~")
    p.connect(saw, 0, centre, 0)
    p.connect(centre, 0, low, 0)
    p.connect(low, 0, vca, 0)
    p.connect(load, 0, adsr, 0)
    p.connect(adsr, 0, env, 0)
    p.connect(env, 0, vca, 1)
    p.connect(vca, 0, out, 0)
    return p.text()


def _inverse_fft(spectrum):
    """Inverse discrete Fourier transform (unscaled), radix 2."""
    n = len(spectrum)
    if n == 1:
        return list(spectrum)
    even, odd = _inverse_fft(spectrum[0::2]), _inverse_fft(spectrum[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + t, even[k] - t
    return out


def saw_cycle(points, harmonics):
    """One cycle of a saw of peaks near +-0.5 (as the centred [phasor~]),
    harmonics 1 to `harmonics` only."""
    spectrum = [0j] * points
    for h in range(1, harmonics + 1):
        # sin(h x) / (pi h): a bin pair of -+ i / (2 pi h).
        spectrum[h] = -0.5j / (math.pi * h)
        spectrum[points - h] = 0.5j / (math.pi * h)
    return [-z.real for z in _inverse_fft(spectrum)]  # rising, as [phasor~]


def key_hz(key):
    return 440 * 2 ** ((key - 69) / 12)


def write_saw_tables(folder, keys=128):
    """One table per octave of keys as float WAV files saw<octave>.wav in the
    layout [tabosc4~] reads (2^n points plus three guard points); returns the
    table names and sizes."""
    tables = []
    for octave in range((keys + 11) // 12):
        top = min(12 * octave + 11, keys - 1)
        harmonics = max(1, int(RATE / 2 / key_hz(top)))
        points = 512
        while points < 8 * harmonics:
            points *= 2
        cycle = saw_cycle(points, harmonics)
        samples = array.array("f", [cycle[-1]] + cycle + cycle[:2])
        data = samples.tobytes()
        header = (b"RIFF" + (36 + len(data)).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little") +
                  (3).to_bytes(2, "little") + (1).to_bytes(2, "little") + RATE.to_bytes(4, "little") +
                  (4 * RATE).to_bytes(4, "little") + (4).to_bytes(2, "little") + (32).to_bytes(2, "little") +
                  b"data" + len(data).to_bytes(4, "little"))
        name = f"saw{octave}"
        with open(os.path.join(folder, name + ".wav"), "wb") as f:
            f.write(header + data)
        tables.append((name, len(samples)))
    return tables


def subtractive_voice_bandlimited():
    """The abstraction voice_bl.pd: $1 is the frequency in Hz, $2 the octave
    whose table the saw reads."""
    p = Patch()
    load = p.add("obj", "loadbang")
    frequency = p.add("obj", "f \\$1")
    saw = p.add("obj", "tabosc4~ saw\\$2")
    coefficients = " ".join(f"{c:.9g}" for c in lowpass_coefficients(1760, 0.71))
    low = p.add("obj", f"biquad~ {coefficients}")
    adsr = p.add("msg", "1 19.7 \\, 0.6 63 19.7")
    env = p.add("obj", "vline~")
    vca = p.add("obj", "*~")
    out = p.add("obj", "outlet~")
    p.connect(load, 0, frequency, 0)
    p.connect(frequency, 0, saw, 0)
    p.connect(saw, 0, low, 0)
    p.connect(load, 0, adsr, 0)
    p.connect(adsr, 0, env, 0)
    p.connect(low, 0, vca, 0)
    p.connect(env, 0, vca, 1)
    p.connect(vca, 0, out, 0)
    return p.text()


def subtractive_bandlimited(out_wav, seconds, tables, voices=128):
    """The subtractive workload with voice_bl.pd; `tables` as
    write_saw_tables returns them (their files beside the patch). The tables
    are read at load, before the recorder's load-time start turns DSP on."""
    p = Patch()
    for name, size in tables:
        p.add("obj", f"table {name} {size}")
        load = p.add("obj", "loadbang")
        read = p.add("msg", f"read {name}.wav {name}")
        reader = p.add("obj", "soundfiler")
        p.connect(load, 0, read, 0)
        p.connect(read, 0, reader, 0)
    writer = _writer(p, out_wav, seconds)
    for key in range(voices):
        v = p.add("obj", f"voice_bl {key_hz(key):.6f} {key // 12}")
        p.connect(v, 0, writer, 0)
    return p.text()


def subtractive(out_wav, seconds, voices=128):
    p = Patch()
    writer = _writer(p, out_wav, seconds)
    for key in range(voices):
        v = p.add("obj", f"voice {440 * 2 ** ((key - 69) / 12):.6f}")
        p.connect(v, 0, writer, 0)
    return p.text()


def gain_chain(out_wav, seconds, modules):
    p = Patch()
    writer = _writer(p, out_wav, seconds)
    previous = p.add("obj", "osc~ 440")
    for _ in range(modules):
        gain = p.add("obj", "*~ 1")
        p.connect(previous, 0, gain, 0)
        previous = gain
    p.connect(previous, 0, writer, 0)
    return p.text()


def drum_click(out_wav, seconds, onsets):
    """Pd vanilla reads no MIDI files: the pattern plays from its own score
    player, a [qlist] (delays in ms between lines) sending to a [vline~] that
    is 0.5 while a note is held."""
    p = Patch()
    writer = _writer(p, out_wav, seconds)
    load = p.add("obj", "loadbang")
    score = p.add("obj", "qlist")
    notes = p.add("obj", "r click")
    env = p.add("obj", "vline~")
    lines = []
    now = 0
    for frame in onsets:
        for at, level in ((frame, 0.5), (frame + 2400, 0)):
            lines.append(f"{(at - now) * 1000 / RATE:.9g} click {level}")
            now = at
    score_text = " \\, ".join(f"add {line}" for line in lines)
    fill = p.add("msg", f"clear \\, {score_text} \\, tempo 1 \\, bang")
    p.connect(load, 0, fill, 0)
    p.connect(fill, 0, score, 0)
    p.connect(notes, 0, env, 0)
    p.connect(env, 0, writer, 0)
    return p.text()
