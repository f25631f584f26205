/*
 * Puts a VST 2 plug-in library through a fixed series of host scenarios and gives each a verdict
 * of pass, fail or skip with a reason. RunHostChecks walks the kChecks table in order, and each
 * check loads its own instances, so none inherits plug-in state through a shared instance. Most
 * checks drive their instance with a Player: Configure while suspended, Resume, queue notes,
 * Process block after block, then Suspend. Process inspects what the plug-in wrote, and a bad
 * sample usually becomes the failure text.
 */
#include "tools/host/host_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <utility>

#include "platform/services.h"
#include "vst/vst2_host.h"

namespace tl::host {

namespace {

using vsthost::HostedPlugin;

constexpr int32_t kMaxChannels = 256;             // more is a corrupt record, not a plug-in
constexpr intptr_t kMaxChunkBytes = 256 << 20;    // a larger answer is garbage, not state
// Player sizes its buffers to this once, so no block passed to Process may be longer, including
// those in kBlocks.
constexpr int32_t kMaxBlock = 4096;
constexpr double kRenderSeconds = 0.25;
constexpr double kRates[] = {22050, 44100, 48000, 96000, 192000};
// Covers the single frame, sizes that are no power of two (63 and 441), and the largest block the
// buffers hold.
constexpr int32_t kBlocks[] = {1, 16, 63, 441, 512, 4096};

// A default-made Outcome is a pass with no reason; Fail and Skip supply the text that the report
// prints.
struct Outcome {
    Verdict verdict = Verdict::kPass;
    std::string why;
};
Outcome Pass() { return {}; }
Outcome Fail(std::string why) { return {Verdict::kFail, std::move(why)}; }
Outcome Skip(std::string why) { return {Verdict::kSkip, std::move(why)}; }

std::string RateText(double rate) {
    char text[32];
    // %g keeps six significant digits and drops trailing decimals, so 44100.0 reads "44100 Hz" and
    // 192000.0 still avoids exponent form.
    std::snprintf(text, sizeof text, "%g Hz", rate);
    return text;
}

// Creates an instance, with the reason folded into a failed outcome.
std::unique_ptr<HostedPlugin> Create(const std::filesystem::path& library, Outcome* failure) {
    std::string error;
    auto plugin = HostedPlugin::Load(library, &error);
    if (!plugin) {
        *failure = Fail("cannot create an instance: " + error);
        return nullptr;
    }
    const vst2::AEffect* fx = plugin->effect();
    // Player turns these counts into vector sizes. A negative one cast to size_t would ask for an
    // enormous allocation, so the range is settled before any Player exists.
    if (fx->numInputs < 0 || fx->numInputs > kMaxChannels || fx->numOutputs < 0 || fx->numOutputs > kMaxChannels) {
        *failure = Fail("implausible channel counts " + std::to_string(fx->numInputs) + " in, " +
                        std::to_string(fx->numOutputs) + " out");
        return nullptr;
    }
    if (fx->processReplacing == nullptr && fx->process == nullptr) {
        *failure = Fail("the effect record has no process function");
        return nullptr;
    }
    return plugin;
}

// One instance under the host's control: buffers sized once for the largest
// block, a sine on every input, and the note and parameter traffic a host
// sends between blocks. Every output sample is inspected.
class Player {
public:
    // Keeps references to the plug-in and the options, so both must outlive the Player.
    Player(HostedPlugin& plugin, const CheckOptions& options) : plugin_(plugin), options_(options) {
        const vst2::AEffect* fx = plugin.effect();
        in_.assign(size_t(fx->numInputs), std::vector<float>(kMaxBlock));
        out_.assign(size_t(fx->numOutputs), std::vector<float>(kMaxBlock));
        // One null entry more than there are channels. A synth without inputs therefore still
        // receives a real array rather than whatever data() gives for an empty vector.
        in_ptr_.assign(in_.size() + 1, nullptr);
        out_ptr_.assign(out_.size() + 1, nullptr);
        // A writable local array, because the dispatcher takes a non-const pointer.
        char can_do[] = "receiveVstMidiEvent";
        // Only a positive answer counts as yes; 0 and -1 both make Midi drop its events.
        receives_midi_ = plugin.Dispatch(vst2::effCanDo, 0, 0, can_do) > 0;
    }

