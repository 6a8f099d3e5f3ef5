/*
 * Lets a search bar serve as its own delegate, answering with the grid's navigation bar and
 * pushing a card screen for each chosen person through the grid's navigation controller.
 */
#include "app/contacts/search/HomeGridSearchBar.h"

#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/shell/MainViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

HomeGridSearchBar::HomeGridSearchBar(const ui::Rect& frame, MainViewController& grid, CardMaker makeCard)
    : SearchBarCommonView(frame)
    , m_grid(grid)
    , m_makeCard(std::move(makeCard))
{
}

std::shared_ptr<HomeGridSearchBar> HomeGridSearchBar::make(const ui::Rect& frame, MainViewController& grid,
                                                           CardMaker makeCard)
{
    // gotoPersonContactDetail calls the maker without testing it, and an empty std::function would
    // throw, so the default is filled in here; the constructor alone does not do that.
    if (!makeCard) {
        makeCard = [](const std::shared_ptr<ContactEntityData>& node) {
            auto card = ContactPersonDetailViewController::init();
            card->setD_contactEntityData(node);
            return std::static_pointer_cast<ui::ViewController>(card);
        };
    }
    auto view = std::make_shared<HomeGridSearchBar>(frame, grid, std::move(makeCard));
    view->m_originalRect = frame;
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
    if (!node)
        return;
    ui::NavigationController* navigation = m_grid.navigationController();
    // Nothing is pushed when the maker returns null or the grid has no navigation controller.
    if (auto screen = m_makeCard(node); screen && navigation)
        navigation->pushViewController(screen, true);
}
