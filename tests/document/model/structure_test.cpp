// The patch tree: load order, connections at both ends, border links, the
// connect rules, and malformed structures that must fail as archive errors.
#include <gtest/gtest.h>

#include <functional>

#include "document_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

// Writes whatever fields a test needs under a real class name.
class FakeObject final : public archive::Serializable {
public:
    // The callback runs only when the writer reaches the object, so a lambda may refer to things
    // that are filled in later. The class is held by reference and must outlive the fake.
    FakeObject(const archive::ArchiveClass& cls, std::function<void(archive::ArchiveWriter&)> write)
        : cls_(cls), write_(std::move(write)) {}
    const archive::ArchiveClass& archive_class() const override { return cls_; }
    // Fakes are only written. Reading creates the real class stored under the same name.
    void Read(archive::ArchiveReader&) override {}
    void Write(archive::ArchiveWriter& ar) const override { write_(ar); }

private:
    const archive::ArchiveClass& cls_;
    std::function<void(archive::ArchiveWriter&)> write_;
};

// A version-94720 document with an empty header and the given top object.
std::vector<uint8_t> DocumentAround(const archive::Serializable& top) {
    // The version goes to the writer and also into the document as its first int. The fields carry
    // no tags, so the order of the calls is the format: one missing or extra field would shift
    // everything after it.
    archive::ArchiveWriter ar;
    ar.set_version(94720);
    ar.WriteInt(94720);
    ar.WriteCount(0);
    ar.WriteWideString("");
    for (int i = 0; i < 3; ++i) ar.WriteInt(0);
    ar.WriteWideString("");                     // unique id
    ar.WriteWideString("");                     // library
    ar.WriteInt(0);                             // flag C
    ar.WriteWideString("");                     // information
    ar.WriteInt(1);                             // can mono
    ar.WritePointPair({});                      // panel
    ar.WriteInt(0);                             // flags
    ar.WriteInt(16);                            // programs
    for (int i = 0; i < 3; ++i) ar.WriteWideString("");  // vendor, text D, product
    ar.WriteInt(0);                             // no skins
    ar.WriteObject(&top);
    return ar.Close();
}

// Writes the fields that a plain module and a container have in common, plugs included. An object
// that was already written is stored as a reference, so plugs may point at each other or back to
// their owner without endless nesting.
void WriteModuleFields(archive::ArchiveWriter& ar, const std::string& type, const std::vector<const archive::Serializable*>& plugs,
                       const std::string& title) {
    ar.WriteWideString(type);
    ar.WriteCount(plugs.size());
    for (auto* p : plugs) ar.WriteObject(p);
    ar.WriteWideString(title);
    ar.WriteWord(0);
    ar.WriteRect({0, 0, 20, 20});
}

// Writes what follows the list of children in a container. The values are the ones a fresh
// container would write, "Patch 1" to "Patch 128" among them, because the reverse-order test
// compares the whole file with the output of WriteDocument.
void WriteContainerTail(archive::ArchiveWriter& ar) {
    ar.WriteRect({});
    ar.WriteRect({});
    ar.WritePointPair({});
    ar.WritePointPair({});
    ar.WriteInt(0);
    ar.WriteWideString("default");
    std::vector<std::string> names;
    for (int i = 1; i <= 128; ++i) names.push_back("Patch " + std::to_string(i));
    ar.WriteStringArray(names, true);
    ar.WriteInt(0);
}

// A top container whose children are written by `children`.
std::vector<uint8_t> TopWithChildren(std::function<void(archive::ArchiveWriter&)> children) {
    // The callback must write the number of children itself, before the objects. That is what lets
    // the malformed cases give a count that is negative. Both lambdas are used up before this
    // function returns, so capturing by reference holds.
    FakeObject top(CContainer::kClass, [&](archive::ArchiveWriter& ar) {
        WriteModuleFields(ar, "BI3", {}, "Main");
        children(ar);
        WriteContainerTail(ar);
    });
    return DocumentAround(top);
}

// If the read succeeds after all, the failure is recorded but the caller still gets a text,
// usually one that then fails its own search.
std::string ReadError(const std::vector<uint8_t>& bytes) {
    CTonelatheDocBase doc;
    EXPECT_FALSE(doc.ReadDocument(bytes));
    return doc.error();
}

