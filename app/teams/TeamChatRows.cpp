// The row builders of the team chat and its waiting overlay. Every row is a
// time header centred on x 160 and its content in a 290-point column; each
// builder returns a finished view, measured once.

#include "app/teams/TeamInfoViewController.h"

#include "app/shell/PictureCheck.h"
#include "app/shell/SkinManager.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

// The column starts at x 10 for other members and at x 20 for own rows, so it spans 10 to 300 or
// 20 to 310. The row view around it takes the screen's width, while the column and the time header
// keep these fixed positions.
constexpr double kColumnWidth = 290;
constexpr double kNameSideEdge = 220; // own rows: the bubble's right edge
constexpr double kMarkerSide = 30;
// The size of the placeholder a row shows while its picture is missing.
constexpr gfx::Size kPlaceholderSize { 80, 60 };

double screenWidth() { return ui::Screen::main().bounds().size.width; }

// Gives a null pointer when the skin has no such picture, and the builders hand that on to
// setImage. The two numbers are the left and top caps that keep their size while the rest of the
// picture stretches.
std::shared_ptr<ui::Image> stretched(const char* name, int left, int top)
{
    const auto image = SkinManager::getImageWithName(name);
    return image ? image->stretchable(left, top) : image;
}

// The name fills a strip 70 points wide beside the bubble: x 0 to 70 for other members, whose
// bubbles start at 70, and x 220 to 290 for own rows, whose bubbles end at 220 or before.
std::shared_ptr<ui::Label> nameLabel(const std::string& from, bool own)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { own ? kNameSideEdge : 0, 9, 70, 20 });
    label->setFont(ui::Font::system(16));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(from);
    return label;
}

template <class Recognizer>
std::shared_ptr<Recognizer> recognizer(TeamInfoViewController* screen,
                                       void (TeamInfoViewController::*action)(ui::GestureRecognizer&))
{
    // The recognizer holds the screen as a bare pointer, both as target and in the callback. The
    // screen keeps the rows and the rows keep their recognizers, so a shared pointer here would
    // close a cycle and keep the screen alive. A row must therefore take no touches once the
    // screen is gone.
    auto r = std::make_shared<Recognizer>();
    r->addTarget(screen, [screen, action](ui::GestureRecognizer& g) { (screen->*action)(g); });
    return r;
}

std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer(TeamInfoViewController* screen,
                                                        void (TeamInfoViewController::*action)(ui::GestureRecognizer&),
                                                        int taps = 1)
{
    auto tap = recognizer<ui::TapGestureRecognizer>(screen, action);
    tap->setNumberOfTapsRequired(taps);
    return tap;
}

std::shared_ptr<ui::ImageView> failMarker(const ui::Rect& frame, bool shown)
{
    // The marker is made for rows that have not failed as well, just hidden. Its state is fixed
    // when the row is built, so a later failure needs the row rebuilt or the marker changed
    // through the record's failView.
    auto marker = std::make_shared<ui::ImageView>(frame);
    marker->setImage(SkinManager::getImageWithName("team_image_send_fail.png"));
    marker->setBackgroundColor(ui::Color::clear());
    marker->setUserInteractionEnabled(true);
    marker->setHidden(!shown);
    return marker;
}

} // namespace

// Measures the time first, wrapped at 160 points, and centres both views on that width: a text 100
// wide gets a background from x 102 to 218 and a label from 110 to 210. The result is the y where
// the caller's content starts, the background's bottom at 24 plus 8, so 32. The notice flag
// changes just the left cap of the background.
double TeamInfoViewController::addTimeHeader(ui::View& row, const std::string& time, bool notice)
{
    const ui::Font font = ui::Font::system(14);
    const double w = gfx::TextLayout::measure(time, font, { 160, 2000 }, gfx::LineBreakMode::WordWrap).width;

    auto background = std::make_shared<ui::ImageView>(ui::Rect { 160 - w / 2 - 8, 4, w + 16, 20 });
    background->setImage(stretched("team_time_bg.png", notice ? 20 : 14, 24));
    background->setBackgroundColor(ui::Color::clear());
    row.addSubview(background);

    auto label = std::make_shared<ui::Label>(ui::Rect { 160 - w / 2, 4, w, 20 });
    label->setFont(font);
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setNumberOfLines(1);
    label->setText(time);
    row.addSubview(label);
    return background->frame().maxY() + 8;
}

