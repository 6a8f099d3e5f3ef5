#pragma once
// A text view that grows with its text between a minimum and a maximum
// number of lines. Before it takes a new height it tells its delegate, so
// that the view around it can make room; past the maximum it keeps its
// height and scrolls its text so that the last line shows. Heights come from
// the toolkit's own text layout. Main thread only; the delegate is not owned.

#include "platform/ui/TextView.h"

namespace ui {

class GrowingTextView;

class GrowingTextViewDelegate {
public:
    virtual ~GrowingTextViewDelegate() = default;
    virtual void growingTextViewWillChangeHeight(GrowingTextView&, double height) = 0;
};

class GrowingTextView : public TextView {
public:
    explicit GrowingTextView(const Rect& frame = {});

    int minNumberOfLines() const { return m_minLines; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return m_maxLines; }
    void setMaxNumberOfLines(int lines);

    // The height the view takes for `lines` lines of its font.
    double heightForLines(int lines) const;
    // How many lines its text takes at its current width.
    int lineCount() const;

    GrowingTextViewDelegate* growingDelegate() const { return m_growingDelegate; }
    void setGrowingDelegate(GrowingTextViewDelegate* delegate) { m_growingDelegate = delegate; }

protected:
    void textDidChange() override;

private:
    int m_minLines { 1 };
    int m_maxLines { 3 };
    GrowingTextViewDelegate* m_growingDelegate { nullptr };
};

} // namespace ui
