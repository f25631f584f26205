// Writes seed documents for the document fuzz target: one patch per module
// type (the module wired to the host where its plugs allow; a panel object
// on the patch's panel), the text fixtures of every layout the suites keep,
// and the demo patch with its skin folder; each text patch also as a plug-in
// library that carries it as its resource. Generated at test time so new
// module types become seeds by themselves.
//
//   make_document_seeds OUT_FOLDER SOURCE_ROOT
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "document/model/patch_text.h"
#include "editor/skin/skin_files.h"
#include "tests/shell/patch_maker.h"
#include "tests/support/library_image.h"

namespace {

using tl::test::PatchMaker;

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A patch holding one module of the type, its plugs wired to the host where
// the datatypes allow (audio and MIDI both ways), or one panel object.
bool OneModulePatch(const tl::Module_Info& type, std::vector<uint8_t>* bytes) {
    try {
        PatchMaker p;
        std::unique_ptr<tl::archive::Serializable> object =
            type.create_document_object ? type.create_document_object(type.id) : nullptr;
        if (object && !dynamic_cast<tl::doc::CUG*>(object.get())) {
            auto* panel_object = dynamic_cast<tl::doc::CDocOb*>(object.get());
            if (!panel_object) return false;
            object.release();
            p.patch->AddChild(std::unique_ptr<tl::doc::CDocOb>(panel_object));
            *bytes = p.Bytes();
            return true;
        }
        tl::doc::CUG* m = PatchMaker::Add(*p.patch, type.name.c_str());
        std::vector<tl::doc::CPlug2*> plugs;
        for (const auto& plug : m->plugs()) plugs.push_back(plug.get());
        for (tl::doc::CPlug2* plug : plugs) {
            const int32_t t = plug->datatype();
            if (t != tl::DT_FSAMPLE && t != tl::DT_MIDI) continue;
            try {
                if (plug->direction() == tl::DR_OUT) p.ToHost(*plug);
                if (plug->direction() == tl::DR_IN) p.FromHost(*plug);
            } catch (const std::exception&) {
                // Not every plug may be wired to the host: left unwired.
            }
        }
        p.document().header.plugin_flags = 1;
        *bytes = p.Bytes();
        return true;
    } catch (const std::exception&) {
        return false;  // a type that cannot be placed on its own
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_document_seeds OUT_FOLDER SOURCE_ROOT\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path root = argv[2];
    std::filesystem::create_directories(out);
    tl::test::RegistryUse registry;
    int written = 0;

    const tl::ModuleRegistry& types = *tl::CurrentRegistry();
    for (int32_t id = 0; id < types.size(); ++id) {
        std::vector<uint8_t> bytes;
        if (OneModulePatch(*types.Entry(id), &bytes)) {
            Write(out / ("type-" + std::to_string(id) + ".tl1"), bytes);
            ++written;
        }
    }

    // Text patches the suites and examples keep, in every layout they name.
    std::vector<std::filesystem::path> texts;
    for (const char* folder : {"tests", "examples", "bench"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder))
            if (e.path().extension() == ".tlt" || e.path().extension() == ".tlpatch") texts.push_back(e.path());
    for (const auto& path : texts) {
        // "skin-folder" lines name folders beside the text.
        tl::doc::PatchTextOptions options;
        options.read_skin_folder = [&](const std::string& name, const std::string& folder, std::string* why) {
            return tl::editor::ReadSkinFolder(path.parent_path() / std::filesystem::path(std::u8string(folder.begin(), folder.end())),
                                              name, why);
        };
        std::string error;
        auto document = tl::doc::BuildPatchText(ReadText(path), &error, options);
        if (!document) {
            std::cerr << path.string() << ": " << error << "\n";
            continue;
        }
        const std::vector<uint8_t> bytes = document->WriteDocument();
        Write(out / (path.stem().string() + ".tl1"), bytes);
        Write(out / (path.stem().string() + ".dll"), tl::test::LibraryImage("TL1", 165, bytes));
        written += 2;
    }
    std::cout << written << " seed documents in " << out.string() << "\n";
    return written > 0 ? 0 : 1;
}
