// One uniform face for every value a user can set in a patch: a named value
// with a datatype, a text form, a normalised 0..1 form and watchers. The
// editor binds to it, the host's parameters wrap it, and controls feed their
// engine objects from it.
//
// Threads: the user-interface thread, except that a host parameter write made
// while no engine runs sets the normalised value from the host's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tl::doc {

class CDocOb;
class generic_parameter;

// Codes a parameter sends to its watchers.
enum : int32_t {
    kNotifyDestroyed = 8,
    kNotifyProgramChanged = 28,  // sent by a container after its program changed
    kNotifyValueChanged = 31,    // argument 0: the current value; 1: a program switch or the host
    kNotifyListChanged = 37,
    kNotifyPatternChanged = 38,
};

class Notifiable {
public:
    virtual ~Notifiable() = default;
    virtual void OnNotify(generic_parameter* source, int32_t code, int32_t argument) = 0;
};

class generic_parameter {
public:
    generic_parameter() = default;
    generic_parameter(const generic_parameter&) = delete;
    generic_parameter& operator=(const generic_parameter&) = delete;
    // Tells the watchers that it is gone (kNotifyDestroyed).
    virtual ~generic_parameter();

    // Watchers in the order they came; one may remove itself while notified.
    void AddWatcher(Notifiable* watcher);
    void RemoveWatcher(Notifiable* watcher);
    void NotifyWatchers(int32_t code, int32_t argument);

    // The document object that carries the parameter.
    virtual CDocOb* owner() const = 0;
    virtual bool automatable() const { return false; }
    // Datatypes of plug descriptions: 0 enumeration, 1 text, 2 MIDI, 3 double,
    // 4 boolean, 5 audio, 6 float or integer.
    virtual int32_t datatype() const = 0;
    virtual std::string name() const = 0;
    virtual std::string ValueText() const = 0;
    virtual void SetFromText(const std::string& text) = 0;
    // The value as shown to a user.
    virtual std::string DisplayText() const;
    virtual std::string UnitLabel() const { return {}; }
    // Enumeration list text ("" when none), its smallest and largest value.
    virtual std::string EnumList() const { return {}; }
    virtual int32_t ListMinimum() const;
    virtual int32_t ListMaximum() const;
    virtual float GetNormalised() const;
    virtual void SetNormalised(float x);
    // Used to match parameters in state chunks.
    virtual int32_t PersistentId() const { return 0; }
    // For the editor's widgets: whether the value may be typed (a read-only
    // box otherwise), and whether it names a file, of which extension.
    virtual bool Typeable() const { return true; }
    virtual bool IsFileName() const { return false; }
    virtual std::string FileExtension() const { return {}; }

private:
    std::vector<Notifiable*> watchers_;
};

}  // namespace tl::doc
