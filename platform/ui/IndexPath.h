#pragma once
// The place of a row in a table (or of a row in a picker component): a
// section and a row within it. Plain value, ordered section first; any thread.

#include <compare>
#include <ostream>

namespace ui {

struct IndexPath {
    int section { 0 };
    int row { 0 };

    // The phone's argument order: row first.
    static IndexPath forRow(int row, int section) { return { section, row }; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend std::ostream& operator<<(std::ostream& os, const IndexPath& path)
    {
        return os << "[" << path.section << ", " << path.row << "]";
    }
};

} // namespace ui
