/*
 * Holds the table of built-in module types and hands it out as a span that stops before the end
 * marker. A row is plain constant data: a name, type flags, the engine class to create and two
 * string resource numbers. ModuleRegistry's constructor walks the span in order and makes one
 * Module_Info per row, taking the row's position as its id. Factories come later and are matched
 * by the engine class text, so a class name here has to agree letter for letter with the one
 * passed to RegisterEngineClass.
 */
#include "registry/builtin_modules.h"

#include <cstring>

#include "registry/module_info.h"

namespace tl {

namespace {

// Group resource, which StringResource turns into "Waveform". In this table it goes with each row
// that has a name resource, such as "ADSR" with 0x8035. The other rows have 0 in both columns, so
// GetName falls back to the row's name and GetGroup to group_text, which the registry's
// constructor leaves empty.
constexpr int32_t kWaveform = 0x8034;

// Type flags, short for the table's sake.
constexpr int32_t kContainer = MI_CONTAINER;
// Shared by "Container" and "IO Mod", so one bit test finds both: their flags come to 0x103 and
// 0x106, and each has 0x2 set.
constexpr int32_t kContainerOrIo = MI_CONTAINER_OR_IO;
constexpr int32_t kIo = MI_IO_MODULE;
// Hidden rows still take an index. Dropping "SAMPLE Adder" at 10 would turn "Level Adj" from BI11
// into BI10, and a stored BI11 would then mean "SV Filter".
constexpr int32_t kHidden = MI_NOT_INSERTABLE;
constexpr int32_t kNoteSource = MI_NOTE_SOURCE;
// Says nothing about an engine side by itself. "Slider" has this bit and an engine class, while
// "Tabbed Box" has the bit and an empty class, which makes IsPanelOnly true.
constexpr int32_t kPanel = MI_PANEL_ELEMENT;
// This bit and the engine class column are set separately. "Line" has the bit with an empty class,
// and "Float Adder" has a class without the bit. IsPanelOnly looks at the class text, not at this
// flag.
constexpr int32_t kEngine = MI_HAS_ENGINE_MODULE;
constexpr int32_t kAutomator = MI_MIDI_AUTOMATOR;

// Row index = type index ("BI<index>"). The order is part of the document
// format: never reorder, insert or remove rows.
constexpr BuiltInModuleRow kRows[] = {
    {"Oscillator", kEngine, "ug_oscillator2", 0x8033, kWaveform},
    {"Audio Out", kEngine, "ug_wave_out", 0, 0},
    {"ADSR", kEngine, "ug_adsr", 0x8035, kWaveform},
    {"Container", kEngine | kContainerOrIo | kContainer, "ug_container", 0, 0},
    {"IO Mod", kEngine | kIo | kContainerOrIo, "ug_io_mod", 0, 0},
    {"Slider", kEngine | kPanel, "ug_slider", 0, 0},
    {"Text Entry", kEngine | kPanel, "ug_text_entry", 0, 0},
    {"List Entry", kEngine | kPanel, "ug_combobox", 0, 0},
    {"MIDI Player", kEngine, "ug_midi_player", 0, 0},
    {"Midi to CV", kEngine | kNoteSource, "ug_midi_to_cv", 0, 0},
    {"SAMPLE Adder", kHidden, "ug_oscillator2", 0, 0},
    {"Level Adj", kEngine, "ug_multiplier", 0, 0},
    {"SV Filter", kEngine, "ug_filter_sv", 0, 0},
    {"VCA", kEngine, "ug_vca", 0, 0},
    {"Drum Trigger", kEngine | kNoteSource, "ug_drum_trigger", 0, 0},
    {"Patch Select", kEngine, "ug_patch_sel", 0, 0},
    {"MIDI In", kEngine, "ug_midi_in", 0, 0},
    {"Delay", kEngine, "ug_delay", 0, 0},
    {"MIDI Adder(obsolete)", kHidden, "ug_adder_midi", 0, 0},
    {"Clipper", kEngine, "ug_clipper", 0, 0},
    {"Monitor", kEngine | kPanel, "ug_monitor", 0, 0},
    {"Filter2 obsolete", kEngine, "ug_filter_biquad", 0, 0},
    {"Thrasher", kEngine, "UThrasher", 0, 0},
    {"Switch", kEngine | kHidden, "ug_obs_USwitch_v1", 0, 0},
    {"Switch2", kEngine | kHidden, "ug_obs_USwitch2_v1", 0, 0},
    {"Filter obs", kEngine | kHidden, "ug_filter_biquad", 0, 0},
    {"Inverter", kEngine, "ug_inverter", 0, 0},
    {"Sample Player obsolete", kEngine | kNoteSource | kHidden, "ug_sample_player", 0, 0},
    {"Notesource", kHidden, "ug_notesource", 0, 0},
    {"Audio In", kEngine, "ug_wave_in", 0, 0},
    {"MIDI Out", kEngine, "ug_midi_out", 0, 0},
    {"Controllers", kEngine, "ug_midi_controllers", 0, 0},
    {"VoiceMonitor", kEngine | kHidden, "ug_voice_monitor", 0, 0},
    {"Button", kEngine | kPanel | kHidden, "ug_obs_UPushButton", 0, 0},
    {"Z-Filter obsolete", kEngine, "ug_switch", 0, 0},
    {"Panel Group", kPanel, "", 0, 0},
    {"X-Mix", kEngine, "ug_cross_fade", 0, 0},
    {"Pan", kEngine, "ug_pan", 0, 0},
    {"Switch (1->Many)", kEngine, "ug_switch", 0, 0},
    {"Switch (Many->1)", kEngine, "ug_switch2", 0, 0},
    {"VST Plugin", kEngine | kHidden | kPanel, "ug_vst_plugin", 0, 0},
    {"Peak Follower", kEngine, "ug_peak_det", 0, 0},
    {"Line", kEngine | kHidden, "", 0, 0},
    {"Group", kPanel | kHidden, "", 0, 0},
    {"Step Sequencer", kEngine | kPanel, "ug_step_sequencer", 0, 0},
    {"LED Indicator", kHidden, "ug_led", 0, 0},
    {"Drum Sequencer", kEngine | kPanel, "ug_step_sequencer", 0, 0},
    {"WaveShaper", kEngine | kPanel, "ug_wave_shaper", 0, 0},
    {"Moog Filter", kEngine, "ug_filter_biquad", 0, 0},
    {"LED Indicator", kEngine | kPanel, "ug_led", 0, 0},
    {"8 Stage Env", kEngine, "ug_8_stage", 0x8037, kWaveform},
    {"Rectifier", kEngine, "ug_rectifier", 0, 0},
    {"AND Gate", kEngine, "ug_logic_AND", 0, 0},
    {"OR Gate", kEngine, "ug_logic_OR", 0, 0},
    {"XOR Gate", kEngine, "ug_logic_XOR", 0, 0},
    {"NAND Gate", kEngine, "ug_logic_NAND", 0, 0},
    {"NOT Gate", kEngine, "ug_logic_not", 0, 0},
    {"NOR Gate", kEngine, "ug_logic_NOR", 0, 0},
    {"1 Pole LP", kEngine, "ug_filter_1pole", 0, 0},
    {"Freq Response Test", kEngine, "UFreqResp", 0, 0},
    {"Peak Meter", kEngine | kPanel, "ug_peak_meter", 0, 0},
    {"Ring Modulator", kEngine, "ug_multiplier", 0, 0},
    {"Fixed Values", kEngine, "ug_fixed_values", 0, 0},
    {"Scope", kEngine | kPanel, "ug_scope", 0, 0},
    {"KeyBoard", kEngine | kPanel, "ug_midi_keyboard", 0, 0},
    {"Sample and Hold", kEngine, "ug_sample_hold", 0, 0},
    {"Phaser", kEngine, "ug_inverter", 0, 0},
    {"All Pass", kEngine, "ug_filter_allpass", 0, 0},
    {"Freq Analyser", kEngine | kPanel, "ug_freq_anal", 0, 0},
    {"UConverter_SB", kHidden, "ug_inverter", 0, 0},
    {"UConverter_BS", kHidden, "ug_inverter", 0, 0},
    {"Float Adder", kHidden, "ug_adder", 0, 0},
    {"UConverter_SB_Midi", kHidden, "ug_inverter", 0, 0},
    {"UConverter_BS_Midi", kHidden, "ug_inverter", 0, 0},
    {"MIDI Adder2", kHidden, "ug_adder_midi", 0, 0},
    {"Tester", kEngine, "ug_inverter", 0, 0},
    {"WaveShaper2", kEngine | kPanel, "ug_wave_shaper", 0, 0},
    {"MIDI Monitor", kEngine | kPanel, "ug_midi_monitor", 0, 0},
    {"GenProg", kEngine, "ug_genprog", 0, 0},
    {"GenProg Trigger", kEngine, "ug_genprog_trigger", 0, 0},
    {"1 KHz Tone", kEngine, "ug_test_tone", 0, 0},
    {"MIDI Recorder", kEngine, "ug_midi_recorder", 0, 0},
    {"Binary Counter", kEngine, "ug_logic_Bin_Count", 0, 0},
    {"Decade Counter", kEngine, "ug_logic_decade", 0, 0},
    {"Trigger to MIDI", kEngine, "ug_cv_midi", 0, 0},
    {"Shift Register", kEngine, "ug_logic_shift", 0, 0},
    {"Soundfont Player", kEngine | kPanel | kNoteSource, "ug_sample_player2", 0, 0},
    {"Phase Dist Osc", kEngine, "ug_oscillator_pd", 0x8036, kWaveform},
    {"New Osc", kEngine, "ug_oscillator2", 0, 0},
    {"Monostable", kEngine, "ug_monostable", 0, 0},
    {"MIDI Automator", kAutomator | kEngine, "ug_midi_automator", 0, 0},
    {"MIDI Automator Output", kHidden, "ug_midi_automator_out", 0, 0},
    {"MIDI Filter", kEngine, "ug_midi_filter", 0, 0},
    {"Step Counter", kEngine, "ug_logic_counter", 0, 0},
    {"VST Input", kHidden, "ug_vst_in", 0, 0},
    {"VST Output", kHidden, "ug_vst_out", 0, 0},
    {"Multistage Env", kEngine | kPanel, "ug_envelope_ms", 0, 0},
    {"Tabbed Box", kPanel, "", 0, 0},
    {"Comparator", kEngine, "ug_comparator", 0, 0},
    {"Voltage To List", kEngine, "ug_voltage_to_enum", 0, 0},
    {"Volt Meter", kEngine | kPanel, "ug_volt_meter", 0, 0},
    {"1 Pole HP", kEngine, "ug_filter_1pole_hp", 0, 0},
    {"Sub Panel", kPanel, "", 0, 0},
    {"Quantiser", kEngine, "ug_quantiser", 0, 0},
    {"Denormal Cleaner", kEngine, "ug_denormal_stop", 0, 0},
    {"Denormal Detector", kEngine, "ug_denormal_detect", 0, 0},
    {"Multiply", kEngine, "ug_math_mult", 0, 0},
    {"Divide", kEngine, "ug_math_div", 0, 0},
    {"Subtract", kEngine, "ug_math_sub", 0, 0},
    {"Parametric EQ", kEngine, "ug_filter_eq_parametric", 0, 0},
    {"OS Command", kEngine, "ug_system_command", 0, 0},
    {"Floor", kEngine, "ug_math_floor", 0, 0},
    {"Ceil", kEngine, "ug_math_ceil", 0, 0},
    {"Plugin", kEngine, "ug_plugin", 0, 0},
    {"Soundfont Oscillator", kEngine | kPanel, "ug_osc_sf", 0x8039, kWaveform},
    {"Sound Out", kEngine, "ug_soundcard_out", 0, 0},
    {"Sound In", kEngine, "ug_soundcard_in", 0, 0},
    {"Delay2", kEngine, "ug_delay2", 0, 0},
    {"Voice Combiner", kEngine, "ug_voice_combiner", 0, 0},
    {"Free Control", kPanel, "", 0, 0},
    {"Control Group", kPanel | kHidden, "", 0, 0},
    {"Control Plugs", kEngine, "ug_control_plugs", 0, 0},
    {"***", 0, "", 0, 0},
};

}  // namespace

// The span points straight into the static table, so it and the strings in it stay valid for the
// whole run and nobody frees them. The length is counted afresh on each call.
std::span<const BuiltInModuleRow> BuiltInModuleRows() {
    // The marker is the loop's only stop, so it must remain the last row and no module type may be
    // called "***". A row added just before the marker would keep the other built-in ids as they
    // are, but would move the ids that Append gives to library types, which start at the number of
    // built-in rows.
    size_t n = 0;
    while (std::strcmp(kRows[n].name, "***") != 0) ++n;
    // n is the marker's index and so also the number of rows before it: with the marker at index 3
    // the span would cover rows 0 to 2.
    return {kRows, n};
}

}  // namespace tl
