/*
 * Turns MIDI notes into interpolated SoundFont playback, one module per voice. The prototype loads
 * the files in Open and applies program, bank and preset choices; the voices copy its shared bank
 * pointer there, so it must open before them. A note start finds a zone, converts its envelope
 * times and picks the routine that runs Play, which cuts each span at envelope boundaries and
 * calls SegmentStep there. VoiceEnds, reached from the envelope or the sample's end, leads through
 * EndingRoutine to idle.
 */
#include "dsp/samples/ug_sample_player2.h"

#include <algorithm>
#include <cmath>

#include "dsp/samples/sample_files.h"
#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

namespace {

constexpr float kTimecentVolts = 10.0f * 8.333333e-5f;  // timecents to volts: 1 V per octave of time

// The path of a stored selection text: everything before the first comma.
std::string_view PathOf(std::string_view text) { return text.substr(0, text.find(',')); }

// A number written "%3d" (blanks, digits, perhaps a sign); -1 when none.
int32_t ParseField(std::string_view field) {
    int32_t value = 0;
    bool digits = false, negative = false;
    for (char c : field) {
        if (c == '-') negative = true;
        if (c < '0' || c > '9') continue;
        value = value * 10 + (c - '0');
        digits = true;
    }
    // "128" gives 128 and "  5" gives 5; three blanks give -1, the same as " -1".
    return digits ? (negative ? -value : value) : -1;
}

}  // namespace

ug_sample_player2::ug_sample_player2() { channel = -1; }

void ug_sample_player2::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", "0", "", 0));
    list.Add(kLeftOut, AudioPlug(&left_, DR_OUT, "Left Out", ""));
    list.Add(kRightOut, AudioPlug(&right_, DR_OUT, "Right Out", ""));
    list.Add(kBank, ValuePlug(&bank_plug_, DR_IN, DT_ENUM, "Bank", "0", "1,2,3", 0,
                             "Provides external choice of bank. NOTE: Changing bank via external control only works "
                             "while audio engine is running"));
    list.Add(kPatch, ValuePlug(&patch_plug_, DR_IN, DT_ENUM, "Patch", "0", "1,2,3", 0,
                              "Provides external choice of patch. NOTE: Changing patch via external control only works "
                              "while audio engine is running"));
}

void ug_sample_player2::TakeStoredValues(const StoredValues& values) {
    program_texts_ = values.texts;
    program_ = std::clamp<int32_t>(values.current_program, 0, std::max<int32_t>(0, int32_t(program_texts_.size()) - 1));
}

// Reached through the note source of the container's first voice. Without a container, voices or a
// matching type the module stands in for itself, so callers need no null check.
ug_sample_player2& ug_sample_player2::PrototypeModule() {
    if (IsPrototype() || !container || container->voices.empty()) return *this;
    auto* first = dynamic_cast<ug_sample_player2*>(container->voices.front()->note_source);
    return first ? *first : *this;
}

// Fills program_files_ with one entry per text, null where the path is empty or the load failed,
// and collects the distinct files. Texts naming A, B, A give files A, B; with program_ at 1 the
// swap makes that B, A. If the current program has no file, no bank is built.
void ug_sample_player2::LoadBanks() {
    program_files_.assign(program_texts_.size(), nullptr);
    std::vector<std::shared_ptr<const dsp::SoundFontFile>> files;
    for (size_t p = 0; p < program_texts_.size(); ++p) {
        const std::string_view path = PathOf(program_texts_[p]);
        if (path.empty()) continue;
        for (size_t q = 0; q < p && !program_files_[p]; ++q)
            if (PathOf(program_texts_[q]) == path) program_files_[p] = program_files_[q];
        if (!program_files_[p]) program_files_[p] = dsp::LoadSoundFont(master->registry(), path).file;
        if (program_files_[p] && std::find(files.begin(), files.end(), program_files_[p]) == files.end())
            files.push_back(program_files_[p]);
    }
    if (program_files_.empty() || !program_files_[size_t(program_)]) return;
    // The current program's file first: the bank plays it.
    std::iter_swap(files.begin(), std::find(files.begin(), files.end(), program_files_[size_t(program_)]));
    bank_ = std::make_shared<dsp::SoundFontBank>(std::move(files));
    ApplySelections(program_texts_[size_t(program_)]);
    // Set after the stored table, so at load the drum slot gets the drum bank whatever its entry
    // says.
    bank_->SelectBank(dsp::SoundFontBank::kDrumSlot, dsp::SoundFontBank::kDrumBank);
}

