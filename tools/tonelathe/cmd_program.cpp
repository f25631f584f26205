// `tonelathe program`: program (.fxp) and bank (.fxb) files of a plug-in,
// made and read through the plug-in's own state chunk as a host does.
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "document/model/program_file.h"
#include "platform/services.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

// The size test must come first: with a text shorter than the tail, the subtraction would wrap to
// a huge offset. "a.fxb" against ".fxb" compares from offset 1. The match is case-sensitive, so
// ".FXB" is not taken for ".fxb".
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gets the plug-in into the wanted state first (state chunk, then program), then reads the chunk
// and the name back and wraps both in a file. A program of -1 means that none was asked for and
// the plug-in's current one is used.
int Save(const Args& args) {
    std::string patch, out, state_path, plugin_lib;
    int32_t program = -1;
    ArgCursor a(args);
    // Steps over "save", which RunProgram has already matched; otherwise it would be taken for
    // PATCH.
    a.Word();  // the action
    while (!a.Done()) {
        if (a.Option("--program")) program = int32_t(a.IntegerValue(0, INT32_MAX));
        else if (a.Option("--state")) state_path = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else {
            const std::string& word = a.Word();
            if (patch.empty()) patch = word;
            else if (out.empty()) out = word;
            else throw UsageError("too many arguments");
        }
    }
    if (patch.empty() || out.empty()) throw UsageError("save wants PATCH and OUT");
    // The ending of OUT alone decides between bank and program, and the choice runs through to
    // GetChunk and EncodeProgramFile below.
    const bool bank = EndsWith(out, ".fxb");
    if (!bank && !EndsWith(out, ".fxp")) throw UsageError("OUT must end in .fxp (a program) or .fxb (a bank)");

    std::string error;
    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("program", error);
    vst2::AEffect* fx = plugin->effect();
    if (!(fx->flags & vst2::effFlagsProgramChunks)) return Fail("program", "the plug-in keeps no state chunk");
    // The state goes in before the program is selected, so that --program picks from the restored
    // bank. Index 0 marks the chunk as a bank, the form in which Load's --save-state writes it.
    if (!state_path.empty()) {
        std::optional<platform::Bytes> state = platform::ReadWholeFile(state_path);
        if (!state) return Fail("program", "cannot read " + state_path);
        plugin->Dispatch(vst2::effSetChunk, 0, intptr_t(state->size()), state->data());
    }
    if (program >= 0) {
        // Programs count from 0, so a plug-in with 8 of them takes 0 to 7. The test has to wait
        // until here because the count comes from the loaded plug-in.
        if (program >= fx->numPrograms)
            return Fail("program", "--program " + std::to_string(program) + ": the plug-in has " +
                        std::to_string(fx->numPrograms) + " program(s)");
        plugin->Dispatch(vst2::effSetProgram, 0, program);
    }
    // True asks for the chunk of the current program alone, false for that of the whole bank.
    const std::vector<uint8_t> chunk = plugin->GetChunk(!bank);
    // An empty chunk counts as a refusal, and OUT is not touched.
    if (chunk.empty()) return Fail("program", "Save Disabled by plugin");
    // Read after effSetProgram, so it is the name of the program just selected.
    const std::string name = plugin->DispatchText(vst2::effGetProgramName, 0, 32);
    const std::vector<uint8_t> file = doc::EncodeProgramFile(bank, fx->uniqueID, name, chunk);
    if (!WriteBytes(out, file)) return Fail("program", "Couldn't open file. " + out);
    std::printf("wrote %s: %s of '%s', %zu bytes, chunk %zu bytes\n", out.c_str(), bank ? "bank" : "program",
                FourCCText(fx->uniqueID).c_str(), file.size(), chunk.size());
    return 0;
}

