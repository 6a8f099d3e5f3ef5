#pragma once
// The waiting box of the screen layer: a 120 x 120 picture ("waitingBG.png")
// with a large white spinner and a white caption. LoadingView covers an area
// and centres the box in it; the class functions make and finish a
// free-standing box that the caller adds and removes. Main thread only.

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ActivityIndicator;
class ImageView;
class Label;
}

class LoadingView : public ui::View {
public:
    static constexpr double kBoxSize = 120;
    static constexpr int kSpinnerTag = 1101;
    static constexpr int kCaptionTag = 1102;
    // The localized key of the default caption.
    static constexpr const char* kLoadingKey = "加载中...";

    explicit LoadingView(const ui::Rect& frame);
    // The box centred in `frame`, captioned with the localized "加载中...".
    static std::shared_ptr<LoadingView> initWithFrame(const ui::Rect& frame);
    static std::shared_ptr<LoadingView> initWithFrameTitle(const ui::Rect& frame, const std::string& title);

    // The view's frame becomes (0, 0, rect's size); the box keeps its x and
    // size and is centred vertically.
    void setWaitViewFrame(const ui::Rect& rect);

    // A free-standing box centred on the main screen: spinner tagged 1101,
    // caption tagged 1102 showing `text`.
    static std::shared_ptr<ui::ImageView> loadingWaitingView(const std::string& text);
    // Puts such a box into its finished state: the spinner hidden and the
    // caption stretched over the whole box with `title` ("" for none). Any
    // view that is not a picture view with at least two subviews stays as
    // it is.
    static void finishedLoadingViewTitle(ui::View* view, const std::optional<std::string>& title);

    // Left empty: the box owns the spinner.
    std::shared_ptr<ui::ActivityIndicator> actView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ImageView> m_bgWaitView;
};
