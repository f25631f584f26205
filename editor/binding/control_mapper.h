// Mappers between a bitmap control's 0..1 value and what it is bound to: a
// parameter's normalised value, or an enumeration (stepping through its
// entries, or one radio control per entry). The control owns its mapper and
// the mapper tells its control when the bound value changed.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/binding/param_watcher.h"

namespace tl::editor {

class CMyBmpCtrl;
class CVisualOb;
struct MenuEntry;

class control_mapper {
public:
    virtual ~control_mapper() = default;
};

class control_mapper_bmc : public control_mapper {
public:
    // Called by the control that owns the mapper.
    void set_control(CMyBmpCtrl* control) { control_ = control; }
    virtual void set_normalised(float value) {}
    virtual float get_normalised() const { return 0.f; }
    virtual void on_command(int32_t id) {}
    virtual std::string get_tooltip_text() const { return {}; }

protected:
    CMyBmpCtrl* control_ = nullptr;
};

// The parameter's normalised value, both ways.
class control_mapper_bmc_param final : public control_mapper_bmc, private ParamWatcher {
public:
    explicit control_mapper_bmc_param(doc::generic_parameter* parameter) { set_parameter(parameter); }
    void set_normalised(float value) override;
    float get_normalised() const override;
    // The parameter's hint.
    std::string get_tooltip_text() const override;

private:
    void on_value_changed() override;
};

// An enumerated or integer parameter. With a match text the control is one
// of a radio group: it shows 1 while the parameter's value text is the match
// text, and a press sets that text. Without one, mode 3 spans the list's
// range continuously; the other modes step through the entries on each
// press, mode 1 forward, the others backward, wrapping at the ends.
class control_mapper_bmc_enum final : public control_mapper_bmc, private ParamWatcher {
public:
    control_mapper_bmc_enum(doc::generic_parameter* parameter, int32_t mode, std::string match_text = {});
    void set_normalised(float value) override;
    float get_normalised() const override;

private:
    void on_value_changed() override;

    int32_t mode_;
    std::string match_text_;
};

// Menu commands of the program menus.
inline constexpr int32_t kCommandLoadBank = 34909;
inline constexpr int32_t kCommandSaveBank = 34910;
inline constexpr int32_t kCommandLoadInst = 34911;
inline constexpr int32_t kCommandSaveInst = 34912;
inline constexpr int32_t kCommandObjectMenu = 34921;
inline constexpr int32_t kCommandFirstProgram = 34927;  // + the entry's index
inline constexpr int32_t kCommandObjectCopy = 32788;
// A program menu offers at most this many entries (its commands must not
// reach the commands that follow the range); further entries are left out.
inline constexpr int32_t kMaxProgramMenuEntries = 201;

// A button that acts when it is released: a menu of programs or of bank
// commands, the previous or next program, or a command of the object that
// made it. Menu types:
//   0 the object's command kCommandObjectMenu, 7 its kCommandObjectCopy;
//   1 a menu of the program names, choosing one selects that program;
//   2 a menu "Load Bank", "Save Bank", "Load Inst", "Save Inst";
//   3, 4 the previous or next program, held to the program range;
//   5, 6 the object's own clear and copy actions.
// What the object does with a command (types 0, 2, 5, 6, 7) is the handler's
// business; without a handler those types do nothing.
class control_mapper_bmc_menu final : public control_mapper_bmc {
public:
    // Called with the menu type and the command (0 for types 5 and 6).
    using CommandHandler = std::function<void(int32_t type, int32_t command)>;
    // program: the "Program" parameter; names: "Program Name" (may be null,
    // the menu then lists the program parameter's own entries).
    control_mapper_bmc_menu(int32_t type, doc::generic_parameter* program, doc::generic_parameter* names,
                            CommandHandler handler = {});
    // A press (above 0) does nothing; the release (0) after it acts.
    void set_normalised(float value) override;
    // A program menu's entry selects its program; other commands go to the handler.
    void on_command(int32_t id) override;
    // The visual the menus are shown at (default: the control).
    void set_menu_visual(const CVisualOb* visual) { menu_visual_ = visual; }
    // The program menu's entries (at most kMaxProgramMenuEntries).
    std::vector<MenuEntry> ProgramMenu() const;
    int32_t type() const { return type_; }

private:
    void Act();
    void ShowMenu(const std::vector<MenuEntry>& entries);

    int32_t type_;
    ParamWatcher program_;
    ParamWatcher names_;
    CommandHandler handler_;
    const CVisualOb* menu_visual_ = nullptr;
    bool pressed_ = false;
};

}  // namespace tl::editor