    HostedPlugin& plugin() { return plugin_; }
    bool receives_midi() const { return receives_midi_; }
    // Reads the record afresh each time, and treats a negative count as no parameters so that
    // Automate never divides by it.
    int32_t num_params() const { return std::max(plugin_.effect()->numParams, 0); }

    // Sets rate and block size; a strict host does this only while suspended.
    void Configure(double rate, int32_t block) {
        // Process derives the step of its input sine from this field, so it has to change together
        // with the rate sent to the plug-in.
        plugin_.sample_rate = rate;
        plugin_.block_size = block;
        plugin_.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, float(rate));
        plugin_.Dispatch(vst2::effSetBlockSize, 0, block);
    }
    // Leaves the block size and the sine's phase alone; the input merely continues with a new step
    // per frame.
    void SetRateWhileRunning(double rate) {
        plugin_.sample_rate = rate;
        plugin_.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, float(rate));
    }
    // Mains on comes before start of processing, and Suspend undoes the two in reverse order.
    void Resume() {
        plugin_.Dispatch(vst2::effMainsChanged, 0, 1);
        plugin_.Dispatch(vst2::effStartProcess);
    }
    void Suspend() {
        plugin_.Dispatch(vst2::effStopProcess);
        plugin_.Dispatch(vst2::effMainsChanged, 0, 0);
    }

    // Queued for the next block; ignored by a plug-in that takes no MIDI.
    void Midi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
        if (receives_midi_) events_.Add(delta, status, data1, data2);
    }

    // Moves one parameter to a new value; k picks which and where.
    void Automate(int64_t k) {
        const int32_t n = num_params();
        if (n == 0) return;
        const double golden = 0.6180339887498949;
        // The fractional parts of successive multiples spread over 0..1 without soon repeating: k
        // = 1 gives about 0.618, k = 2 about 0.236, k = 3 about 0.854.
        const float value = float(std::fmod(double(k) * golden, 1.0));
        // The index cycles through the parameters as k grows. k must not be negative, or the
        // remainder would be a negative index.
        plugin_.effect()->setParameter(plugin_.effect(), int32_t(k % n), value);
    }

    // One host block of `frames` (1..kMaxBlock). With a counter, only the
    // process call itself is counted. False and a reason on a sample no host
    // should receive.
    bool Process(int32_t frames, std::string* why, AllocationCounter* counter = nullptr,
                 uint64_t* allocations = nullptr) {
        vst2::AEffect* fx = plugin_.effect();
        // Events go out directly before the audio call they belong to, as their deltas count from
        // the start of this block.
        if (!events_.empty()) {
            plugin_.Dispatch(vst2::effProcessEvents, 0, 0, events_.get());
        }
        // The lower bound of 1 keeps a zero rate from causing a division by zero. At 44100 Hz the
        // step is about 0.0627 radians.
        const double step = 2 * std::numbers::pi * 440.0 / std::max(plugin_.sample_rate, 1.0);
        for (size_t c = 0; c < in_.size(); ++c) {
            for (int32_t i = 0; i < frames; ++i) in_[c][size_t(i)] = float(0.25 * std::sin(phase_ + step * i));
            in_ptr_[c] = in_[c].data();
        }
        // Advanced once per block, after all channels are filled: every input carries the same
        // wave, and it runs on without a jump at block borders. Wrapping keeps the phase small
        // over long runs.
        phase_ = std::fmod(phase_ + step * frames, 2 * std::numbers::pi);
        for (size_t c = 0; c < out_.size(); ++c) {
            // The older process call adds to the output instead of overwriting it, so the buffers
            // must start at zero. It also keeps samples of the previous block from being taken for
            // new output.
            std::fill(out_[c].begin(), out_[c].begin() + frames, 0.f);
            out_ptr_[c] = out_[c].data();
        }
        const bool replacing = (fx->flags & vst2::effFlagsCanReplacing) && fx->processReplacing != nullptr;
        if (counter) counter->Begin();
        if (replacing)
            fx->processReplacing(fx, in_ptr_.data(), out_ptr_.data(), frames);
        else
            fx->process(fx, in_ptr_.data(), out_ptr_.data(), frames);
        if (counter) {
            // Counting ends here, before the event list is cleared and the progress callback runs,
            // so that their allocations are not charged to the plug-in.
            const uint64_t n = counter->End();
            if (allocations) *allocations += n;
        }
        // Cleared only after the audio call, since a plug-in may hold on to the event pointers
        // until then.
        events_.Clear();
        if (options_.on_progress) options_.on_progress();
        return Inspect(frames, why);
    }

    bool heard() const { return heard_; }
    void ForgetHeard() { heard_ = false; }

