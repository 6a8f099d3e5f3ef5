/*
 * Ties the directory search bar to the home grid: the bar acts as its own delegate and answers
 * both delegate calls from the grid it refers to.
 */
#include "app/application/HomeGridSearchBar.h"

#include "app/shell/MainViewController.h"
#include "platform/ui/ImageView.h"

HomeGridSearchBar::HomeGridSearchBar(const ui::Rect& frame, MainViewController& grid)
    : SearchBarCommonView(frame)
    , m_grid(grid)
{
}

std::shared_ptr<HomeGridSearchBar> HomeGridSearchBar::make(const ui::Rect& frame, MainViewController& grid)
{
    auto view = std::make_shared<HomeGridSearchBar>(frame, grid);
    view->m_originalRect = frame;
    // A plain pointer to itself, because a shared one would keep the bar alive for ever.
    view->m_searchBarCommonViewDelegate = view.get();
    view->setM_searchBarCommonViewTypes(1);
    return view;
}

ui::View* HomeGridSearchBar::navigationView()
{
    return m_grid.navigationView.get();
}

void HomeGridSearchBar::gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node)
{
    m_grid.gotoPersonContactDetail(node);
}