void ug_sample_player2::Open() {
    ug_notesource::Open();
    kernel_ = dsp::SincInterpolationKernel().data.data();
    if (IsPrototype())
        LoadBanks();
    else
        bank_ = PrototypeModule().bank_;
    applied_bank_plug_ = bank_plug_;
    applied_patch_plug_ = patch_plug_;
    bend_ = PrototypeModule().bend_;
    state_ = kIdle;
    level_ = level_step_ = 0.0f;
    reader_.Stop();
    static_countdown = BlockSize();
    SetRoutine(&ug_sample_player2::SilentRoutine);
}

// --- Selections ----------------------------------------------------------------

void ug_sample_player2::ApplySelections(std::string_view text) {
    // The table starts at the comma itself, so an entry is eight characters: comma, three for the
    // bank, a separator, three for the preset. ",  0  12" gives bank 0, preset 12. A missing or
    // too short table puts the slots on bank 0, preset 0, except the drum slot's bank.
    const size_t comma = text.find(',');
    const std::string_view table = comma == std::string_view::npos ? std::string_view{} : text.substr(comma);
    if (table.size() >= 8 * dsp::SoundFontBank::kSlots) {
        // ",BBB PPP" per channel.
        for (int32_t c = 0; c < dsp::SoundFontBank::kSlots; ++c) {
            const std::string_view entry = table.substr(size_t(8 * c), 8);
            bank_->SelectBank(c, ParseField(entry.substr(1, 3)));
            bank_->SelectPreset(c, ParseField(entry.substr(5, 3)));
        }
    } else {
        for (int32_t c = 0; c < dsp::SoundFontBank::kSlots; ++c) {
            bank_->SelectBank(c, 0);
            bank_->SelectPreset(c, 0);
        }
        bank_->SelectBank(dsp::SoundFontBank::kDrumSlot, dsp::SoundFontBank::kDrumBank);
    }
}

// The ROM sample mark belongs to the previous choice, so it is cleared before the panel is asked
// to refresh.
void ug_sample_player2::SelectionChanged() {
    rom_sample_.store(false, std::memory_order_relaxed);
    master->QueueDocumentRefresh(this);
}

void ug_sample_player2::ProgramChange(int32_t ch, int32_t program) {
    if (!IsPrototype() || !bank_) return;
    bank_->SelectPreset(ch, program);
    SelectionChanged();
}

void ug_sample_player2::OnBankSelect(int32_t ch, int32_t value) {
    if (!bank_) return;
    bank_->SelectBank(ch, value);
    SelectionChanged();
}

void ug_sample_player2::HandleEvent(ug_event* e) {
    if (e->kind != UET_PROG_CHANGE) return ug_notesource::HandleEvent(e);
    // The patch's program: its file and channel selections.
    const int32_t p = e->param1;
    if (!IsPrototype() || !bank_ || p < 0 || p >= int32_t(program_texts_.size())) return;
    program_ = p;
    if (program_files_[size_t(p)]) bank_->UseFile(program_files_[size_t(p)]);
    ApplySelections(program_texts_[size_t(p)]);
    SelectionChanged();
}

void ug_sample_player2::OnUiNotify(int32_t code, int32_t value) {
    ug_notesource::OnUiNotify(code, value);
    if (code == kReapplySelections && IsPrototype() && bank_) {
        ApplySelections(program_texts_[size_t(program_)]);
        SelectionChanged();
    }
}

void ug_sample_player2::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    ug_notesource::OnPlugStateChange(time, link, status);
    if (!IsPrototype() || !bank_) return;
    // Only a new value counts: the first status a plug reports only says
    // what it holds, which the stored selections already chose.
    if (link->destination == GetPlug(kBank) && bank_plug_ != applied_bank_plug_) {
        applied_bank_plug_ = bank_plug_;
        bank_->SelectBank(panel_channel_, bank_plug_);
        SelectionChanged();
    } else if (link->destination == GetPlug(kPatch) && patch_plug_ != applied_patch_plug_) {
        applied_patch_plug_ = patch_plug_;
        bank_->SelectPreset(panel_channel_, patch_plug_);
        SelectionChanged();
    }
}

// Drops messages for disabled slots before the note source can give them a voice. The low byte is
// the MIDI status: 0x92 is a note-on for slot 2, while 0xF0 to 0xFF name no channel and pass.
void ug_sample_player2::OnMidi(SampleTime time, uint32_t data) {
    const bool system = (data & 0xF0) == 0xF0;
    if (!system && bank_ && !bank_->enabled(int32_t(data & 0x0F))) return;
    ug_notesource::OnMidi(time, data);
}

// --- Notes ---------------------------------------------------------------------