private:
    // Stops at the first NaN, infinite or subnormal sample and describes it in why. Zeros pass
    // unnoted, while any normal number sets heard_, however faint: even 1e-30 counts as sound. The
    // flag stays set until ForgetHeard.
    bool Inspect(int32_t frames, std::string* why) {
        for (size_t c = 0; c < out_.size(); ++c) {
            for (int32_t i = 0; i < frames; ++i) {
                const float v = out_[c][size_t(i)];
                const char* what = nullptr;
                switch (std::fpclassify(v)) {
                    case FP_NAN: what = "NaN"; break;
                    case FP_INFINITE: what = "an infinite value"; break;
                    case FP_SUBNORMAL: what = "a subnormal value"; break;
                    // This continue belongs to the sample loop, not the switch, so good samples
                    // skip the failure text below.
                    case FP_ZERO: continue;
                    default: heard_ = true; continue;
                }
                *why = std::string(what) + " in output " + std::to_string(c) + " at frame " + std::to_string(i) +
                       " of a " + std::to_string(frames) + "-frame block";
                return false;
            }
        }
        return true;
    }

    HostedPlugin& plugin_;
    const CheckOptions& options_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> in_ptr_, out_ptr_;
    vsthost::MidiEventList events_;
    bool receives_midi_ = false;
    bool heard_ = false;
    double phase_ = 0;
};

// A short phrase over `total` frames: overlapping notes, releases and one
// note held past the end (released by the caller's next phrase or suspend).
struct PhraseEvent {
    double at;  // fraction of the phrase
    uint8_t status, key, velocity;
};
// Must stay sorted by time, because PlayPhrase walks it with a cursor that only moves forward. Key
// 72 starts at 0.8 and has no release here; AllNotesOff ends it.
constexpr PhraseEvent kPhrase[] = {
    {0.0, 0x90, 60, 100}, {0.2, 0x90, 64, 90}, {0.4, 0x90, 67, 110}, {0.6, 0x80, 60, 0},
    {0.6, 0x80, 64, 0},   {0.8, 0x80, 67, 0},  {0.8, 0x90, 72, 127}, {0.95, 0xB0, 1, 64},
};

// Only queues the events; they reach the plug-in with the next Process call. Key 72 is released by
// name as well, for plug-ins that ignore controller 123, All Notes Off.
void AllNotesOff(Player& player) {
    player.Midi(0, 0x80, 72, 0);
    player.Midi(0, 0xB0, 123, 0);
}

