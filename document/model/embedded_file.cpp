/*
 * Stores files carried inside a document and writes them out to a folder. Read and Write keep the
 * path as it was stored; FileName and Extension derive their parts from it on demand. Extract
 * takes only a checked last component of that path, compares it with what the folder holds, and
 * replaces a file through a temporary one beside it.
 */
#include "document/model/embedded_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass imbedded_file::kClass = ArchiveClassOf<imbedded_file>("imbedded_file");

void imbedded_file::Read(archive::ArchiveReader& ar) {
    path = ar.ReadString();
    int32_t size = ar.ReadInt();
    // Checked before the conversion to unsigned, which would turn -1 into an enormous length.
    if (size < 0) ThrowMalformed("embedded file '" + path + "' has size " + std::to_string(size));
    bytes = ar.ReadRaw(uint64_t(size));
}

void imbedded_file::Write(archive::ArchiveWriter& ar) const {
    WriteText(ar, path);
    ar.WriteInt(int32_t(bytes.size()));
    ar.WriteRaw(bytes);
}

std::string imbedded_file::FileName() const {
    // Both separators are searched whatever the platform, so "C:\skins\a.bmp" gives "a.bmp"
    // everywhere.
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string imbedded_file::Extension() const {
    std::string name = FileName();
    // The last dot counts: "Kick.old.WAV" gives "wav". Only A to Z are lowered, independent of the
    // locale.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// Reduces a stored path to its last component, so "..\..\x.dll" becomes "x.dll". An empty result
// means the name is refused.
std::string SafeFileName(const std::string& stored_path) {
    size_t cut = stored_path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? stored_path : stored_path.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return {};
    // Windows ignores trailing dots and blanks, which would make "x.dll." name "x.dll".
    if (name.back() == '.' || name.back() == ' ') return {};
    return name;
}

namespace {

bool SameContents(const std::filesystem::path& target, const std::vector<uint8_t>& bytes) {
    std::ifstream in(target, std::ios::binary);
    if (!in) return false;
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sizes are compared first. The cast lets bytes above 127 match where plain char is signed.
    return data.size() == bytes.size() && std::equal(data.begin(), data.end(), bytes.begin(),
                                                     [](char a, uint8_t b) { return uint8_t(a) == b; });
}

}  // namespace

// On success path is set, and written tells whether the file was actually put there. A problem
// text alone does not mean failure, as replacing an older file also leaves one.
ExtractResult Extract(const imbedded_file& file, const std::filesystem::path& folder,
                      std::filesystem::file_time_type reference_time) {
    ExtractResult result;
    std::string name = SafeFileName(file.path);
    if (name.empty()) {
        result.problem = "the embedded file '" + file.path + "' has no usable file name";
        return result;
    }
    // Going through u8string makes the name's bytes count as UTF-8 rather than the platform's own
    // encoding.
    std::filesystem::path target = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::error_code ec;
    // Does not follow links, so a symbolic link at the target is reported as not a plain file.
    auto status = std::filesystem::symlink_status(target, ec);
    bool exists = !ec && std::filesystem::exists(status);
    if (exists) {
        if (!std::filesystem::is_regular_file(status)) {
            result.problem = "'" + name + "' exists in the folder and is not a plain file";
            return result;
        }
        if (SameContents(target, file.bytes)) {
            result.path = target;
            return result;
        }
        auto when = std::filesystem::last_write_time(target, ec);
        if (!ec && when >= reference_time) {
            // A file at least as new as the plug-in is taken to be a deliberate update.
            result.path = target;
            return result;
        }
        result.problem = "replaced the older, different file '" + name + "'";
    }
    // Write beside the target and rename, so a failed write never leaves a torn file.
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        // Closing flushes the last buffered bytes, so a full disk shows up in the test below.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            result.problem = "cannot write '" + name + "'";
            return result;
        }
    }
    // A failure here is not examined, since the rename that follows sets ec anew and decides the
    // outcome.
    if (exists) std::filesystem::remove(target, ec);  // rename does not replace on every platform
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        result.problem = "cannot write '" + name + "'";
        return result;
    }
    result.path = target;
    result.written = true;
    return result;
}

}  // namespace tl::doc
