// A whole patch document: the header of plug-in-wide settings, embedded files
// and skins, and the top container that holds the patch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_types.h"
#include "document/model/container.h"
#include "document/model/embedded_file.h"
#include "document/model/skin_info.h"
#include "document/model/skin_manager.h"

namespace tl::doc {

// The plug-in-wide settings at the start of a document.
struct DocumentHeader {
    std::string editor_text;
    bool editor_flag_a = false;
    bool editor_flag_b = true;
    bool hosted_plugin_option = false;
    std::string unique_id;
    std::string library_name;
    bool flag_c = false;
    std::string information_text;
    bool can_mono = true;
    PointPair panel_size;  // width, height
    int32_t plugin_flags = 0;
    int32_t program_count = 16;
    std::string vendor_text;
    std::string text_d;
    std::string product_text;

    // Fields of older layouts that nothing uses, kept to write them back.
    struct Obsolete {
        std::string early_text;             // versions 16..48
        std::vector<uint8_t> early_blocks;  // versions 21..47: three blocks of 60 bytes
        std::string middle_text;            // versions 69..94399
        std::string trailing_text;          // versions 11..15
    } obsolete;

};

class CTonelatheDocBase {
public:
    // The plug-in reads every field but keeps none of the desktop editor's.
    enum class ReadingMode { Editor, PlugIn };

    explicit CTonelatheDocBase(ReadingMode mode = ReadingMode::Editor);
    virtual ~CTonelatheDocBase();
    CTonelatheDocBase(const CTonelatheDocBase&) = delete;
    CTonelatheDocBase& operator=(const CTonelatheDocBase&) = delete;

    // Reads a whole document. On failure the document is left as it was and
    // error() says why; a document from a newer release is refused with a
    // message to the user.
    bool ReadDocument(std::span<const uint8_t> bytes);
    // A file whose name ends in "dll" is a plug-in library: its embedded
    // document resource is read as data.
    bool ReadDocumentFile(const std::filesystem::path& path);
    const std::string& error() const { return error_; }

    // The document in the layout of the version it was read with (the newest
    // for a document made in memory).
    std::vector<uint8_t> WriteDocument() const;
    std::vector<uint8_t> WriteDocument(uint32_t version) const;

    // 94720 once a document is read; file_version() is what the file said.
    uint32_t version() const { return version_; }
    uint32_t file_version() const { return file_version_; }
    void set_file_version(uint32_t v) { file_version_ = v; }
    ReadingMode mode() const { return mode_; }

    CContainer* top_container() const { return top_.get(); }
    void set_top_container(std::unique_ptr<CContainer> top);
    // The first container inside the top container: the patch of an exported plug-in.
    CContainer* patch_container() const;

    const std::vector<std::unique_ptr<imbedded_file>>& embedded_files() const { return embedded_files_; }
    std::vector<std::unique_ptr<imbedded_file>> TakeEmbeddedFiles() { return std::move(embedded_files_); }
    void AddEmbeddedFile(std::unique_ptr<imbedded_file> file) { embedded_files_.push_back(std::move(file)); }
    // The skins this document carries, as registered with the skin registry.
    const std::vector<const SkinInfo*>& skins() const { return skins_; }
    void AddSkin(std::unique_ptr<SkinInfo> skin);

    DocumentHeader header;

    // The message shown when a document is newer than this reader.
    static std::string NewerVersionMessage(uint32_t version);

private:
    struct Contents;
    bool ReadFrom(archive::ArchiveReader& ar);
    void ReadContents(archive::ArchiveReader& ar, Contents& into);
    void Adopt(Contents&& contents);

    ReadingMode mode_;
    SkinManagerUse skin_registry_;
    uint32_t version_ = kNewestVersionWord;
    uint32_t file_version_ = kNewestVersionWord;
    std::unique_ptr<CContainer> top_;
    std::vector<std::unique_ptr<imbedded_file>> embedded_files_;
    std::vector<const SkinInfo*> skins_;
    // Objects the file held that nothing owns; later references may name them.
    std::vector<std::unique_ptr<archive::Serializable>> unowned_;
    std::string error_;

    static constexpr uint32_t kNewestVersionWord = 94720;
};

// The document as the plug-in reads it.
class CTonelatheDocVST final : public CTonelatheDocBase {
public:
    CTonelatheDocVST() : CTonelatheDocBase(ReadingMode::PlugIn) {}
};

// The class table of every class a document may hold.
void RegisterDocumentClasses(archive::ClassTable& table);
const archive::ClassTable& DocumentClasses();

}  // namespace tl::doc
