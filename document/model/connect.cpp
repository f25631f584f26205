/*
 * Connects plugs under the editing rules, with all checks done before the first change. Connect
 * creates the line, gives it to the container and then runs AddConnectionToPlug on the output end
 * and on the input end. That step lists the line with its plug and, on a first connection, may
 * take over a value or name and grow a fresh spare plug. An unlinked plug on a container wall is
 * also paired with one on the other side, so that a signal can pass through.
 */
#include "document/model/connect.h"

#include <algorithm>

#include "platform/messages.h"
#include "registry/interface_object.h"

namespace tl::doc {

namespace {

void Refuse(const char* text) { platform::Messages().Show(text, platform::MessageIcon::None); }

std::string EnumList(const CPlug2& plug) {
    const InterfaceObject* d = plug.description();
    return d ? d->range_or_list : std::string();
}

// The choices of a connected list output are those of the plug it already feeds, which is why
// Connect compares a newcomer with that far plug.
bool IsOutputList(const CPlug2& plug) {
    return plug.direction() == DR_OUT && plug.datatype() == DT_ENUM && !plug.connections().empty();
}

// A new plug of the same kind as one made from this description.
std::unique_ptr<CPlug2> PlugLike(const CPlug2& model) {
    std::unique_ptr<CPlug2> plug;
    const InterfaceObject* d = model.description();
    // Without a description the direction is unknown, and the cast below still keeps an IO plug an
    // IO plug.
    int32_t direction = d ? d->direction : DR_UNKNOWN;
    if (direction == DR_CONTAINER_IO || dynamic_cast<const CPlugIO2*>(&model))
        plug = std::make_unique<CPlugIO2>();
    else if (model.description_flags() & IO_COPIES_NAMES)
        plug = std::make_unique<CPlugNameable>();
    else
        plug = std::make_unique<CPlug2>();
    plug->set_description_index(model.description_index());
    if (d) {
        plug->set_value(d->default_value);
        if (auto* nameable = dynamic_cast<CPlugNameable*>(plug.get())) nameable->set_name(d->name);
    }
    return plug;
}

// Inserts a fresh spare after the last plug of the same description, so the
// module's plugs stay in description order.
CPlug2* AddSpareLike(const CPlug2& model) {
    CUG* module = model.owner();
    auto plug = PlugLike(model);
    const auto& plugs = module->plugs();
    // Ends one past the last match: for plugs with descriptions 0, 1, 1, 2 and a model of 1 it is
    // 3, just before the 2.
    size_t after = 0;
    for (size_t i = 0; i < plugs.size(); ++i)
        if (plugs[i]->description_index() == model.description_index()) after = i + 1;
    return module->InsertPlug(after, std::move(plug));
}

// The module on the other side of a border plug's container wall.
CUG* PartnerModule(const CPlugIO2& plug) {
    // A container's plug pairs with the IO module inside it, an IO module's plug with the
    // container around it. Any other owner has no wall and gives null.
    CUG* owner = plug.owner();
    if (auto* container = dynamic_cast<CContainer*>(owner)) return container->io_module();
    if (owner && owner->type_id() == type_ids::kIoMod) return owner->parent();
    return nullptr;
}

CPlugIO2* FreeSpare(CUG& module) {
    for (const auto& p : module.plugs())
        if (auto* io = dynamic_cast<CPlugIO2*>(p.get()); io && io->link() == nullptr && io->connections().empty())
            return io;
    return nullptr;
}

void AddConnectionToPlug(CPlug2& plug, CLine2& line) {
    CPlug2* other = line.other_end(&plug);
    bool first = plug.connections().empty();
    auto* io = dynamic_cast<CPlugIO2*>(&plug);
    if (io && io->link() == nullptr) {
        // The partner on the other side of the wall is that module's spare.
        if (CUG* partner_module = PartnerModule(*io)) {
            CPlugIO2* partner = FreeSpare(*partner_module);
            if (partner == nullptr)
                partner = static_cast<CPlugIO2*>(partner_module->AddPlug(std::make_unique<CPlugIO2>()));
            io->set_link(partner);
            partner->set_link(io);
            // If the far end is an output, the signal enters here and leaves at the partner.
            // Otherwise it enters at the partner, which then takes over the far end's value.
            if (other->direction() == DR_OUT) {
                io->set_direction_word(CPlugIO2::kIn);
                partner->set_direction_word(CPlugIO2::kOut);
            } else {
                io->set_direction_word(CPlugIO2::kOut);
                partner->set_direction_word(CPlugIO2::kIn);
                partner->set_value(other->value());
            }
            io->set_name(other->name());
            partner->set_name(other->name());
        }
    }
    plug.mutable_connections().push_back(&line);
    if (plug.owner()) plug.owner()->OnConnectionAdded(plug, line);
    // Value, name and spare are settled by the first connection; further lines are only listed.
    // The test was taken before the line was added, as the list is no longer empty here.
    if (!first) return;
    int32_t flags = plug.description_flags();
    // The value comes from the input end of the line, whichever end this plug is.
    if (flags & IO_VALUE_FROM_DOCUMENT) plug.set_value(line.to()->value());
    if (flags & IO_AUTO_DUPLICATE) {
        CPlugIO2* partner = io ? io->link() : nullptr;
        // If the other side is already connected, this pair was in use before and was not the
        // spare, so no new one is needed.
        if (partner && !partner->connections().empty()) return;
        // Both sides of the wall grow a spare, which keeps their plugs matched in number.
        if (partner && partner->owner()) AddSpareLike(*partner);
        if (flags & IO_COPIES_NAMES)
            if (auto* nameable = dynamic_cast<CPlugNameable*>(&plug)) nameable->set_name(other->name());
        if (plug.owner()) AddSpareLike(plug);
    }
}

}  // namespace

CLine2* Connect(CPlug2& a, CPlug2& b) {
    using namespace connect_messages;
    if (&a == &b) return nullptr;
    int32_t da = a.direction(), db = b.direction();
    if (da == DR_UNKNOWN || db == DR_UNKNOWN) return nullptr;  // plugs of types the registry does not know
    if (da == db) return Refuse(kSameDirection), nullptr;
    // Container plugs are exempt from the type comparison.
    if (a.datatype() != b.datatype() && da != DR_CONTAINER_IO && db != DR_CONTAINER_IO)
        return Refuse(kDifferentTypes), nullptr;
    // Checks both arguments, since either may be the input. MIDI and FSAMPLE inputs may take
    // several lines.
    for (const CPlug2* p : {&a, &b}) {
        if (p->direction() == DR_IN && p->datatype() != DT_MIDI && p->datatype() != DT_FSAMPLE &&
            !p->connections().empty())
            return Refuse(kOneInputOnly), nullptr;
    }
    // The first connection of a list output accepts any choices; later ones must match them
    // exactly. The same rule is applied to each argument in turn, with a different message.
    if (IsOutputList(b)) {
        const CPlug2* far = b.connections().front()->other_end(&b);
        if (EnumList(a) != EnumList(*far)) return Refuse(kIncompatibleChoices), nullptr;
    }
    if (IsOutputList(a)) {
        const CPlug2* far = a.connections().front()->other_end(&a);
        if (EnumList(b) != EnumList(*far)) return Refuse(kWrongListbox), nullptr;
    }
    for (const CLine2* line : a.connections())
        if (line->other_end(&a) == &b) return Refuse(kAlreadyConnected), nullptr;

    CContainer* container = a.owner() ? a.owner()->parent() : nullptr;
    if (container == nullptr) return nullptr;  // a plug of the top container has nothing outside to meet
    // A container plug takes whichever role the other leaves open: against an input it is the
    // output end, against an output the input end.
    CPlug2* from = (da != DR_IN && db != DR_OUT) ? &a : &b;
    CPlug2* to = from == &a ? &b : &a;
    auto owned = std::make_unique<CLine2>(from, to);
    CLine2* line = owned.get();
    container->AddChild(std::move(owned));
    // The output end goes first, so its name and direction are already set when the input end
    // looks at it.
    AddConnectionToPlug(*from, *line);
    AddConnectionToPlug(*to, *line);
    return line;
}

CUG* AddModule(CContainer& container, std::unique_ptr<CUG> module) {
    // A container without a parent is the top one. On refusal the module is destroyed with the
    // argument.
    if (module->type_id() == type_ids::kIoMod && container.parent() == nullptr)
        return Refuse(connect_messages::kIoModuleOutside), nullptr;
    return static_cast<CUG*>(container.AddChild(std::move(module)));
}

}  // namespace tl::doc
