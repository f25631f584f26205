// A plug-in library named as a document: its patch resource is found by
// reading the file's bytes, never by loading the library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "document/model/library_resource.h"
#include "document_test_support.h"
#include "tests/support/library_image.h"

namespace tl::doc::testing {
namespace {

using test::LibraryImage;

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