TEST(Structure, ModulesComeBackInReverseFileOrderThenConnections) {
    RegistryScope registry;
    FakeObject a(CUG::kClass, [](auto& ar) { WriteModuleFields(ar, "BI71", {}, "A"); });
    FakeObject b(CUG::kClass, [](auto& ar) { WriteModuleFields(ar, "BI71", {}, "B"); });
    FakeObject c(CUG::kClass, [](auto& ar) { WriteModuleFields(ar, "BI71", {}, "C"); });
    auto bytes = TopWithChildren([&](archive::ArchiveWriter& ar) {
        ar.WriteInt(3);
        for (auto* m : {&a, &b, &c}) ar.WriteObject(m);
    });
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(bytes)) << doc.error();
    std::vector<std::string> titles;
    for (const auto& child : doc.top_container()->children()) titles.push_back(static_cast<CUG*>(child.get())->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"C", "B", "A"}));
    // Children are held in reverse of the file, so getting the same bytes back means that writing
    // reverses them once more.
    EXPECT_EQ(doc.WriteDocument(), bytes);
}

TEST(Structure, EveryConnectionIsListedAtBothPlugsAndBorderPlugsAreLinked) {
    RegistryScope registry;
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(SampleDocument(94720)->WriteDocument())) << doc.error();
    int connections = 0;
    // Containers still to be visited wait in this list instead of in recursion, so nested patches
    // are covered and the total of three counts connections at all levels.
    std::vector<const CContainer*> containers{doc.top_container()};
    while (!containers.empty()) {
        const CContainer* c = containers.back();
        containers.pop_back();
        bool seen_connection = false;
        for (const auto& child : c->children()) {
            if (auto* line = dynamic_cast<const CLine2*>(child.get())) {
                seen_connection = true;
                ++connections;
                // A connection is held once as a child but must be listed by the plug at either
                // end; a listing at one end only would fail here.
                for (const CPlug2* end : {line->from(), line->to()}) {
                    const auto& list = end->connections();
                    EXPECT_NE(std::find(list.begin(), list.end(), line), list.end());
                }
            } else {
                EXPECT_FALSE(seen_connection) << "connections stay after the other children";
                if (auto* inner = dynamic_cast<const CContainer*>(child.get())) containers.push_back(inner);
            }
        }
    }
    EXPECT_EQ(connections, 3);

    // The patch's outer plug toward the host leads to an inner plug of the
    // same name on its "IO Mod", with opposite direction words.
    CContainer* patch = doc.patch_container();
    auto* outer = dynamic_cast<CPlugIO2*>(patch->plugs()[0].get());
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(outer->link(), nullptr);
    // The two words differ because the signal is seen from two sides: what leaves the patch
    // outside enters the IO module inside.
    EXPECT_EQ(outer->direction_word(), CPlugIO2::kOut);
    EXPECT_EQ(outer->link()->direction_word(), CPlugIO2::kIn);
    EXPECT_EQ(outer->name(), "Out");
    EXPECT_EQ(outer->link()->name(), "Out");
    EXPECT_EQ(outer->link()->owner()->type_id(), "BI4");
    EXPECT_EQ(outer->datatype(), DT_FSAMPLE);
    // One spare on each side, right after the border plugs; a container's
    // fixed plugs follow.
    const CUG* io = outer->link()->owner();
    // One border plug and one spare: the module that ends the link has nothing else.
    ASSERT_EQ(io->plugs().size(), 2u);
    EXPECT_TRUE(io->plugs()[1]->is_spare());
    EXPECT_EQ(io->plugs()[1]->name(), "Spare");
    EXPECT_EQ(patch->plugs()[1]->description_index(), 0);
    EXPECT_TRUE(dynamic_cast<CPlugIO2*>(patch->plugs()[1].get())->link() == nullptr);
    // How many descriptions the container type has depends on the registry in use, so the spare
    // and the "Polyphony" plug are checked only when there are three.
    if (patch->module_type()->descriptions.size() == 3) {
        EXPECT_TRUE(patch->plugs()[1]->is_spare());
        EXPECT_EQ(patch->plugs()[2]->name(), "Polyphony");
    }
}

