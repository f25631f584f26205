// Every module family registers its engine classes here, explicitly: a
// static library drops object files nobody references, so self-registering
// statics would silently lose module types.
//
// To add a family: declare its function below and call it from
// RegisterModuleFamilies in shell/module_library.cpp.
#pragma once

namespace tl {

class ModuleRegistry;

// "Float Adder", "MIDI Adder2" / "MIDI Adder(obsolete)", "IO Mod".
void RegisterSpineModules(ModuleRegistry& registry);

// "Oscillator", "New Osc", "Phase Dist Osc" (dsp/oscillators/oscillator_modules.cpp).
void RegisterOscillatorModules(ModuleRegistry& registry);
// "SV Filter", "1 Pole LP", "1 Pole HP", "Moog Filter", "All Pass",
// "Parametric EQ" and the obsolete filter types (dsp/filters/filter_modules.cpp).
void RegisterFilterModules(ModuleRegistry& registry);
// "VCA", "Pan", "X-Mix", "Level Adj", "Ring Modulator", "Multiply", "Divide",
// "Subtract", "Ceil", "Floor" (dsp/mixing/mixing_modules.cpp).
void RegisterMixingModules(ModuleRegistry& registry);
// "ADSR", "8 Stage Env", "Multistage Env" (dsp/envelopes/envelope_modules.cpp).
void RegisterEnvelopeModules(ModuleRegistry& registry);
// "Delay", "Delay2" (dsp/delays/delay_modules.cpp).
void RegisterDelayModules(ModuleRegistry& registry);
// "WaveShaper", "WaveShaper2" (dsp/shaping/shaping_modules.cpp).
void RegisterShapingModules(ModuleRegistry& registry);
// "Midi to CV", "VoiceMonitor", "Voice Combiner" (engine/polyphony/polyphony_modules.cpp).
void RegisterPolyphonyModules(ModuleRegistry& registry);
// "Slider", "Patch Select", "Control Plugs", "List Entry", "Text Entry"
// (engine/controls/controls_modules.cpp).
void RegisterControlModules(ModuleRegistry& registry);

// The gates, counters, "Shift Register", "Comparator", "Monostable"
// (dsp/logic/logic_modules.cpp).
void RegisterLogicModules(ModuleRegistry& registry);
// "Sample and Hold", "Quantiser", "Clipper", "Rectifier", "Inverter", the
// switches, "Fixed Values", "Voltage To List", the denormal tools, "1 KHz
// Tone", the obsolete types and those that do nothing in the plug-in
// (dsp/utility/utility_modules.cpp).
void RegisterUtilityModules(ModuleRegistry& registry);
// "Scope", "Freq Analyser", "LED Indicator", "Peak Meter", "Volt Meter",
// "Monitor" (dsp/meters/meter_modules.cpp).
void RegisterMeterModules(ModuleRegistry& registry);
// "Drum Trigger", "Step Sequencer", "Drum Sequencer", "Trigger to MIDI"
// (dsp/sequencers/sequencer_modules.cpp).
void RegisterSequencerModules(ModuleRegistry& registry);
// "OS Command" (dsp/utility/system_command_modules.cpp).
void RegisterSystemCommandModules(ModuleRegistry& registry);
// "GenProg", "GenProg Trigger" (dsp/analysis/analysis_modules.cpp).
void RegisterAnalysisModules(ModuleRegistry& registry);
// "Soundfont Player", "Soundfont Oscillator", "Sample Player obsolete",
// "Audio In", "Audio Out" (dsp/samples/samples_modules.cpp).
void RegisterSampleModules(ModuleRegistry& registry);

// "MIDI Automator" and its output, "MIDI In", "MIDI Out", "MIDI Filter",
// "Controllers", "KeyBoard", "MIDI Monitor", "MIDI Player", "MIDI Recorder"
// and the inert "Notesource" (engine/midi/midi_modules.cpp).
void RegisterMidiModules(ModuleRegistry& registry);

// "Container" (engine/construction/construction_modules.cpp).
void RegisterConstructionModules(ModuleRegistry& registry);
// "VST Input", "VST Output" (engine/hostio/hostio_modules.cpp).
void RegisterHostIoModules(ModuleRegistry& registry);

// Document objects of every type (document/model/document_factories.cpp).
namespace doc { void RegisterDocumentFactories(ModuleRegistry& registry); }

}  // namespace tl
