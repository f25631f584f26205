// Documents built in code for the document suite, and the registry and skin
// registry scopes they need.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/model/connect.h"
#include "document/model/document.h"
#include "document/model/document_factories.h"
#include "document/model/module_classes.h"
#include "document/model/panel_objects.h"
#include "document/model/sequencer_controls.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::doc::testing {

// Holds the process-wide registry for a test.
struct RegistryScope {
    // Acquire and release are paired by scope, so a test that returns early from an ASSERT still
    // releases the registry. Tests declare the scope before their documents, which are therefore
    // destroyed first. Do not use the reference after the scope ends.
    RegistryScope() : registry(AcquireRegistry("", "", &CreateModuleRegistry)) {}
    ~RegistryScope() { ReleaseRegistry(); }
    ModuleRegistry& registry;
};

// Needs a live RegistryScope and an id that the registry knows, because the type found is
// dereferenced directly.
inline std::unique_ptr<CUG> NewModule(const std::string& id) {
    const Module_Info* type = CurrentRegistry()->FindById(id);
    return CreateModuleOfType(*type);
}

// The raw pointer is taken before the move empties ob. The container owns the object from then on,
// and the caller keeps a pointer of the type it passed in, valid as long as the container keeps
// the child.
template <class T>
T* Add(CContainer& c, std::unique_ptr<T> ob) {
    T* raw = ob.get();
    c.AddChild(std::move(ob));
    return raw;
}

inline std::unique_ptr<SkinInfo> SampleSkin(const std::string& name) {
    auto skin = std::make_unique<SkinInfo>();
    skin->name = name;
    auto background = std::make_unique<CSkinBitmap>();
    background->name = "background";
    background->width = 2;
    background->height = 2;
    // Four pixels for 2 by 2; keep the pixel count equal to width times height when changing the
    // size.
    background->pixels = {0x11223300, 0x44556600, 0x77889900, 0xAABBCC00};
    auto knob = std::make_unique<CAnimBitmap>();
    knob->name = "knob";
    knob->width = 1;
    knob->height = 3;
    knob->buffer_flag = 1;
    knob->pixels = {0x000000FF, 0xFFFFFF00, 0x80808040};
    // The three pixels form three frames of 1 by 1, numbered 0 to 2, so segment_count, frame_size
    // and last_frame have to change together.
    knob->segment_count = 3;
    knob->mode_letter = 'V';
    knob->range_high = 10;
    knob->handle_rect = {1, 2, 3, 4};
    knob->frame_size = {1, 1};
    knob->last_frame = 2;
    knob->control_type = 1;
    // Has a name but no pixels, so the round trip also covers a bitmap without image data.
    auto empty = std::make_unique<CAnimBitmap>();
    empty->name = "no pixels";
    skin->bitmaps.push_back(std::move(background));
    skin->bitmaps.push_back(std::move(knob));
    skin->bitmaps.push_back(std::move(empty));
    auto font = std::make_unique<SkinFontInfo>();
    font->category = "control_label";
    font->face = "Arial";
    font->size = 12;
    font->colour = 16777215;
    skin->fonts.push_back(std::move(font));
    return skin;
}

