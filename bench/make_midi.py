#!/usr/bin/env python3
"""Standard MIDI files for the comparison: a held 128-note chord, an
off-grid drum pattern and held notes for the SoundFont players.

Both use one tick per sample at 48 kHz (480 ticks a quarter at 10 ms a
quarter), so a note's tick is the frame it must sound at, in every reader.
"""
import struct
import sys

RATE = 48000
DIVISION = 480
TEMPO_US = DIVISION * 1_000_000 // RATE  # 10000 us a quarter: one tick a sample

# Every host or k-period block size the comparison renders with.
BLOCK_SIZES = (32, 64, 441, 512)


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_smf(path, events, end_frame):
    """events: (frame, status, data1, data2); one track, format 0."""
    track = _varlen(0) + b"\xff\x51\x03" + TEMPO_US.to_bytes(3, "big")
    now = 0
    for frame, status, d1, d2 in sorted(events, key=lambda e: e[0]):
        track += _varlen(frame - now) + bytes([status, d1, d2])
        now = frame
    track += _varlen(max(end_frame - now, 0)) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def chord_events():
    """All 128 keys struck at frame 0 and never released."""
    return [(0, 0x90, key, 100) for key in range(128)]


def drum_onsets(seconds):
    """Eighth notes at 130 BPM (11076.9 frames apart, so they drift across
    every block grid), nudged off any frame that a block size divides."""
    step = RATE * 60 / 130 / 2
    onsets = []
    k = 0
    while True:
        frame = round(1000 + k * step)
        while any(frame % b == 0 for b in BLOCK_SIZES):
            frame += 1
        if frame + 2400 >= seconds * RATE:
            return onsets
        onsets.append(frame)
        k += 1


def drum_events(onsets):
    keys = (36, 42, 38, 42)  # kick, hat, snare, hat
    events = []
    for i, frame in enumerate(onsets):
        key = keys[i % len(keys)]
        events.append((frame, 0x90, key, 110))
        events.append((frame + 2400, 0x80, key, 0))  # 50 ms hits
    return events


def drum_seconds(seconds):
    """The pattern's length: 4 s, or less for a shorter run."""
    return min(seconds, 4.0)


def write_held_notes(path, seconds, notes, program):
    """A program change on channel 1, then `notes` keys from C3 up struck at
    frame 0 and released at the end (none: the same file without notes);
    players that render until every voice is silent stop soon after."""
    track = _varlen(0) + b"\xff\x51\x03" + TEMPO_US.to_bytes(3, "big") + _varlen(0) + bytes([0xC0, program])
    for key in range(48, 48 + notes):
        track += _varlen(0) + bytes([0x90, key, 100])
    end = round(seconds * RATE)
    for i, key in enumerate(range(48, 48 + notes)):
        track += _varlen(end if i == 0 else 0) + bytes([0x80, key, 0])
    track += _varlen(0 if notes else end) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def write_files(seconds, chord_path, drum_path):
    """Writes both files; returns the drum pattern's onset frames."""
    write_smf(chord_path, chord_events(), round(seconds * RATE))
    length = drum_seconds(seconds)
    onsets = drum_onsets(length)
    write_smf(drum_path, drum_events(onsets), round(length * RATE))
    return onsets


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make_midi.py SECONDS CHORD.mid DRUMS.mid  (prints the drum onsets)")
    print(" ".join(str(f) for f in write_files(float(sys.argv[1]), sys.argv[2], sys.argv[3])))