void ug_sample_player2::OnNoteOn(int32_t ch, int32_t note, int32_t velocity) {
    voice_channel = int16_t(ch);
    voice_note = int16_t(note);
    ug_sample_player2& prototype = PrototypeModule();
    bend_ = ChannelBend(ch);
    // Read before Start, which may change it. After a failed start a sounding voice must go
    // through VoiceEnds so that its outputs report a stop; a silent one only writes zeros.
    const bool was_sounding = reader_.playing();
    const auto started = bank_ ? reader_.Start(*bank_, ch, note, velocity) : dsp::SampleReader::StartResult::kNoZone;
    if (started != dsp::SampleReader::StartResult::kStarted) {
        if (started == dsp::SampleReader::StartResult::kRomSample) {
            prototype.rom_sample_.store(true, std::memory_order_relaxed);
            master->QueueDocumentRefresh(&prototype);
        }
        if (was_sounding) {
            VoiceEnds();
        } else {
            state_ = kIdle;
            static_countdown = BlockSize();
            SetRoutine(&ug_sample_player2::SilentRoutine);
        }
        return;
    }
    if (prototype.rom_sample_.exchange(false, std::memory_order_relaxed)) master->QueueDocumentRefresh(&prototype);
    const auto& g = reader_.zone().gen;
    // The offset of 8000 is taken away again in StartSegment: 0 timecents is 6.667 V, which lasts
    // 1 s, and -12000 is -3.333 V, about 1 ms.
    attack_ = float(g[dsp::kGenAttackVolEnv] + 8000) * kTimecentVolts;
    decay_ = float(g[dsp::kGenDecayVolEnv] + 8000) * kTimecentVolts;
    // Sustain is an attenuation, 0.01 V per unit below 10 V: 200 gives 8 V, a level of 0.8, and
    // 1000 or more gives silence.
    sustain_ = 10.0f - float(g[dsp::kGenSustainVolEnv]) * 0.01f;
    release_ = float(g[dsp::kGenReleaseVolEnv] + 8000) * kTimecentVolts;
    SendStatus(GetPlug(kLeftOut), clock, ST_RUN);
    SendStatus(GetPlug(kRightOut), clock, ST_RUN);
    UpdateIncrement();
    state_ = kIdle;
    SegmentStep();
    if (reader_.playing()) {
        if (reader_.stereo())
            SetRoutine(&ug_sample_player2::StereoRoutine);
        else
            SetRoutine(&ug_sample_player2::MonoRoutine);
    }
}

void ug_sample_player2::OnNoteOff(int32_t, int32_t, int32_t) {
    // A voice already releasing or idle ignores the note-off. Otherwise, stepping on from kSustain
    // starts the release at the present level: a key let go in the attack at 0.4 falls from 0.4 to
    // 0.
    if (state_ >= kRelease) return;
    state_ = kSustain;
    SegmentStep();
}

void ug_sample_player2::OnNoteStolen(int32_t ch, int32_t note, int32_t velocity) {
    ug_notesource::OnNoteStolen(ch, note, velocity);
    if (state_ >= kIdle) return;
    // StartSegment uses release_ at once, so it can be swapped for the short time and put back. A
    // voice already in its release is shortened too.
    const float release = release_;
    release_ = kStolenRelease;
    state_ = kSustain;
    SegmentStep();
    release_ = release;
}

void ug_sample_player2::OnPitchBend(float value) {
    bend_ = value;
    if (reader_.playing()) UpdateIncrement();
}

void ug_sample_player2::UpdateIncrement() {
    // Note 72 on root key 60, with no bend or tuning, is 12 semitones, a ratio of 2; a 22050 Hz
    // sample at 44100 Hz output then advances one frame per output sample.
    const double semitones = double(bend_) * double(ChannelBendRange(voice_channel)) + double(voice_note) -
                             double(reader_.root_key()) + reader_.tuning();
    const double ratio = std::exp2(semitones / 12.0) * reader_.sample_rate() / double(master->sample_rate());
    reader_.SetIncrement(dsp::SampleReader::IncrementFor(ratio));
}

// --- Envelope ------------------------------------------------------------------

void ug_sample_player2::StartSegment(float target, float parameter) {
    // The time parameter is in volts, one per octave of time: 0 V is 2^(-8000/1200) s.
    double samples = std::exp2((double(parameter) * 1200.0 - 8000.0) * 0.0008333333333333334) * master->sample_rate();
    // At least one sample keeps the step finite; the upper bound, 2^30, fits the signed 32-bit
    // difference Play takes. A 1 s attack at 48000 Hz gets a step of 1/48000.
    samples = std::clamp(samples, 1.0, 1073741824.0);
    level_step_ = float((double(target) - double(level_)) / samples);
    segment_end_ = clock + SampleTime(samples);
}