// A patch with every kind of object: nested containers with border links,
// modules, controls of each stored form, panel objects, connections, skins
// and an embedded file. Needs the registry.
inline std::unique_ptr<CTonelatheDocBase> SampleDocument(uint32_t version) {
    auto doc = std::make_unique<CTonelatheDocBase>();
    // WriteDocument without an argument uses this version's layout. The fields below are filled in
    // whatever the version is, and those that the layout cannot carry are lost on writing: version
    // 7, for example, keeps no unique id.
    doc->set_file_version(version);
    DocumentHeader& h = doc->header;
    // The header tests repeat many of the values below as literals, such as the 516 by 261 panel
    // and the 16 programs, so change both places together.
    h.editor_text = "notes";
    h.unique_id = "TLdm";
    h.library_name = "demo.dll";
    h.information_text = "A demonstration patch\r\nsecond line";
    h.can_mono = false;
    h.panel_size = {516, 261};
    h.plugin_flags = 3;
    h.program_count = 16;
    h.product_text = "Demo Synth";
    h.vendor_text = "Tonelathe";
    doc->AddSkin(SampleSkin("default"));
    auto file = std::make_unique<imbedded_file>();
    file->path = "C:\\modules\\sample.wav";
    // The zero byte in the middle would cut the content short if it were ever handled as a C
    // string. The embedded file tests expect exactly these seven bytes.
    file->bytes = {'R', 'I', 'F', 'F', 0, 1, 2};
    doc->AddEmbeddedFile(std::move(file));

    auto top = NewModule("BI3");
    // This plain pointer stays usable after top.release() below, because ownership only passes to
    // the document and the object does not move. The cast relies on BI3 being a container type.
    auto* main = static_cast<CContainer*>(top.get());
    main->set_title("Main");
    doc->set_top_container(std::unique_ptr<CContainer>(static_cast<CContainer*>(top.release())));
    // This inner container is the one the tests expect from patch_container(), which they
    // recognise by the title "Patch".
    auto* patch = static_cast<CContainer*>(Add(*main, NewModule("BI3")));
    patch->set_title("Patch");
    patch->set_program_name(1, "Bright");
    patch->set_current_program(1);
    auto* io = Add(*patch, NewModule("BI4"));
    auto* adder = Add(*patch, NewModule("BI71"));
    adder->set_title("Mixer");
    auto* second = Add(*patch, NewModule("BI71"));
    second->set_title("Mixer 2");
    second->set_muted(true);
    // Out of the adder, into the patch container's wall, out to the host.
    Connect(*adder->plugs()[0], *io->plugs()[0]);
    // An ordinary connection between two modules of the same container, which crosses no border.
    Connect(*second->plugs()[0], *adder->plugs()[1]);
    auto* host_adder = Add(*main, NewModule("BI71"));
    host_adder->set_title("Host mix");
    Connect(*patch->plugs()[0], *host_adder->plugs()[1]);

    auto slider = std::make_unique<Ctl_Slider>();
    // Controls are built directly, not through NewModule, so that their own setters can be called;
    // the type id therefore has to be set by hand.
    slider->set_type_id("BI5");
    slider->set_title("Cutoff");
    slider->set_hint("1 Volt per Octave, 5V = Middle A");
    slider->set_identifier(215);
    slider->set_panel_rect({10, 20, 30, 140});
    // Fills all 128 slots, 0 to 127, so that none is left at its default.
    for (int p = 0; p < 128; ++p) slider->set_double_value(p, 2.5);
    Add(*patch, std::move(slider));
    auto combo = std::make_unique<Ctl_Combo>();
    combo->set_type_id("BI7");
    combo->set_title("Wave");
    combo->set_identifier(216);
    for (int p = 0; p < 128; ++p) combo->set_int_value(p, 2);
    Add(*patch, std::move(combo));
    auto text = std::make_unique<Ctl_Text>();
    text->set_type_id("BI6");
    text->set_title("File");
    text->set_identifier(217);
    for (int p = 0; p < 128; ++p) text->set_text_value(p, "bass.wav");
    Add(*patch, std::move(text));
    auto scope = std::make_unique<Ctl_Scope>();
    scope->set_type_id("BI63");
    scope->set_identifier(218);
    Add(*patch, std::move(scope));
    auto drums = std::make_unique<CDrumSeq>();
    drums->set_type_id("BI46");
    drums->set_identifier(219);
    drums->step_counts.fill(16);
    // 0x3 sets bits 0 and 1 and 0x5 sets bits 0 and 2, so the two masks differ and cannot be
    // exchanged unnoticed.
    drums->masks[0][0] = 0x3;
    drums->masks[0][4] = 0x5;
    drums->current_pattern = 0;
    Add(*patch, std::move(drums));
    auto steps = std::make_unique<CStepSeq2>();
    steps->set_type_id("BI44");
    steps->set_identifier(220);
    steps->step_counts.fill(4);
    steps->steps[1][2] = {60, 100, 5, 0, true};
    steps->tempo = 98.5f;
    steps->song_mode = true;
    Add(*patch, std::move(steps));
    auto keyboard = std::make_unique<Ctl_Keyboard2>();
    keyboard->set_type_id("BI64");
    keyboard->rect = {0, 200, 300, 260};
    Add(*patch, std::move(keyboard));
    auto plugin = std::make_unique<CPlugin>();
    plugin->set_type_id("BI113");
    plugin->plugin_id = "ExtGain";
    Add(*patch, std::move(plugin));
    auto hosted = std::make_unique<Ctl_VST_Plugin>();
    hosted->set_type_id("BI40");
    hosted->library = "reverb.dll";
    hosted->unique_id = 0x52657662;
    hosted->parameter_count = 2;
    // Each program holds two values, matching parameter_count. The fractions are exact in binary,
    // so no rounding enters the comparison.
    hosted->programs = {{"Hall", {0.25f, 0.5f}, {}}, {"Room", {0.75f, 1.0f}, {}}};
    // The shift binds tighter than the or, so the first slot is 0x70000: 7 in the high word and 0
    // in the low word.
    hosted->midi_slots = {7 << 16 | 0, 0};
    Add(*patch, std::move(hosted));

    auto group = std::make_unique<CPanelBox2>();
    group->caption = "Filter";
    group->panel_rect = {5, 5, 200, 150};
    CPanelBox2* group_ptr = Add(*patch, std::move(group));
    auto tabs = std::make_unique<CTabBox>();
    tabs->set_type_id("BI97");
    tabs->caption = "Pages";
    // The pages refer to objects that the patch container already owns, so the tab box must not
    // delete them. One page shows a panel object and the other a module, which covers both kinds
    // of target.
    tabs->pages = {{group_ptr, 0}, {adder, 1}};
    Add(*patch, std::move(tabs));
    auto portal = std::make_unique<CPortal>();
    portal->set_type_id("BI102");
    portal->caption = "Sub";
    portal->mode = 2;
    Add(*patch, std::move(portal));
    auto free_control = std::make_unique<control_group_ob>();
    free_control->set_type_id("BI120");
    free_control->setting = 4;
    // Binds to a plug owned by the adder, so the pointer is valid only while the adder exists.
    free_control->bindings = {{adder->plugs()[0].get(), {1, 2, 3}}};
    free_control->members = {group_ptr};
    Add(*patch, std::move(free_control));
    return doc;
}

inline std::vector<uint8_t> Bytes(const CTonelatheDocBase& doc) { return doc.WriteDocument(); }

}  // namespace tl::doc::testing
