#pragma once
// A row of dots, one per page, the current one bright. The dots are image
// views (its subviews, in page order), so a subclass may give them pictures
// of its own after setCurrentPage. A tap left or right of the middle moves one
// page and sends ValueChanged. Main thread only.

#include <memory>

#include "platform/ui/Control.h"

namespace ui {

class PageControl : public Control {
public:
    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 16; // centre to centre

    explicit PageControl(const Rect& frame = {});

    int numberOfPages() const { return m_pages; }
    virtual void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    // Kept within 0 .. pages - 1.
    virtual void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    // While set, a tap changes currentPage but the dots wait for
    // updateCurrentPageDisplay.
    bool defersCurrentPageDisplay() const { return m_defers; }
    void setDefersCurrentPageDisplay(bool defers) { m_defers = defers; }
    void updateCurrentPageDisplay();
    // The page whose dot is lit.
    int displayedPage() const { return m_displayed; }

    Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(m_pages); }
    void layoutSubviews() override;

protected:
    void endTracking(const Touch& touch, const Event& event) override;
    // Refreshes the dots' pictures and visibility.
    virtual void updateDots();

private:
    int m_pages { 0 };
    int m_current { 0 };
    int m_displayed { 0 };
    bool m_hidesForSinglePage { false };
    bool m_defers { false };
};

} // namespace ui