// Builds the centred notice, with no name, bubble or gestures. On a 320-point screen a text
// measuring 200 by 22 gets its label at x 60 and y 32, and the row becomes 32 + 22 + 5 = 59 high.
// The record's message_id stays empty here; the caller that knows the id fills it in.
TeamChatRecord TeamInfoViewController::theSecondbubbleViewWithAct_contentReceive_time(const std::string& content,
                                                                                      const std::string& time)
{
    const double width = screenWidth();
    // The height depends on the measured text, so the row starts at 0 and gets its real frame once
    // the content is in. The table reads that frame for the cell height.
    auto row = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 0 });
    row->setBackgroundColor(ui::Color::clear());
    const double top = addTimeHeader(*row, time, true);

    const ui::Font font = ui::Font::named("Arial", 18);
    const gfx::Size size = gfx::TextLayout::measure(content, font, { 280, 2000 }, gfx::LineBreakMode::WordWrap);
    auto label = std::make_shared<ui::Label>(ui::Rect { (width - size.width) / 2, top, size.width, size.height });
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(content);
    row->addSubview(label);
    row->setFrame({ 0, 0, width, top + size.height + 5 });

    // Both text builders overwrite this shared member. After a load it refers to the text row
    // built last, and rows taken from the cache do not touch it.
    gestureLabel = label;
    auto record = std::make_shared<TeamChatRow>();
    record->chatView = row;
    record->textView = label;
    record->chatText = content;
    return record;
}

TeamChatRecord TeamInfoViewController::theLeftbubbleViewWithAct_contentReceive_timeFrom(const std::string& content,
                                                                                        const std::string& time,
                                                                                        const std::string& from)
{
    // Another member's text has no failed state to show, so the text type is passed empty and
    // textBubble adds no marker for it.
    return textBubble(content, time, from, false, {});
}

TeamChatRecord TeamInfoViewController::theRightbubbleViewWithAct_contentReceive_timeFrom(const std::string& content,
                                                                                         const std::string& time,
                                                                                         const std::string& from,
                                                                                         const std::string& textType)
{
    return textBubble(content, time, from, true, textType);
}

// Builds a text row for either side from one measurement. An own text measuring 100 by 22 is
// raised to 100 by 38: its bubble runs from x 94 to 220, its label from 102 to 202, and its marker
// sits at x 64, y 7.5. The same text from another member has its bubble from 70 to 196 and its
// label from 88 to 188.
TeamChatRecord TeamInfoViewController::textBubble(const std::string& content, const std::string& time,
                                                  const std::string& from, bool own, const std::string& textType)
{
    const double width = screenWidth();
    auto row = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 0 });
    row->setBackgroundColor(ui::Color::clear());
    const double top = addTimeHeader(*row, time, false);

    const ui::Font font = ui::Font::named("Arial", 18);
    const gfx::Size size = gfx::TextLayout::measure(content, font, { 202, 2000 }, gfx::LineBreakMode::WordWrap);
    // With these minimums the bubble is at least 60 by 45, which leaves room for the picture's
    // caps of 40 and 30 even around a single character.
    const double tw = std::max(size.width, 34.0);
    const double th = std::max(size.height, 38.0);

    auto container = std::make_shared<ui::View>(ui::Rect { own ? 20.0 : 10.0, top, kColumnWidth, th + 7 });
    container->setBackgroundColor(ui::Color::clear());
    container->addSubview(nameLabel(from, own));

    const ui::Rect bubbleFrame = own ? ui::Rect { kNameSideEdge - tw - 26, 0, tw + 26, th + 7 }
                                     : ui::Rect { 70, 0, tw + 26, th + 7 };
    auto bubble = std::make_shared<ui::ImageView>(bubbleFrame);
    bubble->setImage(stretched(own ? "right_bubble.png" : "left_bubble.png", 40, 30));
    bubble->setBackgroundColor(ui::Color::clear());
    container->addSubview(bubble);

    auto label = std::make_shared<ui::Label>(own ? ui::Rect { kNameSideEdge - tw - 18, 3, tw, th }
                                                 : ui::Rect { 88, 3, tw, th });
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(content);
    label->setUserInteractionEnabled(true);
    // A double tap and a one-second press lead to the same handler, so that handler has to accept
    // either kind of recognizer.
    label->addGestureRecognizer(tapRecognizer(this, &TeamInfoViewController::longPressGestureRecognizer, 2));
    auto press = recognizer<ui::LongPressGestureRecognizer>(this, &TeamInfoViewController::longPressGestureRecognizer);
    press->setMinimumPressDuration(1.0);
    label->addGestureRecognizer(press);
    container->addSubview(label);

    auto record = std::make_shared<TeamChatRow>();
    // Only own rows get a failView here. For other members' texts it stays null, and code that
    // uses the record must allow for that.
    if (own) {
        // A text the server did not take: the mark left of the bubble
        // offers it again.
        auto marker = failMarker({ bubbleFrame.x() - kMarkerSide, (th + 7 - kMarkerSide) / 2, kMarkerSide, kMarkerSide },
                                 textType == "2");
        marker->addGestureRecognizer(tapRecognizer(this, &TeamInfoViewController::resendText));
        container->addSubview(marker);
        record->failView = marker;
    }
    row->addSubview(container);
    row->setFrame({ 0, 0, width, top + th + 7 });

    gestureLabel = label;
    // As with notices, message_id is left empty here and is set from the stored id after the
    // builder returns.
    record->chatView = row;
    record->textView = label;
    record->chatText = content;
    return record;
}