// Starts the segment that follows the one state_ names, which is why the note handlers set state_
// before calling. clock must stand at the boundary, since StartSegment counts from it. Sustain
// keeps kHolding and so has no end of its own.
void ug_sample_player2::SegmentStep() {
    segment_end_ = kHolding;
    switch (state_) {
    case kIdle:
        state_ = kAttack;
        level_ = 0.0f;
        StartSegment(1.0f, attack_);
        break;
    case kAttack:
        state_ = kDecay;
        StartSegment(std::clamp(sustain_ * 0.1f, 0.0f, 1.0f), decay_);
        break;
    case kDecay:
        state_ = kSustain;
        // Set to the exact target, so no rounding from the summed steps remains. A zone with zero
        // sustain ends here instead of holding a silent voice.
        level_ = std::clamp(sustain_ * 0.1f, 0.0f, 1.0f);
        level_step_ = 0.0f;
        if (level_ <= 0.0f) VoiceEnds();
        break;
    case kSustain:
        state_ = kRelease;
        StartSegment(0.0f, release_);
        break;
    default:
        state_ = kIdle;
        level_ = level_step_ = 0.0f;
        VoiceEnds();
        break;
    }
}

void ug_sample_player2::VoiceEnds() {
    reader_.Stop();
    state_ = kIdle;
    level_ = level_step_ = 0.0f;
    segment_end_ = kHolding;
    static_countdown = -1;  // EndingRoutine: its first call sends the stop
    SetRoutine(&ug_sample_player2::EndingRoutine);
    // The voice is free for the next note even while its key is held.
    if (container && voice_index >= 0 && size_t(voice_index) < container->voices.size()) {
        Voice& voice = *container->voices[size_t(voice_index)];
        if (voice.held) {
            voice.held = false;
            voice.sustained = false;
            voice.release_time = clock;
        }
    }
}

// --- Sample routines -----------------------------------------------------------

void ug_sample_player2::SilentRoutine(int32_t offset, int32_t count) {
    std::fill(left_ + offset, left_ + offset + count, 0.0f);
    std::fill(right_ + offset, right_ + offset + count, 0.0f);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_sample_player2::IdleRoutine);
}

void ug_sample_player2::EndingRoutine(int32_t offset, int32_t count) {
    if (static_countdown < 0) {
        // The stop is stamped at the end of this span, and the countdown covers a whole block
        // beyond it: with a block of 96 and a span of 32 it becomes 128, and SilentRoutine takes
        // off 32.
        SendStatus(GetPlug(kLeftOut), clock + SampleTime(count), ST_STOP);
        SendStatus(GetPlug(kRightOut), clock + SampleTime(count), ST_STOP);
        static_countdown = BlockSize() + count;
    }
    SilentRoutine(offset, count);
}

void ug_sample_player2::MonoRoutine(int32_t offset, int32_t count) { Play<false>(offset, count); }
void ug_sample_player2::StereoRoutine(int32_t offset, int32_t count) { Play<true>(offset, count); }

template <bool kStereo>
void ug_sample_player2::Play(int32_t offset, int32_t count) {
    float* left = left_ + offset;
    float* right = right_ + offset;
    const SampleTime start = clock;
    int32_t k = 0;
    float w[8];
    while (k < count) {
        // The signed difference makes a boundary already passed count as due. clock is moved to
        // sample k for the step, because SegmentStep and VoiceEnds take their times from it, and
        // is then restored.
        if (segment_end_ != kHolding && int32_t(segment_end_ - (start + SampleTime(k))) <= 0) {
            clock = start + SampleTime(k);
            SegmentStep();
            clock = start;
            if (!reader_.playing()) break;
            continue;
        }
        int32_t n = count;
        if (segment_end_ != kHolding) n = int32_t(std::min<int64_t>(count, k + int64_t(int32_t(segment_end_ - (start + SampleTime(k))))));
        const bool released = state_ >= kRelease;
        for (; k < n; ++k) {
            if (!reader_.Advance(released)) {
                clock = start + SampleTime(k);
                VoiceEnds();
                clock = start;
                break;
            }
            level_ += level_step_;
            reader_.Weights(kernel_, w);
            const float primary = reader_.ReadPrimary(w) * level_;
            right[k] = primary;
            // The primary channel goes right and the secondary left; a mono zone sends the same
            // value to both.
            left[k] = kStereo ? reader_.ReadSecondary(w) * level_ : primary;
        }
        if (!reader_.playing()) break;
    }
    // The voice ended inside the span: the rest is silent.
    std::fill(left + k, left + count, 0.0f);
    std::fill(right + k, right + count, 0.0f);
}

}  // namespace tl
