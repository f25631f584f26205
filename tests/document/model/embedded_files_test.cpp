// Embedded files: safe names, extraction that never escapes its folder or
// silently replaces a different file, and the store that keeps the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "document/model/embedded_file_store.h"
#include "document_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    TempFolder() {
        path = fs::temp_directory_path() /
               ("tl_embedded_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::unique_ptr<imbedded_file> File(std::string path, std::vector<uint8_t> bytes) {
    auto f = std::make_unique<imbedded_file>();
    f->path = std::move(path);
    f->bytes = std::move(bytes);
    return f;
}

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFiles, OnlyBareFileNamesAreUsed) {
    struct Case {
        const char* stored;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\modules\\gain.tlp", "gain.tlp"}, {"../../etc/evil.dll", "evil.dll"}, {"..\\..\\x.dll", "x.dll"},
        {"plain.dll", "plain.dll"},           {"..", ""},                        {"a\\b\\..", ""},
        {"C:", ""},                            {"", ""},                          {"dir\\", ""},
        {"gain.dll.", ""},                     {"bad\x01name.dll", ""},           {"stream.dll:hidden", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.stored), c.name) << c.stored;
}

TEST(EmbeddedFiles, ExtractionWritesOnlyInsideItsFolderAndNeverReplacesSilently) {
    TempFolder folder;
    auto now = fs::file_time_type::clock::now();
    // Missing: written, under its bare name only.
    auto lib = File("..\\..\\gain.tlp", {1, 2, 3});
    ExtractResult first = Extract(*lib, folder.path, now);
    EXPECT_TRUE(first.written);
    EXPECT_EQ(first.path, folder.path / "gain.tlp");
    EXPECT_EQ(Contents(first.path), std::string("\1\2\3"));
    EXPECT_FALSE(fs::exists(folder.path.parent_path() / "gain.tlp"));
    // The same bytes: left alone.
    ExtractResult same = Extract(*lib, folder.path, now + std::chrono::hours(1));
    EXPECT_FALSE(same.written);
    EXPECT_EQ(same.path, first.path);
    // A different file at least as new as the reference: kept, as a newer library.
    auto changed = File("gain.tlp", {9, 9});
    fs::last_write_time(first.path, now);
    ExtractResult newer = Extract(*changed, folder.path, now - std::chrono::hours(1));
    EXPECT_FALSE(newer.written);
    EXPECT_EQ(Contents(first.path), std::string("\1\2\3"));
    // A different, older file: replaced, and the replacement is reported.
    ExtractResult replaced = Extract(*changed, folder.path, now + std::chrono::hours(1));
    EXPECT_TRUE(replaced.written);
    EXPECT_FALSE(replaced.problem.empty());
    EXPECT_EQ(Contents(first.path), std::string("\x09\x09"));
    // No usable name: nothing written.
    ExtractResult refused = Extract(*File("..", {1}), folder.path, now);
    EXPECT_TRUE(refused.path.empty());
    EXPECT_FALSE(refused.problem.empty());
}

TEST(EmbeddedFiles, StoreExtractsLibrariesKeepsTheRestAndIgnoresLaterDocuments) {
    TempFolder folder;
    platform::CapturingMessageSink messages;
    EmbeddedFileStore store;
    store.SetLibraryFolder(folder.path / "Bass", fs::file_time_type::clock::now());
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(File("C:\\x\\Gain.TLP", {7}));
    files.push_back(File("C:\\x\\kick.wav", {'R', 'I', 'F', 'F'}));
    files.push_back(File("C:\\x\\helper.dll", {8}));
    auto libraries = store.Accept(std::move(files));
    ASSERT_EQ(libraries.size(), 2u);
    EXPECT_EQ(libraries[0], folder.path / "Bass" / "Gain.TLP");
    EXPECT_EQ(store.size(), 1u);
    ASSERT_NE(store.FindByFileName("KICK.WAV"), nullptr);
    EXPECT_EQ(store.FindByFileName("Gain.TLP"), nullptr);
    // A later document's files are dropped while earlier ones remain.
    std::vector<std::unique_ptr<imbedded_file>> later;
    later.push_back(File("other.tlp", {1}));
    EXPECT_TRUE(store.Accept(std::move(later)).empty());
    EXPECT_FALSE(fs::exists(folder.path / "Bass" / "other.tlp"));
    EXPECT_EQ(store.size(), 1u);
}

TEST(EmbeddedFiles, DocumentKeepsItsFilesForWritingBack) {
    RegistryScope registry;
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(SampleDocument(94720)->WriteDocument()));
    ASSERT_EQ(doc.embedded_files().size(), 1u);
    EXPECT_EQ(doc.embedded_files()[0]->FileName(), "sample.wav");
    EXPECT_EQ(doc.embedded_files()[0]->Extension(), "wav");
}

// Read by the plug-in, a document's files go to the registry: a library is
// written to the folder of "dll" files, any other file is found in memory by
// the file services (a file plug's name that exists nowhere on disk), and a
// later document's files are dropped.
TEST(EmbeddedFiles, ThePlugInHandsTheDocumentsFilesToTheRegistry) {
    RegistryScope scope;
    TempFolder folder;
    platform::CapturingMessageSink messages;
    auto* store = dynamic_cast<EmbeddedFileStore*>(scope.registry.OwnedEmbeddedFiles());
    ASSERT_NE(store, nullptr);
    store->SetLibraryFolder(folder.path / "Bass", fs::file_time_type::clock::now());

    std::unique_ptr<CTonelatheDocBase> made = SampleDocument(94720);
    made->AddEmbeddedFile(File("C:\\modules\\Gain.tlp", {7, 7}));
    CTonelatheDocVST doc;
    ASSERT_TRUE(doc.ReadDocument(made->WriteDocument()));
    EXPECT_TRUE(doc.embedded_files().empty());
    EXPECT_EQ(Contents(folder.path / "Bass" / "Gain.tlp"), std::string("\x07\x07"));

    std::vector<uint8_t> bytes;
    ASSERT_EQ(scope.registry.ReadWholeFile("no-such-folder/SAMPLE", "wav", 1024, bytes),
              ModuleRegistry::FileRead::kRead);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 1, 2}));

    std::unique_ptr<CTonelatheDocBase> later = SampleDocument(94720);
    later->AddEmbeddedFile(File("C:\\modules\\other.mid", {'M'}));
    CTonelatheDocVST second;
    ASSERT_TRUE(second.ReadDocument(later->WriteDocument()));
    EXPECT_EQ(scope.registry.ReadWholeFile("other", "mid", 1024, bytes), ModuleRegistry::FileRead::kMissing);
    EXPECT_EQ(store->size(), 1u);
    // The "library" is no library, so its type cannot load, and the
    // module of an unregistered library type in each document says so.
    const auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text.rfind("Can't load TL Plugin(", 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find("Gain.tlp"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[1].text, "Can't load TL Plugin. >ExtGain");
    EXPECT_EQ(shown[2].text, "Can't load TL Plugin. >ExtGain");
}

}  // namespace
}  // namespace tl::doc::testing
