// The read-out edit box: typed text reaches the parameter only when the box
// loses the focus, and any change of the parameter rewrites it.
#include <gtest/gtest.h>

#include "document/model/control.h"
#include "document/model/patch_text.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/edit_box.h"
#include "editor/view/panel_session.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

std::string Slider(const std::string& title, int left) {
    std::string doubles;
    for (int i = 0; i < 128; ++i) doubles += " 2.5";
    return "    Ctl_Slider \"" + title + "\"\n      type \"BI5\"\n      panel-rect " + std::to_string(left) +
           " 10 20 20\n      doubles" + doubles +
           "\n      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"\"\n"
           "      plug plain 3 value \"-1\"\n      plug plain 4 value \"0\"\n      plug plain 5 value \"0\"\n"
           "      plug plain 6 value \"\"\n      plug plain 7 value \"0\"\n      plug plain 8 value \"10\"\n"
           "      plug plain 9 value \"3\"\n      plug plain 10 value \"1\"\n      plug plain 11 value \"1\"\n    end\n";
}

// Depth-first search that tests a visual before its children. The counter behind `skip` is shared
// by the whole recursion, so it counts matches across branches; null means the tree held too few.
template <typename T>
T* Find(CVisualOb* visual, int* skip) {
    // The countdown runs only on a match. With 1 in `skip`, the first match leaves 0 and the
    // search goes on into its children; the second is returned.
    if (auto* found = dynamic_cast<T*>(visual); found != nullptr && (*skip)-- == 0) return found;
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next())
        if (T* found = Find<T>(it->current(), skip)) return found;
    return nullptr;
}

class EditBoxTest : public ::testing::Test {
protected:
    EditBoxTest() {
        AcquireRegistry("", "test", &CreateModuleRegistry);
        test::ForwardEditorMessages();
        std::string error;
        doc_ = doc::BuildPatchText("version 94720\nheader\n  panel-size 200 100\nend\n"
                                   "top CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" +
                                       Slider("A", 10) + Slider("B", 100) + "  end\nend\n",
                                   &error);
        EXPECT_NE(doc_, nullptr) << error;
        session_ = std::make_unique<PanelSession>(*doc_);
        for (int i = 0; i < 2; ++i) {
            // A fresh copy each round, because Find counts it down. Pairing edits_[i] with
            // sliders_[i] relies on the view's tree keeping the document's child order.
            int skip = i;
            edits_[i] = Find<CMyEdit>(session_->view(), &skip);
            sliders_[i] = dynamic_cast<doc::Ctl_Slider*>(doc_->patch_container()->children()[size_t(i)].get());
        }
    }
    ~EditBoxTest() override {
        // The session was built on a reference to the document, so it goes first. Both are reset
        // by hand because members are otherwise destroyed after this body, when the registry has
        // already been released.
        session_.reset();
        doc_.reset();
        ReleaseRegistry();
    }

    void ClickOn(CVisualOb* visual) {
        // One pixel inside the top left corner; pressing and releasing at the same point makes it
        // a click, not a drag.
        const Point at = visual->to_window_coords({1, 1});
        session_->press(at, 0);
        session_->release(at, 0);
    }
    void Type(const std::string& text) {
        // Characters go to the session, not to a box, so a test must click the box it means first.
        for (char c : text) session_->character(c, 0);
    }

    std::unique_ptr<doc::CTonelatheDocBase> doc_;
    std::unique_ptr<PanelSession> session_;
    // Borrowed from the session's visual tree and the document; neither array owns anything.
    CMyEdit* edits_[2] = {};
    doc::Ctl_Slider* sliders_[2] = {};
};

TEST_F(EditBoxTest, TypedTextIsCommittedWhenTheFocusLeavesAndNotBefore) {
    ASSERT_TRUE(edits_[0] && edits_[1] && sliders_[0] && sliders_[1]);
    const std::string shown = edits_[0]->text();
    EXPECT_EQ(shown, sliders_[0]->ValueText());

    ClickOn(edits_[0]);  // focuses it and selects all: typing replaces the text
    Type("7.5");
    EXPECT_EQ(edits_[0]->text(), "7.5");
    EXPECT_TRUE(edits_[0]->changed());
    EXPECT_DOUBLE_EQ(sliders_[0]->double_value(0), 2.5);  // not yet

    ClickOn(edits_[1]);  // the focus leaves: committed
    EXPECT_DOUBLE_EQ(sliders_[0]->double_value(0), 7.5);
    EXPECT_FALSE(edits_[0]->changed());
    // The commit also replaces the typed characters with the parameter's own display text.
    EXPECT_EQ(edits_[0]->text(), sliders_[0]->ValueText());

    // Backspace, then Tab moves the focus on and commits too.
    Type("3");
    session_->character(8, 0);
    Type("4");
    session_->character(kKeyTab, 0);
    EXPECT_DOUBLE_EQ(sliders_[1]->double_value(0), 4);

    // A click on the bare panel takes the focus too.
    ClickOn(edits_[0]);
    Type("1");
    // The last pixel of the 200 by 100 panel. No release follows, so the commit must come from the
    // press itself.
    session_->press({199, 99}, 0);
    EXPECT_DOUBLE_EQ(sliders_[0]->double_value(0), 1);
}

TEST_F(EditBoxTest, AChangeOfTheParameterRewritesTheTextAndDropsTheEdit) {
    ASSERT_TRUE(edits_[0]);
    ClickOn(edits_[0]);
    Type("9");
    sliders_[0]->SetNormalised(0.5f);  // the host, say, while the user types
    EXPECT_EQ(edits_[0]->text(), sliders_[0]->ValueText());
    EXPECT_FALSE(edits_[0]->changed());
    ClickOn(edits_[1]);
    // 5 is the half-way value set above. Had the edit survived, losing the focus would have
    // committed the typed 9.
    EXPECT_DOUBLE_EQ(sliders_[0]->double_value(0), 5);  // the typing was dropped
    // At most 256 characters are committed.
    ClickOn(edits_[0]);
    // 301 characters. The first 256 are a 1 and 255 zeros, hence 1e255; without the cut the value
    // would be 1e300, which a double also holds.
    Type("1" + std::string(300, '0'));
    ClickOn(edits_[1]);
    EXPECT_DOUBLE_EQ(sliders_[0]->double_value(0), 1e255);
}

}  // namespace
}  // namespace tl::editor