// Plays the phrase for `total` frames in blocks of `block`, moving a
// parameter every few blocks. Stops at the first bad block.
bool PlayPhrase(Player& player, int64_t total, int32_t block, std::string* why) {
    // Spaces changes about 64 frames apart for small blocks: every 64th block of 1 frame, every
    // 4th block of 16. From 33 frames upward the division gives 1, a change in every block.
    const int64_t automation_stride = std::max<int64_t>(1, 64 / block);
    size_t next = 0;
    int64_t block_index = 0;
    for (int64_t start = 0; start < total; start += block, ++block_index) {
        // The last block may be shorter: 11025 frames in blocks of 512 make 21 full blocks and one
        // of 273.
        const int32_t n = int32_t(std::min<int64_t>(block, total - start));
        // The cursor outlives the block, so each event is sent once, in the block that contains
        // it. With 11025 frames, the event at 0.2 falls on frame 2205; in the block starting at
        // 2048 its delta is 157.
        for (; next < std::size(kPhrase); ++next) {
            const int64_t frame = int64_t(kPhrase[next].at * double(total));
            // An event at or past the end of this block stays at the cursor for a later one.
            if (frame >= start + n) break;
            player.Midi(int32_t(frame - start), kPhrase[next].status, kPhrase[next].key, kPhrase[next].velocity);
        }
        if (block_index % automation_stride == 0) player.Automate(block_index / automation_stride);
        if (!player.Process(n, why)) {
            *why += " (from frame " + std::to_string(start) + ")";
            return false;
        }
    }
    return true;
}

// 1. Instances come and go through the library's entry, and two live at once.
Outcome CheckCreation(const std::filesystem::path& library, const CheckOptions& options) {
    const int rounds = options.quick ? 3 : 20;
    for (int i = 0; i < rounds; ++i) {
        Outcome failure;
        // The instance is destroyed at the end of each round, so every round tests a full create
        // and destroy cycle.
        auto plugin = Create(library, &failure);
        if (!plugin) {
            failure.why = "round " + std::to_string(i + 1) + ": " + failure.why;
            return failure;
        }
        if (options.on_progress) options.on_progress();
    }
    Outcome failure;
    auto first = Create(library, &failure);
    // If the first instance fails, the second is never tried, and failure still holds the first
    // one's reason for the message below.
    auto second = first ? Create(library, &failure) : nullptr;
    if (!second) return Fail("two instances at once: " + failure.why);
    if (first->effect() == second->effect()) return Fail("two instances share one effect record");
    {
        // The Players refer to the instances, so this block ends their lives before first and
        // second are reset.
        Player a(*first, options), b(*second, options);
        for (Player* p : {&a, &b}) {
            p->Configure(44100, 512);
            p->Resume();
        }
        a.Midi(0, 0x90, 60, 100);
        b.Midi(0, 0x90, 67, 100);
        std::string why;
        // The calls alternate, so each instance runs between two calls of the other, with
        // different notes held in the two.
        for (int i = 0; i < 8; ++i) {
            if (!a.Process(512, &why)) return Fail("first of two instances: " + why);
            if (!b.Process(512, &why)) return Fail("second of two instances: " + why);
        }
        for (Player* p : {&a, &b}) p->Suspend();
    }
    first.reset();  // not in creation order: the first goes while the second lives on
    second.reset();
    return Pass();
}

// 2. Every rate with every block size, on one instance reconfigured while
// suspended, as hosts do when the user changes the audio device.
Outcome CheckRatesAndBlocks(const std::filesystem::path& library, const CheckOptions& options) {
    std::vector<std::pair<double, int32_t>> combinations;
    if (options.quick) {
        // Each rate and each block size at least once.
        combinations = {{22050, 63}, {44100, 1}, {48000, 4096}, {96000, 441}, {192000, 16}, {44100, 512}};
    } else {
        // Five rates by six block sizes give 30 combinations.
        for (double rate : kRates)
            for (int32_t block : kBlocks) combinations.emplace_back(rate, block);
    }
    // Drops {44100, 1} from the quick list, leaving five entries, or one entry per rate from the
    // full list, leaving 25.
    if (options.skip_single_frame_blocks)
        std::erase_if(combinations, [](const auto& c) { return c.second == 1; });

    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    Player player(*plugin, options);
    for (const auto& [rate, block] : combinations) {
        player.Configure(rate, block);
        player.Resume();
        std::string why;
        // A quarter second of audio: 11025 frames at 44100 Hz, and 5513 at 22050 Hz, where 5512.5
        // is rounded up.
        bool clean = PlayPhrase(player, std::llround(kRenderSeconds * rate), block, &why);
        if (clean) {
            AllNotesOff(player);  // released while the engine still runs
            // The releases just queued need this extra block to be delivered at all.
            clean = player.Process(block, &why);
        }
        // Comes before the verdict, so the plug-in is suspended after a bad block too, and in time
        // for the next Configure.
        player.Suspend();
        if (!clean) return Fail(RateText(rate) + ", block " + std::to_string(block) + ": " + why);
    }
    return Pass();
}

