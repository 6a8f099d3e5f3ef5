#pragma once
// The directory search bar of the home grid: its own delegate, it slides the
// grid's bar away while searching and hands a chosen person to the grid.
// The grid owns the bar, so the grid outlives it. Main thread only.

#include "app/contacts/search/SearchBarCommonView.h"

#include <memory>

class MainViewController;

class HomeGridSearchBar : public SearchBarCommonView, public SearchBarCommonViewDelegate {
public:
    HomeGridSearchBar(const ui::Rect& frame, MainViewController& grid);

    // A search bar of type 1 in `frame`, returning to `frame`.
    static std::shared_ptr<HomeGridSearchBar> make(const ui::Rect& frame, MainViewController& grid);

    ui::View* navigationView() override;
    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override;

private:
    MainViewController& m_grid;
};
