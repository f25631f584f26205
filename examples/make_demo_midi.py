#!/usr/bin/python3
"""Writes examples/demo.mid, the song the demo patch (examples/demo.tlpatch)
plays: ten bars at 120 beats per minute in A minor, the tempo of the patch's
own drum and bass sequencers.

  channel 1  the pad: held four-note chords, one a bar
  channel 2  the SoundFont vibraphone: a 3-3-2 arpeggio from bar 2, a last
             chord in bar 10

Bar 1 is the pad alone (the sequencers play off-beat hats there); drums and
bass enter in bar 2 and stop after the downbeat of bar 10. Needs python3-mido:

    /usr/bin/python3 examples/make_demo_midi.py [OUT.mid]
"""

import os
import sys

import mido

TICKS = 480          # per quarter note
BAR = 4 * TICKS
SIXTEENTH = TICKS // 4
TEMPO = mido.bpm2tempo(120)

PAD, KEYS = 0, 1     # MIDI channels 1 and 2

# One chord a bar (bars 1 to 10), as the pad voices it: smooth voice leading
# around middle C.
CHORDS = {
    "Am": (57, 60, 64, 69),
    "F": (57, 60, 65, 69),
    "C": (55, 60, 64, 67),
    "G": (55, 59, 62, 67),
}
PROGRESSION = ["Am", "Am", "F", "C", "G", "Am", "F", "C", "G", "Am"]

# The vibraphone's chord tones, lowest first, in the octave above the pad.
ARPEGGIO_TONES = {
    "Am": (69, 72, 76),
    "F": (65, 69, 72),
    "C": (64, 67, 72),
    "G": (67, 71, 74),
}
# 3-3-2 sixteenths, twice a bar: root, third, fifth, octave, fifth, third.
ARPEGGIO_STEPS = (0, 3, 6, 8, 11, 14)
ARPEGGIO_SHAPE = (0, 1, 2, 3, 2, 1)


def arpeggio_note(chord, index):
    tones = ARPEGGIO_TONES[chord]
    degree = ARPEGGIO_SHAPE[index]
    return tones[0] + 12 if degree == 3 else tones[degree]


def events():
    """(tick, order, message) for the whole song; note-offs sort first."""
    out = []

    def note(channel, key, start, length, velocity):
        out.append((start, 1, mido.Message("note_on", channel=channel, note=key, velocity=velocity)))
        out.append((start + length, 0, mido.Message("note_off", channel=channel, note=key, velocity=0)))

    # The pad: one chord a bar, the first held over the two opening bars.
    bar = 0
    while bar < len(PROGRESSION):
        chord = PROGRESSION[bar]
        bars = 2 if bar == 0 else 1
        for key in CHORDS[chord]:
            note(PAD, key, bar * BAR, bars * BAR, 80)
        bar += bars

    # The vibraphone from bar 2 to bar 9.
    for bar in range(1, 9):
        chord = PROGRESSION[bar]
        for i, step in enumerate(ARPEGGIO_STEPS):
            start = bar * BAR + step * SIXTEENTH
            end = bar * BAR + (ARPEGGIO_STEPS[i + 1] if i + 1 < len(ARPEGGIO_STEPS) else 16) * SIXTEENTH
            note(KEYS, arpeggio_note(chord, i), start, end - start, 100 if step == 0 else 84)

    # Bar 10: a rolled A minor chord.
    for i, key in enumerate((57, 64, 69, 72, 76)):
        note(KEYS, key, 9 * BAR + i * 24, 3 * TICKS, 92)
    return sorted(out, key=lambda e: (e[0], e[1]))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "demo.mid")
    song = mido.MidiFile(type=0, ticks_per_beat=TICKS)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.MetaMessage("track_name", name="Tonelathe demo", time=0))
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    track.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    now = 0
    for tick, _, message in events():
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=0))
    song.save(path)
    print(f"wrote {path}: {song.length:.2f} s")


if __name__ == "__main__":
    main()
