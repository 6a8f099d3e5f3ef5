#pragma once
// The directory search bar of the home grid: its own delegate, it slides the
// grid's bar away while searching and opens a chosen person's card over the
// grid. The grid owns the bar, so the grid outlives it. Main thread only.

#include "app/contacts/search/SearchBarCommonView.h"

#include <functional>
#include <memory>

class MainViewController;

namespace ui {
class ViewController;
}

class HomeGridSearchBar : public SearchBarCommonView, public SearchBarCommonViewDelegate {
public:
    // The card screen of a chosen person.
    using CardMaker = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<ContactEntityData>&)>;

    HomeGridSearchBar(const ui::Rect& frame, MainViewController& grid, CardMaker makeCard);

    // A search bar of type 1 in `frame`, returning to `frame`; a chosen
    // person opens `makeCard`'s screen, the person card when none is given.
    static std::shared_ptr<HomeGridSearchBar> make(const ui::Rect& frame, MainViewController& grid,
                                                   CardMaker makeCard = nullptr);

    ui::View* navigationView() override;
    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override;

private:
    MainViewController& m_grid;
    CardMaker m_makeCard;
};
