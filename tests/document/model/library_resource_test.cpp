// A plug-in library named as a document: its patch resource is found by
// reading the file's bytes, never by loading the library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "document/model/library_resource.h"
#include "document_test_support.h"

namespace tl::doc::testing {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A minimal 32-bit library image with one resource section holding `data`
// under the named type and numeric identifier.
std::vector<uint8_t> LibraryImage(const std::string& type, uint16_t id, const std::vector<uint8_t>& data) {
    const size_t section_at = 0x200;
    const uint32_t section_rva = 0x1000;
    const size_t string_at = 88, data_at = 96 + type.size() * 2;
    std::vector<uint8_t> b(section_at + data_at + data.size(), 0);
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, 0x40);
    b[0x40] = 'P', b[0x41] = 'E';
    const size_t coff = 0x44, optional = coff + 20;
    Put16(b, coff, 0x14C);
    Put16(b, coff + 2, 1);    // one section
    Put16(b, coff + 16, 224);  // optional header size
    Put16(b, optional, 0x10B);
    Put32(b, optional + 92, 16);
    Put32(b, optional + 96 + 2 * 8, section_rva);
    Put32(b, optional + 96 + 2 * 8 + 4, uint32_t(b.size() - section_at));
    const size_t header = optional + 224;
    std::memcpy(&b[header], ".rsrc", 5);
    Put32(b, header + 8, uint32_t(b.size() - section_at));
    Put32(b, header + 12, section_rva);
    Put32(b, header + 16, uint32_t(b.size() - section_at));
    Put32(b, header + 20, uint32_t(section_at));
    const size_t r = section_at;
    Put16(b, r + 12, 1);  // root: one named entry
    Put32(b, r + 16, 0x80000000u | uint32_t(string_at));
    Put32(b, r + 20, 0x80000000u | 24);
    Put16(b, r + 24 + 14, 1);  // types: one identifier
    Put32(b, r + 40, id);
    Put32(b, r + 44, 0x80000000u | 48);
    Put16(b, r + 48 + 14, 1);  // languages
    Put32(b, r + 64, 1033);
    Put32(b, r + 68, 72);
    Put32(b, r + 72, section_rva + uint32_t(data_at));
    Put32(b, r + 76, uint32_t(data.size()));
    Put16(b, r + string_at, uint16_t(type.size()));
    for (size_t i = 0; i < type.size(); ++i) Put16(b, r + string_at + 2 + 2 * i, uint8_t(type[i]));
    std::copy(data.begin(), data.end(), b.begin() + std::ptrdiff_t(r + data_at));
    return b;
}

TEST(LibraryResource, FindsTheNamedResourceAndRejectsDamagedImages) {
    std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    std::vector<uint8_t> image = LibraryImage("TL1", 165, data);
    EXPECT_EQ(FindLibraryResource(image, "TL1", 165), data);
    EXPECT_EQ(FindLibraryResource(image, "tl1", 165), data);
    EXPECT_EQ(FindLibraryResource(image, "TL1", 166), std::nullopt);
    EXPECT_EQ(FindLibraryResource(image, "TL2", 165), std::nullopt);
    // Every truncation and every single damaged byte is refused or found, never read past the end.
    for (size_t cut = 0; cut < image.size(); ++cut) (void)FindLibraryResource({image.data(), cut}, "TL1", 165);
    for (size_t at = 0; at < image.size(); ++at) {
        std::vector<uint8_t> damaged = image;
        damaged[at] ^= 0xFF;
        (void)FindLibraryResource(damaged, "TL1", 165);
    }
}

TEST(LibraryResource, ALibraryNamedAsADocumentIsReadAsData) {
    RegistryScope registry;
    std::vector<uint8_t> document = SampleDocument(94720)->WriteDocument();
    auto folder = std::filesystem::temp_directory_path() /
                  ("tl_library_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return folder / name;
    };
    CTonelatheDocVST doc;
    ASSERT_TRUE(doc.ReadDocumentFile(write("Bass.DLL", LibraryImage("TL1", 165, document)))) << doc.error();
    // Read in the editor's mode, whatever the reader's own.
    EXPECT_EQ(doc.header.library_name, "demo.dll");
    EXPECT_EQ(doc.WriteDocument(), document);
    CTonelatheDocBase none;
    EXPECT_FALSE(none.ReadDocumentFile(write("Empty.dll", LibraryImage("XYZ", 165, document))));
    EXPECT_NE(none.error().find("holds no patch document"), std::string::npos);
    EXPECT_FALSE(none.ReadDocumentFile(write("Text.dll", {'n', 'o', 't'})));
    EXPECT_FALSE(none.ReadDocumentFile(folder / "missing.tl1"));
    CTonelatheDocBase plain;
    EXPECT_TRUE(plain.ReadDocumentFile(write("patch.tl1", document))) << plain.error();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace tl::doc::testing
