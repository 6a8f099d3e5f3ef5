/*
 * Checks that the height of a text view follows the number of lines in it. The fixture gives a
 * focused view one line high, with limits of one and four lines, and the tests change its text by
 * typing or by setting it whole. Expected heights come from heightForLines, so no test depends on
 * the pixel size of the font. The recorder is set as delegate before any text arrives and so hears
 * of each change made by a test.
 */
#include "platform/ui/GrowingTextView.h"
#include "tests/platform/ui/UiTest.h"

#include <vector>

namespace {

class HeightRecorder : public ui::GrowingTextViewDelegate {
public:
    void growingTextViewWillChangeHeight(ui::GrowingTextView& view, double height) override
    {
        // Told before the change: the view still has its old height.
        before.push_back(view.frame().height());
        heights.push_back(height);
    }
    // Filled in step: before[i] is the frame's height at the moment heights[i] was announced.
    std::vector<double> before;
    std::vector<double> heights;
};

class GrowingTextViewTest : public test::UiTest {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        view = add<ui::GrowingTextView>(*window, ui::Rect { 36, 3, 210, 34 });
        view->setFont(ui::Font::system(15));
        view->setMinNumberOfLines(1);
        view->setMaxNumberOfLines(4);
        view->setGrowingDelegate(&recorder);
        // Measured after the font is set, so the view starts exactly one line high in the font
        // under test.
        view->setFrame({ 36, 3, 210, view->heightForLines(1) });
        ASSERT_TRUE(view->becomeFirstResponder());
    }

    void typeLines(int lines)
    {
        // The first insert has no newline, so three calls leave three lines, provided the text was
        // empty. A failed ASSERT leaves only this helper, not the test that called it.
        for (int i = 0; i < lines; ++i)
            ASSERT_TRUE(view->insertText(i == 0 ? "行" : "\n行"));
    }

    HeightRecorder recorder;
    std::shared_ptr<ui::GrowingTextView> view;
};

TEST_F(GrowingTextViewTest, GrowsByLinesUpToTheMaximumAndScrollsPastIt)
{
    // Taken as a difference, so that any fixed padding in the two heights cancels out.
    const double line = view->heightForLines(2) - view->heightForLines(1);
    ASSERT_GT(line, 0);

    struct Case {
        int lines;
        int shownLines;
        bool scrolled;
    };
    const Case cases[] = { { 1, 1, false }, { 2, 2, false }, { 4, 4, false }, { 5, 4, true }, { 7, 4, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        view->setText("");
        typeLines(c.lines);
        EXPECT_EQ(view->lineCount(), c.lines);
        EXPECT_DOUBLE_EQ(view->frame().height(), view->heightForLines(c.shownLines));
        EXPECT_DOUBLE_EQ(view->frame().y(), 3);
        if (c.scrolled) {
            // Seven lines with four shown leave three scrolled off the top, so the offset is three
            // line heights.
            EXPECT_DOUBLE_EQ(view->contentOffset().y, (c.lines - c.shownLines) * line);
        } else {
            EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);
        }
    }
}

TEST_F(GrowingTextViewTest, TellsItsDelegateEachNewHeightBeforeTakingIt)
{
    typeLines(6);
    // Typing six lines announced only 2, 3 and 4: the first line already fitted and the last two
    // scrolled. Now the height falls from four lines straight to two, in one call.
    view->setText("一\n二");
    view->setText("一");
    const std::vector<double> expected = { view->heightForLines(2), view->heightForLines(3), view->heightForLines(4),
                                           view->heightForLines(2), view->heightForLines(1) };
    EXPECT_EQ(recorder.heights, expected) << "one call per change of height, none past the maximum";
    const std::vector<double> before = { view->heightForLines(1), view->heightForLines(2), view->heightForLines(3),
                                         view->heightForLines(4), view->heightForLines(2) };
    EXPECT_EQ(recorder.before, before);
}

TEST_F(GrowingTextViewTest, NeverShrinksBelowTheMinimum)
{
    view->setMinNumberOfLines(2);
    view->setText("x");
    // One line of text, yet the frame stays at two lines; clearing the text below makes no
    // difference either.
    EXPECT_DOUBLE_EQ(view->frame().height(), view->heightForLines(2));
    view->setText("");
    EXPECT_DOUBLE_EQ(view->frame().height(), view->heightForLines(2));
}

} // namespace
