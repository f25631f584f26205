/*
 * Turns the command line into one call of a command's Run function and its outcome into the exit
 * status. main installs the message sink first, answers requests for help, then looks the first
 * word up in kCommands and runs that entry with the words after it. The same table feeds the help
 * texts and the dispatch, so a command that is not in it can be neither listed nor run. Commands
 * report by return value or exception: a UsageError brings the reason, the usage and status 2,
 * another std::exception status 1.
 */
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/messages.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/panel_script.h"

namespace tl::cli {

namespace {

// Ends both the usage of a single command and the overview, so it has to hold for all of them.
constexpr const char* kPatchNote =
    "PATCH is a patch text, a patch document or a plug-in library, told apart by their content.\n"
    "Exit status: 0 done, 1 failed (the reason on stderr), 2 wrong usage.\n";

// The tool's one list of commands, in the order help shows them.
const std::vector<Command> kCommands = {
    {"render", "plays notes, MIDI files or events through a plug-in and writes the audio",
     "render PATCH -o OUT [options]\n"
     "  -o OUT                  the audio file: WAVE, or FLAC for a .flac name\n"
     "  --format F              16, 24 or float (WAVE; float is the default), or flac (24-bit)\n"
     "  --seconds S             length (default 2)\n"
     "  --rate HZ, --block N    sample rate (44100) and host block size (512)\n"
     "  --midi FILE.mid         a standard MIDI file to play\n"
     "  --note KEY@SECONDS[+LENGTH][:VELOCITY]   a note, e.g. C4@0+1:100 (repeatable)\n"
     "  --events-in FILE.jsonl  stamped MIDI, one JSON object a line: {\"frame\":F,\"data\":[S,D1,D2]}\n"
     "  --events-out FILE.jsonl the MIDI the plug-in sends, in the same form\n"
     "  --input IN.wav          the host's input channels\n"
     "  --param INDEX=VALUE[@FRAME]   a host parameter write (repeatable)\n"
     "  --program N             the program to select before playing\n"
     "  --state FILE, --save-state FILE, --preset   state chunks in and out (--preset: one program)\n"
     "  --meters FILE.jsonl     what the patch's meters hand their displays\n"
     "  --until-stop            end when the patch asks to stop (--seconds is then the most)\n"
     "  --plugin LIB            the plug-in library that carries a patch text or document\n"
     "  --quiet                 no progress line on a terminal",
     RunRender},
    {"info", "everything a host sees of a plug-in",
     "info PATCH [--json] [--plugin LIB]\n"
     "  --json                  one JSON object on stdout",
     RunInfo},
    {"check", "drives a plug-in as a strict host does, one line per check",
     "check PATCH [--quick] [--plugin LIB]\n"
     "  --quick                 the short form of the longer checks",
     RunCheck},
    {"bundle", "a plug-in library that carries a patch, ready for a host's plug-in folder",
     "bundle PATCH -o DIR/NAME [--plugin LIB]\n"
     "  writes DIR/NAME.so (with DIR/NAME.dat beside it) or DIR/NAME.dll (the patch inside)",
     RunBundle},
    {"program", "program (.fxp) and bank (.fxb) files through the plug-in's state chunk",
     "program save PATCH OUT.fxp|OUT.fxb [--program N] [--state FILE] [--plugin LIB]\n"
     "       tonelathe program load PATCH FILE.fxp|FILE.fxb [--save-state FILE] [--plugin LIB]\n"
     "       tonelathe program show FILE.fxp|FILE.fxb",
     RunProgram},
    {"panel", "the plug-in's panel, drawn by the plug-in itself, as a PNG",
     "panel PATCH -o PANEL.png [--plugin LIB] [--events-out FILE.jsonl] [--save-state FILE] [input...]\n"
     "  input, applied in the order given before the picture is taken:\n"
     TL_PANEL_SCRIPT_USAGE
     "  --events-out FILE.jsonl the automation the input caused, one JSON object a line\n"
     "  --save-state FILE       the plug-in's state (a bank chunk) after the input",
     RunPanel},
    {"editor", "the plug-in's editor in a window, as a host opens it, as a PNG of the screen",
     "editor PATCH --shot SHOT.png [--plugin LIB] [--idle-ms N] [--play] [--events-out FILE.jsonl] [input...]\n"
     "  needs a display: an X server (DISPLAY) on Linux\n"
     "  --idle-ms N             how long the host's idle loop runs before the picture (200)\n"
     "  --play                  the host plays the plug-in in real time meanwhile (inputs silent)\n"
     "  input, sent to the editor's window as window events, in the order given:\n"
     TL_PANEL_SCRIPT_USAGE
     "  --events-out FILE.jsonl the automation the host received, one JSON object a line",
     RunEditor},
    {"build", "a patch document from its text form", "build TEXT -o DOCUMENT", RunBuild},
    {"dump", "a patch as readable text (of a document, a text or a plug-in library)", "dump PATCH", RunDump},
    {"exports", "entry points and the instance a host would get", "exports LIB", RunExports},
    {"modules", "module types, whether each is built, their plugs", "modules [--plugs]", RunModules},
};

// The prefix and the line end after the usage come from here, so a usage text starts with the
// command's own name and ends without a newline. Further lines in it bring their own indent. The
// stream is the caller's choice: stdout for help that was asked for, stderr after an error.
void PrintUsage(FILE* to, const Command& c) { std::fprintf(to, "usage: tonelathe %s\n%s", c.usage, kPatchNote); }

void PrintOverview(FILE* to) {
    std::fprintf(to,
                 "usage: tonelathe COMMAND [ARGS]\n"
                 "       tonelathe help COMMAND, or tonelathe COMMAND --help: the command's usage\n\ncommands:\n");
    // Names are padded to nine columns. A longer one would not be cut, but would push its summary
    // out of line.
    for (const Command& c : kCommands) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(to, "\n%s", kPatchNote);
}

// Matches whole words only, so "--helpful" is left for the command to judge.
bool IsHelp(const char* a) { return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0; }

// A command-line tool shows the plug-in's messages as lines on stderr.
class StderrSink final : public platform::MessageSink {
public:
    // The view need not end in a zero byte, so it is copied into a string before it goes to a C
    // function. The text is passed as an argument, never as the format, so a percent sign in it
    // prints as it is. The icon is ignored.
    void Show(std::string_view text, platform::MessageIcon) override {
        const std::string line = OneLine(std::string(text));
        std::fprintf(stderr, "%s\n", line.c_str());
    }
};

}  // namespace

const std::vector<Command>& Commands() { return kCommands; }

// An exact, case-sensitive search. The pointer leads into the constant table and stays valid while
// the program runs; nullptr means no such command.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace tl::cli

int main(int argc, char** argv) {
    using namespace tl::cli;
    // Static because its address is handed over: the object must still exist for messages that
    // come after main's locals are gone.
    static StderrSink sink;
    tl::platform::SetMessageSink(&sink);
    // Running without a command is an error, so the list goes to stderr with 2; asking for help
    // gives the same list on stdout with 0.
    if (argc < 2) {
        PrintOverview(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (IsHelp(argv[1]) || first == "help") {
        if (argc == 2) {
            PrintOverview(stdout);
            return 0;
        }
        const Command* c = FindCommand(argv[2]);
        // Exactly one name is accepted. For "help render info" the first name is found, but argc
        // is 4 and the answer is "one COMMAND at a time". An unknown name is reported as such even
        // when more words follow.
        if (c == nullptr || argc > 3) {
            std::fprintf(stderr, "tonelathe help: %s\n", c ? "one COMMAND at a time" : "no such command");
            PrintOverview(stderr);
            return 2;
        }
        PrintUsage(stdout, *c);
        return 0;
    }
    const Command* c = FindCommand(first);
    if (c == nullptr) {
        std::fprintf(stderr, "tonelathe: unknown command '%s'\n", argv[1]);
        PrintOverview(stderr);
        return 2;
    }
    // Looks at every word before anything runs, so "render PATCH --help" prints the usage and
    // renders nothing. The word counts wherever it stands, even in the place of an option's value.
    for (int i = 2; i < argc; ++i)
        if (IsHelp(argv[i])) {
            PrintUsage(stdout, *c);
            return 0;
        }
    // The order of the handlers matters: UsageError is itself a std::exception, so behind the
    // general handler it would never be reached, and wrong usage would end with 1 and no usage
    // text.
    try {
        // Program and command name are left out: for "tonelathe program save P OUT", args[0] is
        // "save".
        const int status = c->run(Args(argv + 2, argv + argc));
        std::fflush(stdout);
        return status;
    } catch (const UsageError& e) {
        Say(c->name, e.what());
        PrintUsage(stderr, *c);
        return 2;
    } catch (const std::exception& e) {
        return Fail(c->name, e.what());
    }
}