// 3. Suspend and resume between blocks, many times; sound that came before
// must come again after each resume.
Outcome CheckSuspendResume(const std::filesystem::path& library, const CheckOptions& options) {
    const int rounds = options.quick ? 10 : 100;
    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    Player player(*plugin, options);
    player.Configure(44100, 256);
    // Set by the first round alone. A plug-in that is silent there is not required to sound later,
    // so this check fails it only for bad samples.
    bool sounded = false;
    for (int round = 0; round < rounds; ++round) {
        player.Resume();
        // Without this, sound from an earlier round would hide silence after the current resume.
        player.ForgetHeard();
        // Keys run from 48 to 71 and start over at round 24. No note-off follows; the round simply
        // ends in Suspend.
        player.Midi(0, 0x90, uint8_t(48 + round % 24), 100);
        std::string why;
        // 16 blocks of 256 are 4096 frames, about 93 ms at 44100 Hz, for the note to become
        // audible.
        for (int i = 0; i < 16; ++i) {
            if (!player.Process(256, &why)) return Fail("after resume " + std::to_string(round + 1) + ": " + why);
        }
        if (round == 0) sounded = player.heard();
        else if (sounded && !player.heard())
            return Fail("silent after resume " + std::to_string(round + 1) + " though it sounded after the first");
        player.Suspend();
    }
    return Pass();
}

// 4. A rate change while resumed; processing goes on at once.
Outcome CheckRateChangeWhileResumed(const std::filesystem::path& library, const CheckOptions& options) {
    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    Player player(*plugin, options);
    player.Configure(44100, 512);
    player.Resume();
    player.Midi(0, 0x90, 60, 100);
    std::string why;
    for (int i = 0; i < 8; ++i)
        if (!player.Process(512, &why)) return Fail("at 44100 Hz before any change: " + why);
    // The baseline for the loop below: silence after a change is a failure only if there was sound
    // before it.
    const bool sounded = player.heard();
    // Each entry differs from the rate in force before it, starting from 44100, so each step is a
    // real change, and the last one returns to the start.
    const double rates[] = {48000, 96000, 22050, 192000, 44100};
    for (double rate : rates) {
        player.SetRateWhileRunning(rate);
        player.ForgetHeard();
        player.Midi(0, 0x90, 64, 100);
        for (int i = 0; i < 16; ++i)
            if (!player.Process(512, &why)) return Fail("after changing to " + RateText(rate) + ": " + why);
        if (sounded && !player.heard()) return Fail("silent after changing to " + RateText(rate));
    }
    player.Suspend();
    return Pass();
}

// Fetches one chunk, index 1 for the preset and 0 for the bank. A size of zero or less, a null
// pointer or a size above kMaxChunkBytes is refused before any byte is read.
bool TakeChunk(HostedPlugin& plugin, bool preset, std::vector<uint8_t>* bytes, std::string* why) {
    void* data = nullptr;
    const intptr_t size = plugin.Dispatch(vst2::effGetChunk, preset ? 1 : 0, 0, &data);
    const char* kind = preset ? "preset" : "bank";
    if (size <= 0 || data == nullptr) {
        *why = std::string("getChunk (") + kind + ") gave no data";
        return false;
    }
    if (size > kMaxChunkBytes) {
        *why = std::string("getChunk (") + kind + ") claims " + std::to_string(size) + " bytes";
        return false;
    }
    const auto* first = static_cast<const uint8_t*>(data);
    // Copied at once, since the memory belongs to the plug-in and a later call may change or
    // release it.
    bytes->assign(first, first + size);
    return true;
}