TEST(Structure, ConnectRulesRefuseWithTheirMessages) {
    RegistryScope registry;
    CContainer top;
    // The modules go into a nested container rather than the top, so the parent check below can
    // tell that a new connection lands beside the modules it joins.
    CContainer* box = Add(top, std::make_unique<CContainer>());
    auto module_with = [&](std::vector<std::pair<int32_t, int32_t>> plugs) {
        auto m = std::make_unique<CUG>();
        for (auto [direction, datatype] : plugs) {
            auto p = std::make_unique<CPlugControled>();
            p->set_direction(direction);
            p->set_datatype(datatype);
            m->AddPlug(std::move(p));
        }
        // The container takes ownership; the plain pointer stays valid as long as `box` keeps the
        // module.
        return Add(*box, std::move(m));
    };
    CUG* source = module_with({{DR_OUT, DT_DOUBLE}, {DR_OUT, DT_TEXT}, {DR_OUT, DT_FSAMPLE}});
    CUG* sink = module_with({{DR_IN, DT_DOUBLE}, {DR_IN, DT_FSAMPLE}, {DR_IN, DT_DOUBLE}});
    CUG* other = module_with({{DR_OUT, DT_DOUBLE}, {DR_OUT, DT_FSAMPLE}});
    auto plug = [](CUG* m, int i) -> CPlug2& { return *m->plugs()[size_t(i)]; };

    platform::CapturingMessageSink messages;
    struct Case {
        CPlug2 *a, *b;
        const char* message;  // null: connects
    };
    // The cases run in order on the same plugs, and later ones rely on earlier connections. The
    // third fills input 0 of the sink, so the fourth and fifth are refused. The fifth repeats a
    // connection that exists, yet gets kOneInputOnly: that check comes before the one for
    // duplicates, so kAlreadyConnected appears only for audio, where an input takes several wires.
    const Case cases[] = {
        {&plug(source, 0), &plug(other, 0), connect_messages::kSameDirection},
        {&plug(source, 1), &plug(sink, 0), connect_messages::kDifferentTypes},
        {&plug(sink, 0), &plug(source, 0), nullptr},
        {&plug(other, 0), &plug(sink, 0), connect_messages::kOneInputOnly},
        {&plug(source, 0), &plug(sink, 0), connect_messages::kOneInputOnly},
        {&plug(source, 2), &plug(sink, 1), nullptr},
        {&plug(other, 1), &plug(sink, 1), nullptr},  // audio inputs take many wires
        {&plug(source, 2), &plug(sink, 1), connect_messages::kAlreadyConnected},
    };
    for (const Case& c : cases) {
        CLine2* line = Connect(*c.a, *c.b);
        auto shown = messages.Taken();
        if (c.message == nullptr) {
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(shown.empty());
            // The third case passes the input first, yet `from` is the output: Connect sorts the
            // ends by direction, not by argument order.
            EXPECT_EQ(line->from()->direction(), DR_OUT);
            EXPECT_EQ(line->to()->direction(), DR_IN);
            EXPECT_EQ(line->parent(), box);
        } else {
            EXPECT_EQ(line, nullptr);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.message);
            EXPECT_EQ(shown[0].icon, platform::MessageIcon::None);
        }
    }
    // A plug with itself is refused without a message, so this check comes before the one for
    // equal directions, which would have shown its text.
    EXPECT_EQ(Connect(plug(source, 0), plug(source, 0)), nullptr);
    EXPECT_TRUE(messages.Taken().empty());
    // New connections go to the end of the list, which keeps them after the modules.
    EXPECT_EQ(box->children().back()->is_connection(), true);
}

TEST(Structure, IoModulesOnlyGoInsideAContainerWithAParent) {
    RegistryScope registry;
    CContainer top;
    platform::CapturingMessageSink messages;
    // The top container has no parent, so the module is refused and null comes back. A container
    // may still be added to the same top, and once inside it has a parent and accepts the IO
    // module.
    EXPECT_EQ(AddModule(top, NewModule("BI4")), nullptr);
    auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "IO Modules can only be put inside a Container");
    CContainer* inner = static_cast<CContainer*>(AddModule(top, NewModule("BI3")));
    EXPECT_NE(AddModule(*inner, NewModule("BI4")), nullptr);
}

