"""Csound versions of the comparison's workloads, as .csd texts.

The subtractive voice uses the figures of subtractive128.tlpatch: a
band-limited saw (vco2), a resonant 2-pole low-pass (lowpass2, 1760 Hz,
Q 0.71), a linear a-rate ADSR and the product of the two.
"""

HEADER = """<CsoundSynthesizer>
<CsOptions>
-d -m0 -f -o {out}
</CsOptions>
<CsInstruments>
sr = 48000
ksmps = {ksmps}
nchnls = 1
0dbfs = 1
"""

FOOTER = """</CsScore>
</CsoundSynthesizer>
"""


def subtractive(out, seconds, voices=128, ksmps=64):
    orc = HEADER.format(out=out, ksmps=ksmps) + """
instr 1
  aenv adsr 0.0197, 0.063, 0.6, 0.079
  asaw vco2 0.5, p4
  alow lowpass2 asaw, 1760, 0.71
  out alow * aenv
endin
</CsInstruments>
<CsScore>
"""
    notes = "".join(f"i1 0 {seconds} {440 * 2 ** ((key - 69) / 12):.6f}\n" for key in range(voices))
    return orc + notes + FOOTER


def gain_chain(out, seconds, modules, ksmps=64):
    chain = "  kgain init 1\n" + "  a1 = a1 * kgain\n" * modules
    return HEADER.format(out=out, ksmps=ksmps) + f"""
instr 1
  a1 poscil 0.5, 440
{chain}  out a1
endin
</CsInstruments>
<CsScore>
i1 0 {seconds}
""" + FOOTER


def drum_click(out, seconds, ksmps, score_onsets=None):
    """A click that is 0.5 while its note is held. With score_onsets (frames)
    the notes come from the score; without, from the MIDI file given to
    csound with -F."""
    orc = HEADER.format(out=out, ksmps=ksmps) + """
instr 1
  aclick = 0.5
  out aclick
endin
</CsInstruments>
<CsScore>
"""
    if score_onsets is None:
        return orc + f"f0 {seconds}\n" + FOOTER
    notes = "".join(f"i1 {frame / 48000!r} {2400 / 48000!r}\n" for frame in score_onsets)
    return orc + notes + f"f0 {seconds}\n" + FOOTER