// Meant for buffers already known to differ. Sizes are compared first because this form of
// std::mismatch reads b as far as a reaches.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return std::to_string(a.size()) + " bytes became " + std::to_string(b.size());
    const auto at = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(a.size());
}

// 5. Bank and preset chunks carry an instance's state into a fresh one.
Outcome CheckStateChunk(const std::filesystem::path& library, const CheckOptions& options) {
    Outcome failure;
    auto source = Create(library, &failure);
    if (!source) return failure;
    if (!(source->effect()->flags & vst2::effFlagsProgramChunks))
        return Skip("the plug-in keeps no state chunks");
    // Some state of its own, so that a chunk of defaults proves nothing alone.
    vst2::AEffect* fx = source->effect();
    // At most 64 parameters are set, each to a value of its own: 0.37, 0.66, 0.95, then 1.24
    // wrapped to 0.24.
    for (int32_t i = 0; i < std::min(fx->numParams, 64); ++i)
        fx->setParameter(fx, i, float(std::fmod(0.37 + 0.29 * i, 1.0)));
    // Moves to a second program, so that the next loop's different values land there and the bank
    // holds more than one edited program.
    if (fx->numPrograms > 1) source->Dispatch(vst2::effSetProgram, 0, 1);
    for (int32_t i = 0; i < std::min(fx->numParams, 64); ++i)
        fx->setParameter(fx, i, float(std::fmod(0.71 + 0.13 * i, 1.0)));

    for (bool preset : {false, true}) {
        const char* kind = preset ? "preset" : "bank";
        std::vector<uint8_t> written, reread;
        std::string why;
        if (!TakeChunk(*source, preset, &written, &why)) return Fail(why);
        // A new target for each kind, so that the bank chunk cannot have prepared the state the
        // preset chunk is judged on.
        auto target = Create(library, &failure);
        if (!target) return failure;
        // The source stands on program 1, and a preset chunk concerns the current program, so the
        // target has to stand there as well.
        if (preset && fx->numPrograms > 1) target->Dispatch(vst2::effSetProgram, 0, 1);
        // Remembers how many messages loading had already produced; only those added by setChunk
        // count against it.
        const size_t said_before = target->messages.size();
        target->Dispatch(vst2::effSetChunk, preset ? 1 : 0, intptr_t(written.size()), written.data());
        if (target->messages.size() > said_before)
            return Fail(std::string("setChunk (") + kind + ") made the plug-in say: " + target->messages[said_before]);
        if (!TakeChunk(*target, preset, &reread, &why)) return Fail(why);
        // The comparison is byte for byte, so a plug-in passes only if the same state is written
        // out identically each time.
        if (reread != written)
            return Fail(std::string(kind) + " chunk differs after setChunk in a fresh instance: " +
                        FirstDifference(written, reread));
    }
    return Pass();
}

// 6. Program switches between blocks across the whole bank.
Outcome CheckProgramSwitches(const std::filesystem::path& library, const CheckOptions& options) {
    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    // A negative count becomes 0, and a very large bank is tested on its first 128 programs only.
    const int32_t programs = std::clamp(plugin->effect()->numPrograms, 0, 128);
    if (programs < 2) return Skip("the plug-in has " + std::to_string(programs) + " program(s)");
    Player player(*plugin, options);
    player.Configure(44100, 256);
    player.Resume();
    player.Midi(0, 0x90, 60, 100);
    std::string why;
    const int sweeps = options.quick ? 1 : 3;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        // The third sweep steps by 7: with 16 programs it visits 0, 7, 14, 5 and so on. In quick
        // mode only the upward sweep runs.
        for (int32_t step = 0; step < programs; ++step) {
            // Up the bank, then down it, then leaping across it.
            const int32_t program = sweep == 0 ? step : sweep == 1 ? programs - 1 - step : (step * 7) % programs;
            plugin->Dispatch(vst2::effSetProgram, 0, program);
            // Asked before any audio is processed, so the plug-in has to report the new program
            // immediately, not from its next block.
            const intptr_t reported = plugin->Dispatch(vst2::effGetProgram);
            if (reported != program)
                return Fail("getProgram answers " + std::to_string(reported) + " after setProgram " +
                            std::to_string(program));
            // A new note at every fourth step, on keys 60, 64 and 68 in turn, so that switches
            // also happen while notes sound.
            if (step % 4 == 0) player.Midi(0, 0x90, uint8_t(60 + step % 12), 100);
            for (int i = 0; i < 2; ++i)
                if (!player.Process(256, &why)) return Fail("after program " + std::to_string(program) + ": " + why);
        }
    }
    player.Suspend();
    return Pass();
}

