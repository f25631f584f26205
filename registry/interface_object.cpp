/*
 * Builds plug descriptions and collects them in plug order. AudioPlug goes through BarePlug, so
 * both end in Normalise, and InterfaceList::Add then checks each one's position.
 */
#include "registry/interface_object.h"

#include <stdexcept>
#include <string>

namespace tl {

// Flags of 0 on an audio input become IO_AUTO_AUDIO_IN; with IO_NOT_POLY_SENSITIVE set they stay
// as given. Code that changes direction, datatype or flags afterwards has to call this again.
void InterfaceObject::Normalise() {
    if (direction == DR_IN && datatype == DT_FSAMPLE && (flags & (IO_AUTO_AUDIO_IN | IO_NOT_POLY_SENSITIVE)) == 0)
        flags |= IO_AUTO_AUDIO_IN;
}

InterfaceObject AudioPlug(float** buffer_target, int32_t direction, std::string name, std::string default_value,
                          std::string range_or_list, int32_t flags, std::string help) {
    InterfaceObject d = BarePlug(direction, DT_FSAMPLE, std::move(name), std::move(default_value),
                                 std::move(range_or_list), flags, std::move(help));
    d.buffer_pointer_target = buffer_target;
    return d;
}

InterfaceObject BarePlug(int32_t direction, int32_t datatype, std::string name, std::string default_value,
                         std::string range_or_list, int32_t flags, std::string help) {
    InterfaceObject d;
    d.datatype = datatype;
    d.direction = direction;
    d.name = std::move(name);
    d.default_value = std::move(default_value);
    d.range_or_list = std::move(range_or_list);
    d.flags = flags;
    d.help = std::move(help);
    d.Normalise();
    return d;
}

void InterfaceList::Add(int32_t index, InterfaceObject description) {
    // Thrown before the list changes. With two plugs listed, index 2 is accepted and index 3
    // raises the error, as does a repeated index 1.
    if (index != int32_t(items_.size()))
        throw std::logic_error("plug \"" + description.name + "\" is listed at position " +
                               std::to_string(items_.size()) + " but named as plug " + std::to_string(index));
    // Room for an ordinary module's plugs at once: lists are made for every
    // module and every voice clone.
    if (items_.empty()) items_.reserve(kUsualPlugCount);
    items_.push_back(std::move(description));
}

}  // namespace tl