TeamChatRecord TeamInfoViewController::theLeftImageViewWithPathDateFromFailNameMessage_idExtensionPath(
    const std::string& imagePath, const std::string& date, const std::string& from, const std::string& fail,
    const std::string& imageName, const std::string& messageId, const std::string& extension,
    const std::string& imagePathL)
{
    return pictureRow(imagePath, date, from, fail, imageName, messageId, extension, imagePathL, false);
}

TeamChatRecord TeamInfoViewController::theRightImageViewWithPathDateFromFailNameMessage_idExtensionPath(
    const std::string& imagePath, const std::string& date, const std::string& from, const std::string& fail,
    const std::string& imageName, const std::string& messageId, const std::string& extension,
    const std::string& imagePathL)
{
    return pictureRow(imagePath, date, from, fail, imageName, messageId, extension, imagePathL, true);
}

// Builds a picture row whose size comes from the first source that works: the stored file, the
// placeholder picture, or the fixed placeholder box. That choice also decides what the view shows
// and whether it gets a gray background. The fail text works as it does for own texts: "2" shows
// the marker, anything else hides it.
TeamChatRecord TeamInfoViewController::pictureRow(const std::string& imagePath, const std::string& date,
                                                  const std::string& from, const std::string& fail,
                                                  const std::string& imageName, const std::string& messageId,
                                                  const std::string& extension, const std::string& imagePathL,
                                                  bool own)
{
    const double width = screenWidth();
    auto row = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 0 });
    row->setBackgroundColor(ui::Color::clear());
    const double top = addTimeHeader(*row, date, false);

    // The row takes the stored picture's size from its header; the pixels
    // are decoded on a worker and shown once ready.
    std::shared_ptr<ui::Image> picture = SkinManager::getImageWithName("team_fail_image.png");
    // Still empty after the checks below when the path is empty or the file does not exist. The
    // rest of the method takes that as the sign to use the placeholder.
    std::optional<gfx::Size> stored;
    if (!imagePath.empty() && Utility::isFileExistAtPath(imagePath)) {
        stored = picturecheck::storedSize(imagePath, gfx::ImageKind::Photo);
    } else if (own) {
        NSLOGEX("图像不存在。");
    }
    // Without the placeholder picture the row keeps a drawn box of its size,
    // so the picture can still be opened.
    const bool drawn = !stored && (!picture || picture->isEmpty());
    // The placeholder's size is read last because drawn has by then ruled out a null or empty
    // picture. Reordering these cases could dereference a null pointer.
    const gfx::Size size = stored ? *stored : drawn ? kPlaceholderSize : picture->size();
    if (own)
        NSLOGEX("image W = %f H = %f", size.width, size.height);
    else
        NSLOGEX("W = %f H = %f", size.width, size.height);
    // Other members' pictures are capped per side, not in proportion.
    const double w = own ? size.width : std::min(size.width, 100.0);
    // A received picture of 400 by 80 gets a view of 100 by 80, while an own picture keeps the
    // size found above.
    const double h = own ? size.height : std::min(size.height, 100.0);

    auto container = std::make_shared<ui::View>(ui::Rect { own ? 20.0 : 10.0, top, kColumnWidth, h + 7 });
    container->setBackgroundColor(ui::Color::clear());
    container->addSubview(nameLabel(from, own));

    // For a 100 by 80 picture, an own bubble runs from x 94 to 213 around a picture at 100 to 200,
    // and a received one from 70 to 190 around 84 to 184. The wider margin is on the side of the
    // name. The bubble reaches 5 or 6 points below its container, into the 20 points the table
    // adds under each row.
    const ui::Rect bubbleFrame = own ? ui::Rect { kNameSideEdge - w - 26, 0, w + 19, h + 12 }
                                     : ui::Rect { 70, 0, w + 20, h + 13 };
    auto bubble = std::make_shared<ui::ImageView>(bubbleFrame);
    bubble->setImage(own ? stretched("right_bubble.png", 12, 28) : stretched("left_bubble.png", 22, 28));
    bubble->setBackgroundColor(ui::Color::clear());
    container->addSubview(bubble);

    auto pictureView = std::make_shared<ui::ImageView>(own ? ui::Rect { kNameSideEdge - w - 20, 5, w, h }
                                                           : ui::Rect { 84, 5, w, h });
    // Only a picture whose size could be read goes to the worker, with the box it has to fill.
    // Otherwise the placeholder is set at once; it may be null, and then the gray background is
    // what can be seen and tapped.
    if (stored)
        picturecheck::showIn(pictureView, imagePath, gfx::ImageKind::Photo, { w, h });
    else
        pictureView->setImage(picture);
    pictureView->setBackgroundColor(drawn ? ui::Color::lightGray() : ui::Color::clear());
    pictureView->setCornerRadius(5);
    pictureView->setClipsToBounds(true);
    pictureView->setUserInteractionEnabled(true);
    pictureView->addGestureRecognizer(tapRecognizer(this, &TeamInfoViewController::largerImage));
    container->addSubview(pictureView);

    // For the 100 by 80 example the marker's y is (87 - 30) / 2 = 28.5. It sits left of an own
    // bubble at x 64 and right of a received one at x 195.
    const double markerY = (h + 7 - kMarkerSide) / 2;
    auto marker = failMarker(own ? ui::Rect { bubbleFrame.x() - kMarkerSide, markerY, kMarkerSide, kMarkerSide }
                                 : ui::Rect { bubbleFrame.maxX() + 5, markerY, kMarkerSide, kMarkerSide },
                             fail == "2");
    // The side decides what the marker offers: an own picture goes to the resend handler, a
    // received one to the download handler.
    marker->addGestureRecognizer(tapRecognizer(
        this, own ? &TeamInfoViewController::resendImage : &TeamInfoViewController::redownloadImage));
    container->addSubview(marker);

    row->addSubview(container);
    row->setFrame({ 0, 0, width, top + h + 7 });

    // Picture rows leave textView and chatText unset, but they do carry their message_id and a
    // failView, hidden or not. The path is kept even when no file was found there.
    auto record = std::make_shared<TeamChatRow>();
    record->chatView = row;
    record->imagePath = imagePath;
    record->imagePath_l = imagePathL;
    record->imageName = imageName;
    record->message_id = messageId;
    record->extension = extension;
    record->failView = marker;
    return record;
}

void TeamInfoViewController::addActivityIndicatorView()
{
    // The pointer doubles as the flag that the overlay is up. Calls are not counted: several adds
    // show one overlay, and a single remove takes it away.
    if (loadingview)
        return;
    const ui::Size screen = ui::Screen::main().bounds().size;
    // Starts 44 points down, so the title bar stays uncovered while the overlay is shown.
    loadingview = LoadingView::initWithFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(loadingview);
}

void TeamInfoViewController::removeActivityIndicatorView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    // Without the reset the next add would take the overlay as still showing and do nothing.
    loadingview.reset();
}