// The effect's own allocations while it is created through its entry: proof
// that the counter reaches the plug-in's allocator (a Windows library with
// its own C runtime, say, is out of its reach). Nothing of ours allocates
// inside the counted call.
intptr_t TL_VST_CALL ProbeHostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // The version must not be 0, as many plug-ins refuse to create an effect for a host that
    // reports none.
    return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
}

// Loads the library directly instead of through HostedPlugin, so that the counted span holds
// nothing but the call of the entry.
bool EntryAllocationsSeen(const std::filesystem::path& library, AllocationCounter& counter, std::string* why) {
    auto lib = platform::DynamicLibrary::Open(library, why);
    if (!lib) return false;
    auto entry = reinterpret_cast<vst2::EntryProc>(lib->Symbol("VSTPluginMain"));
    // Older libraries export their entry as main, tried only when VSTPluginMain is absent.
    if (entry == nullptr) entry = reinterpret_cast<vst2::EntryProc>(lib->Symbol("main"));
    if (entry == nullptr) {
        *why = "the library exports no entry";
        return false;
    }
    counter.Begin();
    vst2::AEffect* fx = entry(&ProbeHostCallback);
    const uint64_t seen = counter.End();
    if (fx == nullptr) {
        *why = "the entry created no effect for the probe";
        return false;
    }
    // The effect is closed before the count is judged, so both results leave it closed, and while
    // lib still keeps its code loaded.
    fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.f);
    if (seen == 0) {
        *why = "the counter saw no allocation while the plug-in created its effect, so it cannot see this "
               "plug-in's allocator (own C runtime or allocator)";
        return false;
    }
    return true;
}

// 7. No heap allocation inside the process call once warmed up, while notes
// and parameter changes arrive.
Outcome CheckZeroAllocations(const std::filesystem::path& library, const CheckOptions& options) {
    if (options.allocations == nullptr) return Skip(options.allocations_unavailable);
    std::string why;
    // A failed probe leads to a skip, not a failure: a count of zero proves nothing when the
    // counter cannot see the plug-in's allocator.
    if (!EntryAllocationsSeen(library, *options.allocations, &why)) return Skip(why);

    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    Player player(*plugin, options);
    player.Configure(44100, 512);
    player.Resume();
    player.Midi(0, 0x90, 60, 100);
    // Bad samples are the other checks' business; this one judges allocations.
    constexpr int kWarmUp = 8;
    // These blocks pass no counter, so buffers a plug-in sets up on its first calls are not held
    // against it.
    for (int i = 0; i < kWarmUp; ++i) player.Process(512, &why);
    const int blocks = options.quick ? 64 : 256;
    uint64_t allocations = 0;
    int first_block = -1;
    for (int i = 0; i < blocks; ++i) {
        // Each note starts at block i and is released at i + 4, where i / 8 still gives the same
        // key. Block 8 starts key 49 at frame 8, and block 12 releases it at frame 100.
        if (i % 8 == 0) player.Midi(i % 16, 0x90, uint8_t(48 + (i / 8) % 36), 100);
        if (i % 8 == 4) player.Midi(100, 0x80, uint8_t(48 + (i / 8) % 36), 0);
        // Runs outside the counted span, as does the delivery of events; only allocations inside
        // the audio call are judged.
        player.Automate(i);
        const uint64_t before = allocations;
        player.Process(512, &why, options.allocations, &allocations);
        // Keeps the zero-based index of the first block that raised the total; the message adds 1
        // to it.
        if (first_block < 0 && allocations != before) first_block = i;
    }
    player.Suspend();
    if (allocations != 0)
        return Fail(std::to_string(allocations) + " allocation(s) in " + std::to_string(blocks) +
                    " process calls after warm-up, the first in call " + std::to_string(first_block + 1));
    return Pass();
}

