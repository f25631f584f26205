/*
 * Reads and writes whole patch documents, taken from raw bytes, plain files or a resource inside a
 * plug-in library. ReadContents fills a temporary Contents, CheckStructure examines the object
 * tree, and only then does Adopt move everything into the document, so a failed read changes
 * nothing but error_. Adopt then registers skins, hands embedded files to the registry in plug-in
 * mode and starts the after-load step, in that order. WriteDocument emits fields in the order
 * ReadContents takes them, under the same version tests, so the two must change together.
 */
#include "document/model/document.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/archive/archive_writer.h"
#include "document/model/connection.h"
#include "document/model/embedded_file_store.h"
#include "document/model/library_resource.h"
#include "document/model/stored_form.h"
#include "platform/messages.h"
#include "registry/module_registry.h"

namespace tl::doc {

namespace {

constexpr uint16_t kDocumentResourceId = 165;
constexpr const char* kDocumentResourceType = "TL1";
// 180 bytes in all. No length is stored in front of the blocks, so the reader and the writer both
// rely on this figure.
constexpr size_t kObsoleteBlockBytes = 3 * 60;

// Compares the last three characters without regard to case: "Synth.DLL" passes, and a name
// shorter than three characters does not.
bool EndsWithDll(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    // The cast matters because std::tolower is undefined for the negative values a plain char can
    // hold.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == "dll";
}

void WriteFlag(archive::ArchiveWriter& ar, bool flag) { ar.WriteInt(flag ? 1 : 0); }

// Checks what the file cannot be trusted to have right: every connection is
// part of exactly one container and listed at both of its plugs, every plug
// a connection or link names belongs to a module of this document, and
// border links go both ways.
void CheckStructure(const CContainer& top) {
    std::unordered_set<const CPlug2*> plugs;
    std::unordered_set<const CLine2*> lines;
    // Containers wait in a list instead of being visited by recursion, so deep nesting in a file
    // costs no call stack.
    std::vector<const CContainer*> pending{&top};
    // The top container is a module as well, and connections may end at its own plugs.
    std::vector<const CUG*> modules{&top};
    while (!pending.empty()) {
        const CContainer* c = pending.back();
        pending.pop_back();
        for (const auto& child : c->children()) {
            if (auto* line = dynamic_cast<const CLine2*>(child.get())) {
                // The insert fails when the same connection was met before, whether in this
                // container or another one.
                if (!lines.insert(line).second) ThrowMalformed("a connection is listed twice in the containers");
            } else if (auto* module = dynamic_cast<const CUG*>(child.get())) {
                modules.push_back(module);
                if (auto* inner = dynamic_cast<const CContainer*>(module)) pending.push_back(inner);
            }
        }
    }
    // All plugs are gathered before any connection is checked, since its ends are looked up among
    // the modules of the whole document.
    for (const CUG* module : modules)
        for (const auto& plug : module->plugs()) plugs.insert(plug.get());

    auto lists = [](const CPlug2* plug, const CLine2* line) {
        const auto& list = plug->connections();
        return std::find(list.begin(), list.end(), line) != list.end();
    };
    for (const CLine2* line : lines) {
        // Both ends are looked up as bare addresses first; lists() below follows the pointers,
        // which is only sound for plugs known to be in the tree.
        if (!plugs.count(line->from()) || !plugs.count(line->to()))
            ThrowMalformed("a connection ends at a plug that belongs to no module");
        if (line->from() == line->to()) ThrowMalformed("a connection joins a plug to itself");
        if (!lists(line->from(), line) || !lists(line->to(), line))
            ThrowMalformed("a connection is not listed at both of its plugs");
    }
    for (const CPlug2* plug : plugs) {
        std::unordered_set<const CLine2*> seen;
        for (const CLine2* line : plug->connections()) {
            // Membership is tested before the connection is followed, as above. A null entry fails
            // here too, because the set holds none.
            if (!lines.count(line)) ThrowMalformed("a plug lists a connection that belongs to no container");
            if (line->from() != plug && line->to() != plug)
                ThrowMalformed("a plug lists a connection that does not end at it");
            // The search in lists() stops at the first match, so a repeated entry would go
            // unnoticed without this test.
            if (!seen.insert(line).second) ThrowMalformed("a plug lists the same connection twice");
        }
        // A border plug without a link is fine. If A links to B, B must link to A; B linking to a
        // third plug is refused.
        if (auto* io = dynamic_cast<const CPlugIO2*>(plug); io && io->link()) {
            if (!plugs.count(io->link()) || io->link()->link() != io)
                ThrowMalformed("a border plug's link does not lead back to it");
        }
    }
}

}  // namespace

// Holds everything read from a file until the whole of it has proved good. If reading throws, it
// is destroyed with what it owns and the document keeps its old state.
struct CTonelatheDocBase::Contents {
    bool refused = false;  // written by a newer release
    uint32_t version = 0;
    DocumentHeader header;
    std::vector<std::unique_ptr<imbedded_file>> embedded_files;
    std::vector<std::unique_ptr<SkinInfo>> skins;
    std::unique_ptr<CContainer> top;
    std::vector<std::unique_ptr<archive::Serializable>> unowned;
};

CTonelatheDocBase::CTonelatheDocBase(ReadingMode mode) : mode_(mode) {}

CTonelatheDocBase::~CTonelatheDocBase() = default;

// The stored number is divided by 100000 and shown with two decimals, so 120000 appears as V1.20.
std::string CTonelatheDocBase::NewerVersionMessage(uint32_t version) {
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", double(version) / 100000.0);
    return std::string("Load Cancelled.  File created by a newer version of Tonelathe (V") + number +
           "). See Tonelathe web site for latest version.";
}

bool CTonelatheDocBase::ReadDocumentFile(const std::filesystem::path& path) {
    auto source = archive::OpenFileSource(path);
    if (!source) {
        error_ = "cannot open " + path.string();
        return false;
    }
    if (!EndsWithDll(path)) {
        archive::ArchiveReader ar(std::move(source), DocumentClasses());
        return ReadFrom(ar);
    }
    // A plug-in library: its document resource is data like any other.
    std::vector<uint8_t> image(size_t(source->Remaining()));
    // A short read counts as failure, so the resource search never sees a partly filled image.
    if (source->Read(image.data(), image.size()) != image.size()) {
        error_ = "cannot read " + path.string();
        return false;
    }
    auto resource = FindLibraryResource(image, kDocumentResourceType, kDocumentResourceId);
    if (!resource) {
        error_ = path.filename().string() + " holds no patch document";
        return false;
    }
    // A document inside a library is read with the editor's rules whatever the mode: editor fields
    // are kept, and Adopt leaves the embedded files with the document. The object's own mode is
    // put back afterwards.
    ReadingMode mode = mode_;
    mode_ = ReadingMode::Editor;
    bool read = ReadDocument(*resource);
    mode_ = mode;
    return read;
}

bool CTonelatheDocBase::ReadDocument(std::span<const uint8_t> bytes) {
    archive::ArchiveReader ar(bytes, DocumentClasses());
    return ReadFrom(ar);
}

// Runs the read as one transaction. A refused document has already set error_, so it returns at
// once; an ArchiveError supplies its own text.
bool CTonelatheDocBase::ReadFrom(archive::ArchiveReader& ar) {
    try {
        Contents contents;
        ReadContents(ar, contents);
        if (contents.refused) return false;
        // Done after the read and its checks: this collects the objects that neither the embedded
        // files nor the top container took over.
        contents.unowned = ar.Commit();
        Adopt(std::move(contents));
        return true;
    } catch (const archive::ArchiveError& e) {
        error_ = e.what();
        return false;
    }
}

void CTonelatheDocBase::ReadContents(archive::ArchiveReader& ar, Contents& into) {
    int32_t stored = ar.ReadInt();
    // Refused before the conversion to unsigned, where -1 would become 4294967295 and be reported
    // as a newer release.
    if (stored < 0) ThrowMalformed("the document version " + std::to_string(stored) + " is negative");
    uint32_t v = uint32_t(stored);
    // 94720 itself is still accepted; 94721 is the first version refused. Nothing after the
    // version word is read then, as its layout is unknown.
    if (v > kNewestVersionWord) {
        platform::Messages().Show(NewerVersionMessage(v), platform::MessageIcon::Information);
        error_ = "the document was written by a newer release";
        into.refused = true;
        return;
    }
    // Must come before any object is read, because the objects' own Read methods choose their
    // fields by this version.
    ar.set_version(v);
    bool keep_editor = mode_ == ReadingMode::Editor;
    DocumentHeader& h = into.header;

    if (v > 82) {
        for (imbedded_file* file : ar.ReadObjectList<imbedded_file>()) {
            // Tells the reader that the object has an owner elsewhere, so that it does not come
            // back from Commit with a second one.
            ar.AdoptExternal(file);
            into.embedded_files.emplace_back(file);
        }
    }
    if (v > 15 && v < 49) h.obsolete.early_text = ar.ReadString();
    if (v > 20 && v < 48) h.obsolete.early_blocks = ar.ReadRaw(uint64_t(kObsoleteBlockBytes));
    // The editor's fields are read in both modes, since skipping one would shift every later
    // field. Only the editor mode stores them; the plug-in keeps the header's defaults.
    std::string editor_text = ar.ReadString();
    bool flag_a = v >= 9 ? ar.ReadInt() != 0 : false;
    bool flag_b = v > 19 ? ar.ReadInt() != 0 : true;
    bool hosted = v > 44 ? ar.ReadInt() != 0 : false;
    if (keep_editor) {
        h.editor_text = std::move(editor_text);
        h.editor_flag_a = flag_a;
        h.editor_flag_b = flag_b;
        h.hosted_plugin_option = hosted;
    }
    int32_t skins_embedded = 0;
    // Fields follow the order of the file, not of the version numbers tested. A version 60 file
    // has unique_id, flag_c, information_text and panel_size here, then the skin flag;
    // library_name, can_mono and the plug-in settings are absent and keep their defaults.
    if (v > 55) {
        h.unique_id = ar.ReadString();
        if (v > 61) {
            std::string library = ar.ReadString();
            if (keep_editor) h.library_name = std::move(library);
        }
        if (v > 57) {
            h.flag_c = ar.ReadInt() != 0;
            h.information_text = ar.ReadString();
        }
        if (v > 63) h.can_mono = ar.ReadInt() != 0;
        if (v > 56) h.panel_size = ar.ReadPointPair();
        if (v > 68) {
            h.plugin_flags = ar.ReadInt();
            h.program_count = ar.ReadInt();
            if (v > 70) h.vendor_text = ar.ReadString();
            if (v > 85) h.text_d = ar.ReadString();
            if (v < 94400) h.obsolete.middle_text = ar.ReadString();
            h.product_text = ar.ReadString();
        }
        skins_embedded = ar.ReadInt();
    }
    // The number of skins is stored only when the flag before it is not zero.
    if (skins_embedded != 0) {
        uint32_t n = ReadIntCount(ar, 5, "skins");
        for (uint32_t i = 0; i < n; ++i) {
            auto skin = std::make_unique<SkinInfo>();
            skin->ReadInPlace(ar);
            into.skins.push_back(std::move(skin));
        }
    }
    CContainer* top = ar.ReadObject<CContainer>();
    if (top != nullptr) {
        ar.AdoptExternal(top);
        into.top.reset(top);
        // Checked while the tree still belongs to the temporary contents, so a malformed one never
        // reaches the document. A file without a top container is accepted and has nothing to
        // check.
        CheckStructure(*top);
    }
    if (v > 10 && v < 16) h.obsolete.trailing_text = ar.ReadString();
    into.version = v;
}

// Takes over contents that passed every check. The steps build on each other: skins and embedded
// files must be in place before the modules run their after-load.
void CTonelatheDocBase::Adopt(Contents&& contents) {
    header = std::move(contents.header);
    file_version_ = contents.version;
    // The document counts as current once read, while file_version_ keeps the stored number for
    // writing it back in its own layout.
    version_ = kNewestVersionWord;
    embedded_files_ = std::move(contents.embedded_files);
    skins_.clear();
    // The old tree goes before the old unowned objects, which its modules may still refer to.
    top_ = std::move(contents.top);
    unowned_ = std::move(contents.unowned);
    // Skins join the registry only once the whole document is good, so a
    // failed read leaves nothing behind; a skin already registered under the
    // same name wins.
    for (auto& skin : contents.skins) skins_.push_back(skin_registry_->Register(std::move(skin)));
    error_.clear();
    // The plug-in hands what the document carries to the registry, which
    // keeps it for the process: libraries are written out, other files stay
    // in memory for file plugs. Before the modules' after-load, so a bank or
    // file embedded here is found when they open it.
    if (mode_ == ReadingMode::PlugIn && !embedded_files_.empty())
        if (ModuleRegistry* registry = CurrentRegistry())
            if (auto* store = dynamic_cast<EmbeddedFileStore*>(registry->OwnedEmbeddedFiles()))
                for (const std::filesystem::path& library : store->Accept(std::exchange(embedded_files_, {})))
                    registry->RegisterLibraryFile("", library.filename().string(), library.string());
    // The tree learns its document first, then each nested container is visited, and after-load
    // comes last.
    if (top_) {
        top_->set_document(this);
        std::vector<CContainer*> containers{top_.get()};
        while (!containers.empty()) {
            CContainer* c = containers.back();
            containers.pop_back();
            // The name passed in is the one already held, so the call counts for what the setter
            // does with it, now that the document's skins are registered.
            c->set_skin_name(c->skin_name());
            for (const auto& child : c->children())
                if (auto* inner = dynamic_cast<CContainer*>(child.get())) containers.push_back(inner);
        }
        top_->AfterLoad();
    }
}

// Replaces and destroys the former tree; null leaves the document empty. Neither the structure
// check nor the after-load step runs here.
void CTonelatheDocBase::set_top_container(std::unique_ptr<CContainer> top) {
    top_ = std::move(top);
    if (top_) top_->set_document(this);
}

// Looks only at direct children, in their stored order, and gives null when there is no top
// container or it holds no container.
CContainer* CTonelatheDocBase::patch_container() const {
    if (!top_) return nullptr;
    for (const auto& child : top_->children())
        if (auto* c = dynamic_cast<CContainer*>(child.get())) return c;
    return nullptr;
}

void CTonelatheDocBase::AddSkin(std::unique_ptr<SkinInfo> skin) {
    // The pointer kept is the one Register returns, which may be an earlier skin of the same name.
    skins_.push_back(skin_registry_->Register(std::move(skin)));
}

std::vector<uint8_t> CTonelatheDocBase::WriteDocument() const { return WriteDocument(file_version_); }

// Writes the layout of the version given. Fields that version lacks are dropped: version 50, for
// example, has no place for unique_id or the skins.
std::vector<uint8_t> CTonelatheDocBase::WriteDocument(uint32_t v) const {
    archive::ArchiveWriter ar;
    ar.set_version(v);
    const DocumentHeader& h = header;
    ar.WriteInt(int32_t(v));
    if (v > 82) {
        ar.WriteCount(embedded_files_.size());
        for (const auto& file : embedded_files_) ar.WriteObject(file.get());
    }
    if (v > 15 && v < 49) WriteText(ar, h.obsolete.early_text);
    if (v > 20 && v < 48) {
        std::vector<uint8_t> blocks = h.obsolete.early_blocks;
        // Forces exactly 180 bytes. A document that never had the blocks gets zeros, which keeps
        // the following fields where the reader looks for them.
        blocks.resize(kObsoleteBlockBytes);
        ar.WriteRaw(blocks);
    }
    WriteText(ar, h.editor_text);
    if (v >= 9) WriteFlag(ar, h.editor_flag_a);
    if (v > 19) WriteFlag(ar, h.editor_flag_b);
    if (v > 44) WriteFlag(ar, h.hosted_plugin_option);
    if (v > 55) {
        WriteText(ar, h.unique_id);
        if (v > 61) WriteText(ar, h.library_name);
        if (v > 57) {
            WriteFlag(ar, h.flag_c);
            WriteText(ar, h.information_text);
        }
        if (v > 63) WriteFlag(ar, h.can_mono);
        if (v > 56) ar.WritePointPair(h.panel_size);
        if (v > 68) {
            ar.WriteInt(h.plugin_flags);
            ar.WriteInt(h.program_count);
            if (v > 70) WriteText(ar, h.vendor_text);
            if (v > 85) WriteText(ar, h.text_d);
            if (v < 94400) WriteText(ar, h.obsolete.middle_text);
            WriteText(ar, h.product_text);
        }
        // The flag stands alone when there are no skins; the count follows only a 1, matching the
        // test in ReadContents.
        ar.WriteInt(skins_.empty() ? 0 : 1);
        if (!skins_.empty()) {
            ar.WriteInt(int32_t(skins_.size()));
            for (const SkinInfo* skin : skins_) skin->Write(ar);
        }
    }
    // Written even when null, since the reader expects an object at this place in every version.
    ar.WriteObject(top_.get());
    if (v > 10 && v < 16) WriteText(ar, h.obsolete.trailing_text);
    return ar.Close();
}

}  // namespace tl::doc