TEST(Structure, MalformedTreesAreArchiveErrors) {
    RegistryScope registry;
    FakeObject module(CUG::kClass, [](auto& ar) { WriteModuleFields(ar, "BI71", {}, "M"); });
    FakeObject file(imbedded_file::kClass, [](auto& ar) {
        ar.WriteWideString("x");
        ar.WriteInt(0);
    });
    EXPECT_NE(ReadError(TopWithChildren([](auto& ar) {
                  ar.WriteInt(1);
                  ar.WriteObject(nullptr);
              })).find("null child"),
              std::string::npos);
    EXPECT_NE(ReadError(TopWithChildren([&](auto& ar) {
                  ar.WriteInt(1);
                  // The class is a real one that the archive can create, but not one that may be a
                  // child, so the message names it.
                  ar.WriteObject(&file);
              })).find("imbedded_file"),
              std::string::npos);
    EXPECT_NE(ReadError(TopWithChildren([&](auto& ar) {
                  ar.WriteInt(2);
                  ar.WriteObject(&module);
                  // The second write stores a reference, so the reader meets one object twice;
                  // accepting it would give the module two places that own it.
                  ar.WriteObject(&module);
              })).find("owned twice"),
              std::string::npos);
    // The count is signed, so a negative one must be caught before it is used as a number of
    // children. Nothing is written in place of the children.
    EXPECT_NE(ReadError(TopWithChildren([&](auto& ar) { ar.WriteInt(-1); })).find("count"), std::string::npos);

    // A connection that its plugs list but no container holds.
    FakeObject in_plug(CPlugControled::kClass, [](auto&) {});
    FakeObject line(CLine2::kClass, [&](auto& ar) {
        ar.WriteWideString("BI42");
        ar.WriteObject(&in_plug);
        ar.WriteObject(&in_plug);
    });
    // The plug is written through its module, and writes the connection it lists in turn, so the
    // connection is reached from the plug side alone: the container counts one child, the module.
    FakeObject out_plug(CPlugControled::kClass, [&](auto& ar) {
        ar.WriteShort(0);
        ar.WriteWideString("");
        ar.WriteCount(1);
        ar.WriteObject(&line);
        ar.WriteWideString("p");
        ar.WriteInt(DR_OUT);
        ar.WriteInt(DT_FSAMPLE);
    });
    FakeObject wired(CUG::kClass, [&](auto& ar) { WriteModuleFields(ar, "BI71", {&out_plug}, "W"); });
    // Any error text will do here; the wording is left open.
    EXPECT_NE(ReadError(TopWithChildren([&](auto& ar) {
                  ar.WriteInt(1);
                  ar.WriteObject(&wired);
              })).size(),
              0u);

    // A border link that does not lead back.
    FakeObject lonely(CPlugIO2::kClass, [](auto& ar) {
        ar.WriteShort(0);
        ar.WriteWideString("");
        ar.WriteCount(0);
        ar.WriteWideString("Spare");
        ar.WriteWord(2);
        ar.WriteObject(nullptr);
    });
    FakeObject linking(CPlugIO2::kClass, [&](auto& ar) {
        ar.WriteShort(0);
        ar.WriteWideString("");
        ar.WriteCount(0);
        ar.WriteWideString("In");
        ar.WriteWord(0);
        // The target is first written in full at this place, inside the plug that links to it; its
        // later entry in the module's plug list is only a reference. Its own link is null, so the
        // pair does not agree and the read must fail.
        ar.WriteObject(&lonely);
    });
    FakeObject io(CUG::kClass, [&](auto& ar) { WriteModuleFields(ar, "BI4", {&linking, &lonely}, "IO"); });
    EXPECT_NE(ReadError(TopWithChildren([&](auto& ar) {
                  ar.WriteInt(1);
                  ar.WriteObject(&io);
              })).find("link"),
              std::string::npos);
}

