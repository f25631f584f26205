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

// "Oscillator", "New Osc" (dsp/oscillators/oscillator_modules.cpp).
void RegisterOscillatorModules(ModuleRegistry& registry);
// "SV Filter", "1 Pole LP", "1 Pole HP", "Moog Filter", "All Pass",
// "Parametric EQ" and the obsolete filter types (dsp/filters/filter_modules.cpp).
void RegisterFilterModules(ModuleRegistry& registry);
// "VCA", "Pan", "X-Mix", "Level Adj", "Ring Modulator", "Multiply", "Divide",
// "Subtract", "Ceil", "Floor" (dsp/mixing/mixing_modules.cpp).
void RegisterMixingModules(ModuleRegistry& registry);
// "ADSR", "8 Stage Env", "Multistage Env" (dsp/envelopes/envelope_modules.cpp).
void RegisterEnvelopeModules(ModuleRegistry& registry);
// "Midi to CV", "VoiceMonitor", "Voice Combiner" (engine/polyphony/polyphony_modules.cpp).
void RegisterPolyphonyModules(ModuleRegistry& registry);
// "Slider", "Patch Select", "Control Plugs" (engine/controls/controls_modules.cpp).
void RegisterControlModules(ModuleRegistry& registry);

// "MIDI Automator" (engine/midi/midi_modules.cpp).
void RegisterMidiModules(ModuleRegistry& registry);

// "Container" (engine/construction/construction_modules.cpp).
void RegisterConstructionModules(ModuleRegistry& registry);
// "VST Input", "VST Output" (engine/hostio/hostio_modules.cpp).
void RegisterHostIoModules(ModuleRegistry& registry);

// Document objects of every type (document/model/document_factories.cpp).
namespace doc { void RegisterDocumentFactories(ModuleRegistry& registry); }

}  // namespace tl
