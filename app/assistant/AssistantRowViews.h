#pragma once
// Row pieces the assistant list and the management screen both build.

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace assistant_rows {

// A clear, left-aligned label with a tag, as the rows find their parts by tag.
inline std::shared_ptr<ui::Label> taggedLabel(const ui::Rect& frame, const ui::Font& font, int tag)
{
    auto view = std::make_shared<ui::Label>(frame);
    view->setFont(font);
    view->setTextAlignment(ui::TextAlignment::Left);
    view->setBackgroundColor(ui::Color::clear());
    view->setTag(tag);
    return view;
}

// The table cell that holds `view`, if any.
inline ui::TableViewCell* enclosingCell(ui::View* view)
{
    for (; view; view = view->superview())
        if (auto* cell = dynamic_cast<ui::TableViewCell*>(view))
            return cell;
    return nullptr;
}

} // namespace assistant_rows