TEST(Structure, OldConnectionObjectsBecomeConnections) {
    RegistryScope registry;
    // A version-44 container whose children hold an old connection object;
    // the plugs list it too, as files of that time did.
    FakeObject* line_ptr = nullptr;
    // Captures line_ptr by reference and reads it only when the plug is written, by which time it
    // has been set.
    auto plug_fields = [&](archive::ArchiveWriter& ar, int32_t direction) {
        ar.WriteShort(0);
        ar.WriteWideString("");
        ar.WriteCount(1);
        ar.WriteObject(line_ptr);
        ar.WriteWideString(direction == DR_OUT ? "out" : "in");
        ar.WriteInt(direction);
        ar.WriteInt(DT_FSAMPLE);
    };
    FakeObject out_plug(CPlugControled::kClass, [&](auto& ar) { plug_fields(ar, DR_OUT); });
    FakeObject in_plug(CPlugControled::kClass, [&](auto& ar) { plug_fields(ar, DR_IN); });
    FakeObject a(CUG::kClass, [&](auto& ar) {
        // At this version a module gives its type as a number, 71, followed by an object
        // reference, where later files have the text "BI71".
        ar.WriteInt(71);
        ar.WriteObject(nullptr);
        ar.WriteCount(1);
        ar.WriteObject(&out_plug);
        ar.WriteWideString("A");
        ar.WriteWord(0);
        ar.WriteRect({});
    });
    FakeObject b(CUG::kClass, [&](auto& ar) {
        ar.WriteInt(71);
        ar.WriteObject(nullptr);
        ar.WriteCount(1);
        ar.WriteObject(&in_plug);
        ar.WriteWideString("B");
        ar.WriteWord(0);
        ar.WriteRect({});
    });
    FakeObject top(CContainer::kClass, [&](auto& ar) {
        ar.WriteInt(3);
        ar.WriteObject(nullptr);
        ar.WriteCount(0);
        ar.WriteWideString("Main");
        ar.WriteWord(0);
        ar.WriteRect({});
        ar.WriteInt(3);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        // By now the connection has already been written through the first plug that lists it, so
        // this third child is stored as a reference.
        ar.WriteObject(line_ptr);
        ar.WriteRect({});
        ar.WriteRect({});
        ar.WritePointPair({});
        ar.WritePointPair({});
        // The container ends here at this version: no "default" text and no program names follow,
        // unlike in WriteContainerTail.
        ar.WriteInt(0);
    });
    // The old form carries a number, its container, a rectangle and then both plugs, while a
    // CLine2 has a type text and the plugs. Writing goes round in a circle here, from the
    // container over module and plug to the line and back to the container, which ends only
    // because known objects become references.
    FakeObject old_line(CLine::kClass, [&](auto& ar) {
        ar.WriteInt(1);
        ar.WriteObject(&top);
        ar.WriteRect({});
        ar.WriteObject(&out_plug);
        ar.WriteObject(&in_plug);
    });
    // Set only now because the connection refers to the container and the plugs, which had to be
    // declared first. It must come before WriteObject below; until then the plugs and the third
    // child would write null.
    line_ptr = &old_line;
    archive::ArchiveWriter ar;
    ar.set_version(44);
    ar.WriteInt(44);
    ar.WriteWideString("");                // obsolete text
    ar.WriteRaw(std::vector<uint8_t>(180));  // obsolete blocks
    ar.WriteWideString("");
    ar.WriteInt(0);
    ar.WriteInt(1);
    ar.WriteObject(&top);
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(ar.Close())) << doc.error();
    const auto& children = doc.top_container()->children();
    ASSERT_EQ(children.size(), 3u);
    // Modules are reversed, so B is at 0 and A at 1, but the converted connection still comes
    // last.
    auto* line = dynamic_cast<CLine2*>(children[2].get());
    ASSERT_NE(line, nullptr);
    // The number 1 stored in the old object does not decide the type: the result is a "BI42" like
    // any new connection.
    EXPECT_EQ(line->type_id(), "BI42");
    EXPECT_EQ(line->from()->name(), "out");
    EXPECT_EQ(line->to()->name(), "in");
    // The old object was listed by the plug and by the container. One entry per plug shows that
    // both mentions lead to the same new connection and that none of the old one is left.
    EXPECT_EQ(line->from()->connections(), std::vector<CLine2*>{line});
    EXPECT_EQ(line->to()->connections(), std::vector<CLine2*>{line});
    EXPECT_EQ(static_cast<CUG*>(children[0].get())->title(), "B");
    // Written again, it is a connection of today's class.
    CTonelatheDocBase again;
    ASSERT_TRUE(again.ReadDocument(doc.WriteDocument())) << again.error();
    // The first rewrite moves the document to the present form, so from there on reading and
    // writing must change nothing.
    EXPECT_EQ(again.WriteDocument(), doc.WriteDocument());
}