// 8. Process calls before the first resume must be survived; whatever the
// plug-in then leaves in the buffers must be finite, and it must play after.
Outcome CheckProcessBeforeResume(const std::filesystem::path& library, const CheckOptions& options) {
    Outcome failure;
    auto plugin = Create(library, &failure);
    if (!plugin) return failure;
    Player player(*plugin, options);
    player.Configure(44100, 512);
    std::string why;
    // Rate and block size are known, but mains was never switched on. No note is queued, and
    // silence is accepted.
    for (int i = 0; i < 4; ++i)
        if (!player.Process(512, &why)) return Fail("before resume: " + why);
    player.Resume();
    player.Midi(0, 0x90, 60, 100);
    for (int i = 0; i < 8; ++i)
        if (!player.Process(512, &why)) return Fail("after the late resume: " + why);
    player.Suspend();
    return Pass();
}

struct NamedCheck {
    const char* name;
    Outcome (*run)(const std::filesystem::path&, const CheckOptions&);
};
// The order here is the order of running and of the report, and the names are what
// CheckReport::Find looks up.
constexpr NamedCheck kChecks[] = {
    {"create-destroy", CheckCreation},
    {"rates-and-blocks", CheckRatesAndBlocks},
    {"suspend-resume", CheckSuspendResume},
    {"rate-change-while-resumed", CheckRateChangeWhileResumed},
    {"state-chunk", CheckStateChunk},
    {"program-switches", CheckProgramSwitches},
    {"zero-allocations", CheckZeroAllocations},
    {"process-before-resume", CheckProcessBeforeResume},
};

}  // namespace

int CheckReport::Count(Verdict verdict) const {
    return int(std::count_if(results.begin(), results.end(), [&](const CheckResult& r) { return r.verdict == verdict; }));
}

// The pointer leads into results, so it holds only as long as that vector is not changed. An
// unknown name gives null.
const CheckResult* CheckReport::Find(const std::string& name) const {
    for (const CheckResult& r : results)
        if (r.name == name) return &r;
    return nullptr;
}

// Runs every check even after failures. A std::exception thrown by one becomes that check's
// failure, and the next still gets its turn.
CheckReport RunHostChecks(const std::filesystem::path& library, const CheckOptions& options,
                          const std::function<void(const CheckResult&)>& on_result) {
    CheckReport report;
    for (const NamedCheck& check : kChecks) {
        Outcome outcome;
        try {
            outcome = check.run(library, options);
        } catch (const std::exception& e) {
            outcome = Fail(std::string("exception: ") + e.what());
        }
        CheckResult result{check.name, outcome.verdict, outcome.why};
        // One line per result, whatever the plug-in put in its texts.
        std::replace_if(result.why.begin(), result.why.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // The callback has to come before the move below, which empties the result's strings.
        if (on_result) on_result(result);
        report.results.push_back(std::move(result));
    }
    return report;
}

std::string FormatResult(const CheckResult& result) {
    switch (result.verdict) {
        case Verdict::kPass: return "PASS " + result.name;
        case Verdict::kFail: return "FAIL " + result.name + ": " + result.why;
        case Verdict::kSkip: return "SKIP " + result.name + ": " + result.why;
    }
    // Reached only for a value outside the three verdicts.
    return {};
}

std::string FormatSummary(const CheckReport& report) {
    return "summary: " + std::to_string(report.Count(Verdict::kPass)) + " passed, " +
           std::to_string(report.Count(Verdict::kFail)) + " failed, " +
           std::to_string(report.Count(Verdict::kSkip)) + " skipped";
}

}  // namespace tl::host
