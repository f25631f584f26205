/*
 * Gathers the archive descriptors of the document's classes into one table, which
 * CTonelatheDocBase gives to each reader it creates. RegisterDocumentClasses adds them to a table
 * the caller owns, while DocumentClasses uses it to build one shared table on first use. A new
 * class that can be stored in documents needs its kClass added to the list.
 */
#include <memory>

#include "document/archive/class_table.h"
#include "document/model/connection.h"
#include "document/model/container.h"
#include "document/model/control.h"
#include "document/model/document.h"
#include "document/model/embedded_file.h"
#include "document/model/module_classes.h"
#include "document/model/panel_objects.h"
#include "document/model/sequencer_controls.h"
#include "document/model/skin_info.h"

namespace tl::doc {

void RegisterDocumentClasses(archive::ClassTable& table) {
    for (const archive::ArchiveClass* cls : {
             // structure
             &CDocOb::kClass, &CUG::kClass, &CUG_with_patches::kClass, &CContainer::kClass, &CPlug2::kClass,
             &CPlugNameable::kClass, &CPlugIO2::kClass, &CPlugControled::kClass, &CLine2::kClass, &CLine::kClass,
             &CGraphicObject::kClass, &CPanelBox::kClass,
             // controls
             &CControl::kClass, &Ctl_Slider::kClass, &Ctl_Combo::kClass, &Ctl_Text::kClass, &Ctl_PushButton::kClass,
             &Ctl_LED::kClass, &Ctl_PeakMeter::kClass, &Ctl_VoltMeter::kClass, &Ctl_SelfDrawing::kClass,
             &Ctl_Scope::kClass, &Ctl_tty::kClass, &Ctl_FreqAn::kClass, &Ctl_FreqResp::kClass, &Ctl_GenProg::kClass,
             &Ctl_Keyboard::kClass, &Ctl_Env_Edit::kClass, &Ctl_WaveShape::kClass, &Ctl_WaveShape2::kClass,
             &Ctl_SamplePlay2::kClass, &CPattSeq::kClass, &CDrumSeq::kClass, &CStepSeq2::kClass, &CStepSeq::kClass,
             // other modules
             &Ctl_Keyboard2::kClass, &CLED::kClass, &Ctl_PatchSel::kClass, &Ctl_VST_Plugin::kClass, &CPlugin::kClass,
             &CSwitch::kClass, &CMidiAutomator::kClass, &Cosc_sf::kClass, &CControlPlugs::kClass,
             // panel objects
             &CPanelBox2::kClass, &CTabBox::kClass, &CPortal::kClass, &control_ob::kClass, &control_group_ob::kClass,
             // embedded files and images
             &CSkinBitmap::kClass, &CAnimBitmap::kClass, &SkinFontInfo::kClass, &SkinInfo::kClass,
             &imbedded_file::kClass})
        table.Register(*cls);
}

const archive::ClassTable& DocumentClasses() {
    // Built on the first call rather than at start-up, because C++ fixes no order for initializing
    // the kClass objects of separate source files. The language runs this initializer once even
    // with several threads, and the table stays const afterwards, so readers can share it by
    // reference.
    static const archive::ClassTable table = [] {
        archive::ClassTable t;
        RegisterDocumentClasses(t);
        return t;
    }();
    return table;
}

}  // namespace tl::doc