TEST(Structure, ControlsKeepStoredIdentifiersAndFillProgramsFromOneValue) {
    RegistryScope registry;
    CTonelatheDocBase doc;
    auto top = std::make_unique<CContainer>();
    for (int id : {215, 216, 214, 213, 217, 213}) {
        auto slider = std::make_unique<Ctl_Slider>();
        slider->set_identifier(id);
        // Only program 0 gets a value, such as 21.5 for 215, so the sliders differ from each
        // other.
        slider->set_double_value(0, id / 10.0);
        top->AddChild(std::move(slider));
    }
    // Each arrival is compared only with identifiers at or above the running
    // bound, so the second 213 keeps its number, in memory and from a file.
    std::vector<int32_t> ids;
    for (const auto& c : top->children()) ids.push_back(static_cast<CControl*>(c.get())->identifier());
    EXPECT_EQ(ids, (std::vector<int32_t>{213, 217, 213, 214, 216, 215}));
    auto extra = std::make_unique<Ctl_Slider>();
    extra->set_identifier(217);
    CControl* renumbered = static_cast<CControl*>(top->AddChild(std::move(extra)));
    // 217 is already taken, so the new slider moves on to the next number, 218.
    EXPECT_EQ(renumbered->identifier(), 218);
    // Taken out again, so the file holds just the six sliders whose order and numbers are compared
    // after reading.
    top->RemoveChild(renumbered);
    doc.set_top_container(std::move(top));
    std::vector<uint8_t> bytes = doc.WriteDocument();
    CTonelatheDocBase read;
    ASSERT_TRUE(read.ReadDocument(bytes)) << read.error();
    ids.clear();
    for (const auto& c : read.top_container()->children()) {
        auto* slider = static_cast<CControl*>(c.get());
        ids.push_back(slider->identifier());
        // No "Patch Select": one value stored, every program filled from it.
        EXPECT_EQ(slider->double_value(127), slider->double_value(0));
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{213, 217, 213, 214, 216, 215}));
    EXPECT_EQ(read.WriteDocument(), bytes);
}

TEST(Structure, TextControlWithOneStoredValueWritesWhatItsReaderWillHold) {
    RegistryScope registry;
    CTonelatheDocBase doc;
    auto top = std::make_unique<CContainer>();
    auto text = std::make_unique<Ctl_Text>();
    // A different text in each program, so any that survived from 1 to 127 would be seen after
    // reading.
    for (int k = 0; k < 128; ++k) text->set_text_value(k, "take " + std::to_string(k));
    top->AddChild(std::move(text));
    doc.set_top_container(std::move(top));
    // No "Patch Select": one value is stored, yet the text array is stored
    // whole; its entries must not carry texts a reader then overwrites.
    const std::vector<uint8_t> bytes = doc.WriteDocument();
    CTonelatheDocBase read;
    ASSERT_TRUE(read.ReadDocument(bytes)) << read.error();
    const auto* control = static_cast<const CControl*>(read.top_container()->children().front().get());
    EXPECT_EQ(control->text_value(0), "take 0");
    EXPECT_EQ(control->text_value(127), "take 0");
    // The first document holds 128 different texts and the one read back holds "take 0"
    // throughout, yet both must give the same bytes. So the writer cannot put out texts 1 to 127
    // as they stand in memory.
    EXPECT_EQ(read.WriteDocument(), bytes);
}

TEST(Structure, SequencerStoresNoProgramValuesAndItsTempoAsAFloat) {
    RegistryScope registry;
    CDrumSeq drums;
    archive::ArchiveWriter ar;
    // The record is written alone, without a document around it, so the version has to be set on
    // the writer by hand.
    ar.set_version(94720);
    drums.Write(ar);
    std::vector<uint8_t> bytes = ar.Close();
    // The hint closes the control form; then 32 and 120.0f.
    const std::vector<uint8_t> pattern_start = {0xFF, 0xFE, 0xFF, 0x00, 0x20, 0, 0, 0, 0x00, 0x00, 0xF0, 0x42};
    auto at = std::search(bytes.begin(), bytes.end(), pattern_start.begin(), pattern_start.end());
    ASSERT_NE(at, bytes.end());
    // 32 patterns of one count (16) and 16 masks close the record.
    EXPECT_EQ(bytes.end() - at, std::ptrdiff_t(pattern_start.size() + 4 + 4 + 4 * 100 + 4 + 32 * 17 * 4));
    // n = 0 program values: the int before the 16-byte rectangle.
    size_t n_at = size_t(at - bytes.begin()) - 16 - 4;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(n_at), bytes.begin() + std::ptrdiff_t(n_at + 4)),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tl::doc::testing
