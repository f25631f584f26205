"""The engine-overhead workload in the patch text form: a sine oscillator
through MODULES chained "Level Adj" modules (input 2 at 10 V, a gain of
exactly 1) to the output. A running oscillator keeps every module on its
streaming routine; 0 modules gives the run that is subtracted."""
import sys

HEAD = """version 94720
header
  unique-id "TlBg"
  plugin-flags 1
  vendor "Tonelathe"
  product "Gain Chain"
end
top CContainer "Container"
  type "BI3"
  plug io 0 name "Spare" value "0" word 2
  CContainer "Gain Chain"
    type "BI3"
    plug io 0 name "Output" value "0" word 1 link inside "IO Mod"."Output"
    plug io 0 name "Spare" value "0" word 2
    CUG "Oscillator"
      type "BI0"
      plug plain 0 value "5"  # Pitch: 440 Hz
      plug plain 1 value "5"  # Pulse Width
      plug plain 2 value "0"  # Waveform: Sine
      plug plain 3 value "0"  # Audio Out
      plug plain 4 value "0"  # Sync
      plug plain 5 value "0"  # Phase Mod
      plug plain 6 value "0"  # Freq Scale
      plug plain 7 value "5"  # PM Depth
      plug plain 8 value "1"  # Smooth Peaks (Gibbs Effect)
    end
"""

GAIN = """    CUG "Gain {n}"
      type "BI11"
      plug plain 0 value "8"  # Input 1
      plug plain 1 value "10"  # Input 2: unity gain
      plug plain 2 value "0"  # Output
    end
"""

TAIL = """    CUG "IO Mod"
      type "BI4"
      plug io 0 name "Output" value "0" word 0 link outside."Output"
      plug io 0 name "Spare" value "0" word 2
    end
{connections}  end
end
"""


def gain_chain(modules):
    chain = ['"Oscillator"."Audio Out"'] + [f'"Gain {n}"."Input 1"' for n in range(1, modules + 1)]
    outputs = ['"Oscillator"."Audio Out"'] + [f'"Gain {n}"."Output"' for n in range(1, modules + 1)]
    connections = "".join(f"    connect {outputs[n]} -> {chain[n + 1]}\n" for n in range(modules))
    connections += f'    connect {outputs[modules]} -> "IO Mod"."Output"\n'
    return HEAD + "".join(GAIN.format(n=n) for n in range(1, modules + 1)) + TAIL.format(connections=connections)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_gain_chain.py MODULES > chain.tlpatch")
    sys.stdout.write(gain_chain(int(sys.argv[1])))
