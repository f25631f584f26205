// The tonelathe tool as a user meets it: run as a program, its exit codes,
// its messages on stderr and the files it writes, read back by sox.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/host/audio_analysis.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

#if defined(__linux__)

// What one finished command left behind. The status is its exit code, or -1 if it did not exit
// normally.
struct Outcome {
    int status;
    std::string out, err;
};

// Binary mode keeps every byte, zero bytes included. A file that cannot be opened reads as an
// empty string, so a caller that must tell the two apart has to check for the file itself.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes one shell word of any text. Within single quotes only the quote itself is special, so it
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives each test a directory of its own for inputs, renders and captured output. Tool quotes its
// arguments and goes through Shell, which runs the command and returns its status with both output
// streams.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        // The random suffix keeps test processes that run at the same time out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("tl-tool-" + std::to_string(entropy()));
        std::filesystem::create_directories(dir_);
    }
    // GoogleTest also calls this after a failed ASSERT, so the directory goes away whatever the
    // test's result.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string SawVoice() { return std::string(TL_SOURCE_ROOT) + "/examples/saw_voice.tlpatch"; }

    // The tool with these arguments; stdout and stderr apart.
    Outcome Tool(const std::vector<std::string>& args) const {
        // Each argument is quoted separately, so paths with spaces and empty arguments reach the
        // tool unchanged.
        std::string command = Quote(TL_TOOL);
        for (const auto& a : args) command += " " + Quote(a);
        return Shell(command);
    }
    // Takes a finished shell command, so callers must quote file names themselves. The
    // redirections are appended to the text and apply to its last command only. Input comes from
    // /dev/null, so a program that reads stdin sees its end at once instead of waiting. Each call
    // overwrites the same two capture files, but their text is already in the Outcome by then.
    Outcome Shell(const std::string& command) const {
        const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
        const int raw = std::system((command + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null").c_str());
        // std::system returns a wait status, not an exit code, so the code has to be unpacked; a
        // shell ended by a signal has none and gives -1.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
    }
    // Asks sox's soxi for one property of a file. Trailing line ends and spaces are cut so that
    // the result compares directly with a plain value such as "48000".
    std::string Soxi(const std::string& option, const std::string& file) const {
        Outcome r = Shell("soxi " + option + " " + Quote(file));
        EXPECT_EQ(r.status, 0) << r.err;
        while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
        return r.out;
    }

    std::filesystem::path dir_;
};

// Takes one patch through its three forms and requires identical samples from each, so building or
// bundling may not change the sound.
TEST_F(ToolTest, ATextPatchADocumentAndALibraryPlayTheSameNote) {
    const std::string doc = Path("saw_voice.tldoc");
    ASSERT_EQ(Tool({"build", SawVoice(), "-o", doc}).status, 0);
    // The name is given without an extension; the tool adds .so, which the loop below appends to
    // find the library.
    const std::string library = Path("SawVoice");
    const Outcome bundled = Tool({"bundle", SawVoice(), "-o", library});
    ASSERT_EQ(bundled.status, 0) << bundled.err;

    std::vector<host::AudioBuffer> renders;
    // All three renders write the same file. Each is read into memory before the next overwrites
    // it.
    for (const std::string& patch : {SawVoice(), doc, library + ".so"}) {
        const std::string out = Path("render.wav");
        const Outcome r = Tool({"render", patch, "--note", "A3@0.1+0.5", "--seconds", "1", "-o", out});
        ASSERT_EQ(r.status, 0) << patch << ": " << r.err;
        host::AudioBuffer audio;
        std::string error;
        ASSERT_TRUE(host::ReadWav(out, &audio, &error)) << error;
        renders.push_back(audio);
    }
    const host::AudioFigures figures = host::Analyse(renders[0].channels, 44100);
    // A3 is 220 Hz. This and the peak check show that the first render sounds the requested note;
    // otherwise three silent renders would satisfy the equalities below.
    EXPECT_NEAR(figures.strongest_hz, 220.0, 2.0);
    EXPECT_GT(figures.peak, 0.1);
    // Compared exactly, without a tolerance: the same patch must give the same floats.
    EXPECT_EQ(renders[1].channels, renders[0].channels);
    EXPECT_EQ(renders[2].channels, renders[0].channels);
}

TEST_F(ToolTest, AFileThatIsNoPatchIsNamedAsSuch) {
    const std::string notes = Path("notes.txt"), blob = Path("blob.bin");
    std::ofstream(notes) << "shopping list\n";
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end: 4 bytes and the 13 of garbage-bytes make 17. The escape \x01 ends before the g because
    // g is not a hex digit.
    std::ofstream(blob, std::ios::binary) << std::string("\xff\xfe\x00\x01garbage-bytes", 17);
    for (const std::string& file : {notes, blob})
        for (const char* command : {"render", "info", "dump"}) {
            // Only render gets an output file. The std::string makes this a comparison of text;
            // two char pointers would compare addresses.
            const Outcome r = command == std::string("render") ? Tool({command, file, "-o", Path("x.wav")})
                                                           : Tool({command, file});
            // Status 1 stands for input that cannot be used; a wrong command line gives 2, as a
            // later test checks.
            EXPECT_EQ(r.status, 1) << command;
            // The whole of stderr must equal this one line, so no second message may follow it.
            EXPECT_EQ(r.err, std::string("tonelathe ") + command + ": " + file +
                                 ": not a patch text, a document or a plug-in library\n");
        }
    // A text patch with a fault is reported by line.
    const std::string broken = Path("broken.tlpatch");
    // The faulty field is on the fourth line, counting the comment as the first, so comment lines
    // must be included in the reported number.
    std::ofstream(broken) << "# comment\nversion 94720\nheader\n  nonsense-field 1\nend\n";
    const Outcome r = Tool({"render", broken, "-o", Path("x.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.tlpatch: line 4"), std::string::npos) << r.err;
}

TEST_F(ToolTest, HelpFormsPrintTheUsageAndExitZero) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    };
    // Help can be asked for by word or by option, before or after other arguments. With -h after a
    // patch name, the usage must appear although -o is missing.
    const std::vector<Case> cases = {
        {{"--help"}, "usage: tonelathe COMMAND"},
        {{"help"}, "usage: tonelathe COMMAND"},
        {{"help", "render"}, "usage: tonelathe render PATCH -o OUT"},
        {{"render", "--help"}, "usage: tonelathe render PATCH -o OUT"},
        {{"render", "examples/x.tlpatch", "-h"}, "usage: tonelathe render PATCH -o OUT"},
        {{"program", "--help"}, "usage: tonelathe program save"},
    };
    for (const Case& c : cases) {
        const Outcome r = Tool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // Every command the overview lists answers its own --help.
    const Outcome overview = Tool({"--help"});
    // Drops everything before the command list, so the loop below starts at its heading.
    std::istringstream lines(overview.out.substr(overview.out.find("commands:")));
    std::string line;
    int commands = 0;
    // The loop's first getline consumes the "commands:" heading. It then runs to the first blank
    // line or the end of the text.
    for (std::getline(lines, line); std::getline(lines, line) && !line.empty(); ++commands) {
        // A command line is indented by two spaces and its name ends at the next space. For "
        // render ..." the search finds 8, and 8 - 2 = 6 characters are taken.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        const Outcome r = Tool({name, "--help"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out.rfind("usage: tonelathe " + name, 0), 0u) << r.out;
    }
    // Without a minimum, a changed layout that yields no lines would pass with nothing tested.
    EXPECT_GE(commands, 9);
}

TEST_F(ToolTest, WrongUsageExitsTwoWithTheCommandsUsage) {
    // The cases cover an unknown option, an option without its value, a value that is no number,
    // an unknown format, a missing patch, and a fault behind a subcommand.
    const std::vector<std::vector<std::string>> cases = {
        {"render", SawVoice(), "-o", "x.wav", "--bogus"},
        {"render", SawVoice(), "-o"},
        {"render", SawVoice(), "-o", "x.wav", "--seconds", "ten"},
        {"render", SawVoice(), "-o", "x.wav", "--format", "mp3"},
        {"info"},
        {"program", "save", SawVoice(), "x.fxp", "--bogus"},
    };
    for (const auto& args : cases) {
        const Outcome r = Tool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        // The complaint must come first and name the command, with that command's usage starting
        // on a line of its own after it.
        EXPECT_EQ(r.err.rfind("tonelathe " + args[0] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nusage: tonelathe " + args[0]), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_NE(Tool(cases[0]).err.find("unknown option --bogus"), std::string::npos);
    // With no valid command to name, the message carries the tool's name alone and the general
    // usage follows.
    const Outcome unknown = Tool({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("tonelathe: unknown command 'frobnicate'\nusage: tonelathe COMMAND", 0), 0u);
}

// Messages the plug-in gives the tool end in line ends of their own, or none.
TEST_F(ToolTest, EveryMessageIsOneWholeLine) {
    const std::string doc = Path("saw_voice.tldoc");
    ASSERT_EQ(Tool({"build", SawVoice(), "-o", doc}).status, 0);
    // A document from a newer release: the plug-in's own message.
    std::string bytes = ReadAll(doc);
    bytes[0] = char(0x01), bytes[1] = char(0x73);  // version 94721
    const std::string newer = Path("newer.tldoc");
    std::ofstream(newer, std::ios::binary) << bytes;
    // A program file the plug-in calls damaged (its text ends in a line end).
    ASSERT_EQ(Tool({"program", "save", doc, Path("p.fxp")}).status, 0);
    std::string fxp = ReadAll(Path("p.fxp"));
    // Cuts the last 8 bytes, so the program file ends early while its beginning stays as saved.
    fxp.resize(fxp.size() - 8);
    std::ofstream(Path("short.fxp"), std::ios::binary) << fxp;

    // The failures arise in different places: a document that is refused, a damaged program file,
    // a missing MIDI file and an output folder that does not exist. All of them must obey the same
    // rule for line ends.
    const std::vector<std::vector<std::string>> failing = {
        {"render", newer, "-o", Path("x.wav")},
        {"info", newer},
        {"dump", newer},
        {"check", newer, "--quick"},
        {"program", "load", doc, Path("short.fxp")},
        {"render", SawVoice(), "-o", Path("x.wav"), "--midi", Path("missing.mid")},
        {"render", SawVoice(), "-o", Path("no/such/folder/x.wav"), "--seconds", "0.1"},
    };
    for (const auto& args : failing) {
        const Outcome r = Tool(args);
        const std::string what = args[0] + " " + args[1];
        EXPECT_NE(r.status, 0) << what;
        // `check` reports its failures as lines of its report on stdout.
        ASSERT_FALSE(r.err.empty() && r.out.empty()) << what;
        if (!r.err.empty()) {
            EXPECT_EQ(r.err.back(), '\n') << what << ": " << r.err;
            // Two line ends in a row would mean that one was added to a message that already had
            // its own.
            EXPECT_EQ(r.err.find("\n\n"), std::string::npos) << what << ": " << r.err;
        }
        if (!r.out.empty()) {
            EXPECT_EQ(r.out.back(), '\n') << what;
        }
    }
}

TEST_F(ToolTest, EachOutputFormatReadsBackThroughSox) {
    // Checked first, so a machine without sox gets one clear message instead of a failure from
    // each soxi call.
    ASSERT_EQ(Shell("sox --version").status, 0) << "sox is missing (scripts/install-deps installs it)";
    struct Case {
        std::vector<std::string> how;
        std::string file, bits, encoding;
    };
    // flac.out shows that --format decides when the name says nothing, and by-name.FLAC that the
    // extension alone is enough, in capitals too. Without either, the result is 32-bit float.
    const std::vector<Case> cases = {
        {{}, "default.wav", "32", "Floating Point"},
        {{"--format", "float"}, "float.wav", "32", "Floating Point"},
        {{"--format", "16"}, "16.wav", "16", "Signed Integer"},
        {{"--format", "24"}, "24.wav", "24", "Signed Integer"},
        {{"--format", "flac"}, "flac.out", "24", "FLAC"},
        {{}, "by-name.FLAC", "24", "FLAC"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", SawVoice(), "--note", "A3@0+0.5", "--seconds", "0.75",
                                         "--rate", "48000", "-o", Path(c.file)};
        args.insert(args.end(), c.how.begin(), c.how.end());
        const Outcome r = Tool(args);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(Soxi("-r", Path(c.file)), "48000") << c.file;
        EXPECT_EQ(Soxi("-c", Path(c.file)), "1") << c.file;
        // 0.75 s at 48000 Hz is 36000 frames.
        EXPECT_EQ(Soxi("-s", Path(c.file)), "36000") << c.file;
        EXPECT_EQ(Soxi("-b", Path(c.file)), c.bits) << c.file;
        // Searched for as a part of the text, which leaves room for anything else sox prints with
        // the encoding.
        EXPECT_NE(Soxi("-e", Path(c.file)).find(c.encoding), std::string::npos) << c.file;
    }
    // FLAC holds exactly the samples of the 24-bit WAVE.
    ASSERT_EQ(Shell("sox " + Quote(Path("flac.out")) + " -t wav -e signed-integer -b 24 " + Quote(Path("decoded.wav")))
                  .status,
              0);
    // Both files are 24-bit WAVE at this point, since sox has decoded the FLAC, so one reader and
    // one scaling serve both and the samples can be compared exactly.
    host::AudioBuffer wav, flac;
    std::string error;
    ASSERT_TRUE(host::ReadWav(Path("24.wav"), &wav, &error)) << error;
    ASSERT_TRUE(host::ReadWav(Path("decoded.wav"), &flac, &error)) << error;
    EXPECT_EQ(flac.channels, wav.channels);
    // 16-bit is the float render rounded: within half a step, and not silent.
    host::AudioBuffer pcm16, floats;
    ASSERT_TRUE(host::ReadWav(Path("16.wav"), &pcm16, &error)) << error;
    ASSERT_TRUE(host::ReadWav(Path("float.wav"), &floats, &error)) << error;
    // The loop indexes both buffers by the float file's length, so the lengths must agree before
    // it runs. Channel 0 is enough because soxi has reported one channel for each file.
    ASSERT_EQ(pcm16.frames(), floats.frames());
    double worst = 0;
    for (size_t i = 0; i < floats.frames(); ++i)
        worst = std::max(worst, std::abs(double(pcm16.channels[0][i]) - double(floats.channels[0][i])));
    // One 16-bit step is 1/32768, so rounding may move a sample by at most half of that, about
    // 0.0000153. The added 1e-9 absorbs floating-point error in the comparison.
    EXPECT_LE(worst, 0.5 / 32768 + 1e-9);
    // The difference alone would also be small for two silent files.
    EXPECT_GT(host::Analyse(pcm16.channels, 48000).peak, 0.1);
}

TEST_F(ToolTest, EventLinesAreReadAsJsonAndAMalformedLineIsNamed) {
    const std::string good = Path("good.jsonl");
    // Any valid JSON: spacing, field order, whole floats, extra fields.
    std::ofstream(good) << "{ \"data\" : [144, 57, 100], \"frame\" : 4410.0, \"note\": \"A3\" }\n"
                        << "\n"
                        << "{\"frame\":30870,\"block\":60,\"delta\":150,\"data\":[128,57,0]}\n";
    Outcome r = Tool({"render", SawVoice(), "--events-in", good, "--seconds", "1", "-o", Path("x.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same note as --note gives, at the same samples.
    r = Tool({"render", SawVoice(), "--note", "A3@0.1+0.6", "--seconds", "1", "-o", Path("y.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    host::AudioBuffer events, note;
    std::string error;
    ASSERT_TRUE(host::ReadWav(Path("x.wav"), &events, &error)) << error;
    ASSERT_TRUE(host::ReadWav(Path("y.wav"), &note, &error)) << error;
    // Equality would also hold for two silent renders, so the sound itself is checked first.
    EXPECT_GT(host::Analyse(events.channels, 44100).peak, 0.1);
    EXPECT_EQ(events.channels, note.channels);

    const std::string bad = Path("bad.jsonl");
    // The comma between 60 and 100 is missing on the second line. The first line is valid, so the
    // message has to count lines to name the right one.
    std::ofstream(bad) << "{\"frame\": 0, \"data\": [144, 60, 100]}\n{\"frame\": 10, \"data\": [144, 60 100]}\n";
    r = Tool({"render", SawVoice(), "--events-in", bad, "-o", Path("x.wav")});
    EXPECT_EQ(r.status, 1);
    // Only the start is fixed; the JSON parser's own explanation follows, and the next check wants
    // a column in it.
    EXPECT_EQ(r.err.rfind("tonelathe render: " + bad + ": line 2: not JSON: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("column"), std::string::npos) << r.err;
}

TEST_F(ToolTest, InfoJsonIsOneObjectWithTheFieldsScriptsUse) {
    const Outcome r = Tool({"info", SawVoice(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // These are matched as raw text, so the spacing is part of what is tested, and in places so is
    // the order of fields: the object must open with effect_name, and Cutoff must be parameter 0.
    for (const char* field : {"{\"effect_name\":", "\"unique_id_text\":", "\"num_outputs\":1,", "\"is_synth\":true",
                              "\"can_do\":{\"receiveVstMidiEvent\":1,", "\"parameters\":[{\"index\":0,\"name\":\"Cutoff\","})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << " in " << r.out;
    // The first line end is also the last character, so the object takes exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST_F(ToolTest, ProgressShowsOnATerminalOnly) {
    ASSERT_EQ(Shell("command -v script").status, 0) << "script (util-linux) is missing";
    const std::vector<std::string> render = {"render", SawVoice(), "--note", "A3@0+1", "--seconds", "3", "-o", Path("x.wav")};
    // The command is put together here instead of through Tool because it is also run inside
    // script, which needs it as one string.
    std::string command = Quote(TL_TOOL);
    for (const auto& a : render) command += " " + Quote(a);

    // Not a terminal: nothing but the summary.
    Outcome r = Shell(command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A pseudo-terminal: redrawn lines, the last one complete.
    r = Shell("script -qec " + Quote(command) + " /dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\rrendering: "), std::string::npos) << r.out;
    // 3 s at 44100 Hz is 132300 frames. The last redraw has to show the full count, not the state
    // at some earlier update.
    EXPECT_NE(r.out.find("rendering: 132300 of 132300 frames (100%), "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("x real time"), std::string::npos) << r.out;
    // --quiet on a terminal.
    r = Shell("script -qec " + Quote(command + " --quiet") + " /dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("rendering:"), std::string::npos) << r.out;
    // Quiet removes the progress only; the line naming the written file stays.
    EXPECT_NE(r.out.find("wrote "), std::string::npos) << r.out;
}

TEST_F(ToolTest, ABundleIsStrippedAndCarriesItsPatch) {
    // The space in the name checks that the tool handles such a path through the whole bundling.
    const Outcome r = Tool({"bundle", SawVoice(), "-o", Path("My Synth")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string library = Path("My Synth.so");
    ASSERT_TRUE(std::filesystem::exists(library));
    EXPECT_TRUE(std::filesystem::exists(Path("My Synth.dat")));
    const Outcome sections = Shell("objdump -h " + Quote(library));
    ASSERT_EQ(sections.status, 0) << sections.err;
    // Finding .text shows that objdump really listed the sections, which gives the missing .debug
    // its meaning.
    EXPECT_NE(sections.out.find(".text"), std::string::npos);
    EXPECT_EQ(sections.out.find(".debug"), std::string::npos) << sections.out;
    // What the library carries reads back as the patch it was made from.
    const Outcome from_library = Tool({"dump", library});
    const Outcome from_text = Tool({"dump", SawVoice()});
    ASSERT_EQ(from_library.status, 0) << from_library.err;
    // Both dumps must be identical text. The search after it makes sure that they are not merely
    // both empty.
    EXPECT_EQ(from_library.out, from_text.out);
    EXPECT_NE(from_library.out.find("CContainer"), std::string::npos);
}

#endif

}  // namespace
}  // namespace tl::test