// Checks the file by itself, then against the plug-in, and only then changes the plug-in's state.
int Load(const Args& args) {
    std::string patch, in, state_out, plugin_lib;
    ArgCursor a(args);
    a.Word();  // the action
    while (!a.Done()) {
        if (a.Option("--save-state")) state_out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else {
            const std::string& word = a.Word();
            if (patch.empty()) patch = word;
            else if (in.empty()) in = word;
            else throw UsageError("too many arguments");
        }
    }
    if (patch.empty() || in.empty()) throw UsageError("load wants PATCH and FILE");
    // Read and decoded before the plug-in is loaded, so an unusable file fails without starting
    // one.
    const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(in);
    if (!bytes) return Fail("program", "cannot read " + in);
    doc::ProgramFileView view;
    if (doc::DecodeProgramFile(bytes->data(), bytes->size(), &view) != doc::ProgramFileLayout::kOk)
        return Fail("program", in + ": This file not compatible");

    std::string error;
    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("program", error);
    vst2::AEffect* fx = plugin->effect();
    // The file must carry this plug-in's ID or the container ID, which is accepted for whatever
    // plug-in is loaded.
    if (view.plugin_id != fx->uniqueID && view.plugin_id != doc::kContainerFileId)
        return Fail("program", in + ": This file not compatible (it is for '" + FourCCText(view.plugin_id) + "')");
    // The plug-in is handed a writable copy of its own rather than a pointer into the file's
    // bytes.
    std::vector<uint8_t> chunk(view.chunk, view.chunk + view.chunk_size);
    // The index tells the plug-in what the chunk holds: 0 a bank, 1 the current program.
    plugin->Dispatch(vst2::effSetChunk, view.bank ? 0 : 1, intptr_t(chunk.size()), chunk.data());
    // Only a program file's name is applied. It is copied first because the call takes a pointer
    // to writable text.
    if (!view.bank) {
        std::string name = view.program_name;
        plugin->Dispatch(vst2::effSetProgramName, 0, 0, name.data());
    }
    // Messages do not stop the run here: a requested state is still written, and the exit code
    // turns to 1 at the end.
    for (const std::string& text : plugin->messages) Say("program", "the plug-in says: " + text);
    if (!state_out.empty()) {
        const std::vector<uint8_t> state = plugin->GetChunk(false);
        if (state.empty() || !WriteBytes(state_out, state)) return Fail("program", "cannot write " + state_out);
        std::printf("state %s: %zu bytes (bank)\n", state_out.c_str(), state.size());
    }
    std::printf("loaded %s into '%s': %s\n", in.c_str(), FourCCText(fx->uniqueID).c_str(),
                view.bank ? "every program" : "the current program");
    return plugin->messages.empty() ? 0 : 1;
}

// Works from the file alone, without a plug-in. args[0] is "show" itself, so two arguments mean
// exactly one FILE.
int Show(const Args& args) {
    if (args.size() != 2) throw UsageError("show wants one FILE");
    const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(args[1]);
    if (!bytes) return Fail("program", "cannot read " + args[1]);
    doc::ProgramFileView view;
    if (doc::DecodeProgramFile(bytes->data(), bytes->size(), &view) != doc::ProgramFileLayout::kOk)
        return Fail("program", args[1] + ": not a program or bank file, or a damaged one");
    std::printf("%s: %s for '%s'", args[1].c_str(), view.bank ? "bank" : "program", FourCCText(view.plugin_id).c_str());
    if (!view.bank) std::printf(", name '%s'", view.program_name.c_str());
    std::printf(", chunk %zu bytes\n", view.chunk_size);
    return 0;
}

}  // namespace

// Passes the arguments on whole, action included, which is why Save and Load skip a word and Show
// counts two. The empty test must precede any look at args[0].
int RunProgram(const Args& args) {
    if (args.empty()) throw UsageError("which: save, load or show?");
    if (args[0] == "save") return Save(args);
    if (args[0] == "load") return Load(args);
    if (args[0] == "show") return Show(args);
    throw UsageError("unknown action " + args[0]);
}

}  // namespace tl::cli
