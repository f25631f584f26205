// The frequency response display (Ctl_FreqResp): a centre cross and ten
// traces of 100 heights in pixels each, from a table of 100 rows of 12
// values (columns 0 to 9 are the traces). Traces are drawn once a table has
// been handed over.
//
// Threads: the user-interface thread.
#pragma once

#include <array>

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class ResponseDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kRows = 100;
    static constexpr int32_t kColumns = 12;
    static constexpr int32_t kTraces = 10;
    using Table = std::array<std::array<int32_t, kColumns>, kRows>;
    static constexpr Colour kGridColour = Rgb(0, 100, 0);
    static constexpr Colour kTraceColour = Rgb(0, 255, 0);

    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    void SetTable(const Table& table) {
        table_ = table;
        has_table_ = true;
    }

private:
    Table table_{};
    bool has_table_ = false;
};

}  // namespace tl::editor
