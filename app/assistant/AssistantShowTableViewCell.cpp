/*
 * Builds and lays out one row of the conversation table: time header, bubble, message content,
 * portrait and the mark of a failed send. The table asks getCellHight for a height first, then
 * reloadCell takes the same row data, picks a layout by the item's kind and places the views
 * against that height, so a change in a layout's spacing needs the matching change in
 * getCellHight. Cells are reused, so each reload sets visibility again. Pictures may come later
 * than the row: a decode callback or a notification finds the row by message id and has the table
 * reload it. Taps go to the delegate with the kind and the button.
 */
#include "app/assistant/AssistantShowTableViewCell.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextRange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr double kCaptionWidth = 170;
constexpr double kMeasureHeight = 1000;
// Short texts are padded to this box, so that a one-character message still gets a bubble of
// usable size.
constexpr double kMinTextWidth = 50;
constexpr double kMinTextHeight = 20;
constexpr double kMinBaseHeight = 60;
// An own bubble for content of width W starts at screen width - 87 - W and is W + 20 wide, so its
// right edge is 67 from the screen edge, the mirror of kAssistantBubbleX.
constexpr double kBubbleInset = 87; // from the screen edge to an own bubble's text edge
constexpr double kAssistantBubbleX = 67;

AssistantShowTableViewCell::PictureQueue& pictureQueue()
{
    // One queue serves all cells. As a local static it is made at the first use, whatever the
    // order in which other globals are set up.
    static AssistantShowTableViewCell::PictureQueue queue;
    return queue;
}

double screenWidth()
{
    return ui::Screen::main().bounds().size.width;
}

std::shared_ptr<AssistantSessionItem> itemOf(const platform::Dictionary& rowData)
{
    return userInfoObject<AssistantSessionItem>(rowData, "SessionItem");
}

// A missing item and a kind of zero or less count as kind 1, plain text. Callers rely on this: a
// kind above 1 means that there is an item to dereference.
int kindOf(const AssistantSessionItem* item)
{
    const int kind = item ? item->cellType() : 0;
    return kind > 0 ? kind : 1;
}

// The kinds of this range carry one or two buttons below the text and share layoutAction.
bool isActionKind(int kind)
{
    return kind >= 9991 && kind <= 9998;
}

// The integer at the start of a text, as a number is read from it; 0 for none.
long long integerPrefixOf(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A picture in a documents folder; none when the name is not one plain
// component.
std::optional<std::string> documentPath(const std::string& folder, const std::string& name)
{
    if (!platform::isPlainFileComponent(name))
        return std::nullopt;
    return folder + "/" + name;
}

// The size of a stored picture from its header: a row is as high before its
// picture is decoded, when it shows and after the cache let it go.
std::optional<gfx::Size> documentImageSize(const std::string& folder, const std::string& name, gfx::ImageKind kind)
{
    const auto path = documentPath(folder, name);
    return path ? picturecheck::storedSize(*path, kind) : std::nullopt;
}

// A stored picture at the size drawn within `fit`, decoded on a worker: null
// until it is ready (then `ready` hears it) or when it does not decode.
std::shared_ptr<gfx::Image> documentImage(const std::string& folder, const std::string& name, gfx::ImageKind kind,
                                          gfx::Size fit, std::function<void(std::shared_ptr<gfx::Image>)> ready)
{
    const auto path = documentPath(folder, name);
    return path ? picturecheck::picture(*path, kind, fit, std::move(ready)) : nullptr;
}

// The box a message's picture is drawn within (fittedPictureSize), and a
// gift's frame.
constexpr gfx::Size kPictureBox = AssistantGetSessionData::kPictureBox;
constexpr gfx::Size kGiftBox { 60, 60 };

// A picture that is not found counts as 0 x 0, which fittedPictureSize returns unchanged.
gfx::Size appImageSize(const std::string& name)
{
    auto image = SkinManager::getImageWithName(name);
    return image ? image->size() : gfx::Size {};
}

// Lets a layout ask for size() and fill animation frames without testing for null.
std::shared_ptr<gfx::Image> orEmpty(std::shared_ptr<gfx::Image> image)
{
    return image ? std::move(image) : gfx::Image::empty();
}

std::shared_ptr<gfx::Image> skinImage(const std::string& name)
{
    return SkinManager::getImageWithName(name);
}

// Null stays null, so a missing skin picture leaves the view without a background.
std::shared_ptr<gfx::Image> stretched(const std::shared_ptr<gfx::Image>& image, int left, int top)
{
    return image ? image->stretchable(left, top) : nullptr;
}

// Drops the last `count` characters of UTF-8 text.
std::string dropLastCharacters(const std::string& text, int count)
{
    std::size_t end = text.size();
    for (int i = 0; i < count && end > 0; ++i) {
        // Steps back over continuation bytes (10xxxxxx) to the first byte of the character, so the
        // cut never splits one. "aé" is the bytes 61 C3 A9: dropping one character moves the end
        // from 3 to 2, sees A9, moves on to 1, stops at C3 and leaves "a".
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    return text.substr(0, end);
}

} // namespace

// Replaces the way in which all cells ask for pictures that are not stored yet. An empty queue
// brings back the shared AssistantGetSessionData download, see layoutPicture.
void AssistantShowTableViewCell::setPictureQueue(PictureQueue queue)
{
    pictureQueue() = std::move(queue);
}

// Cells must be owned by a shared_ptr, because reloadWhenReady takes a weak pointer to the cell.
std::shared_ptr<AssistantShowTableViewCell> AssistantShowTableViewCell::initWithStyleReuseIdentifier(
    ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<AssistantShowTableViewCell>(style, std::move(reuseIdentifier));
}

AssistantShowTableViewCell::AssistantShowTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    // The observer captures the bare `this`, so the destructor has to remove it before the cell is
    // gone.
    platform::NotificationCenter::defaultCenter().addObserver(this, AssistantGetSessionData::kPictureNotification,
        [this](const platform::Notification& notification) { receiveNotification(notification); });

    ui::View& own = contentView();
    const double width = screenWidth();

    m_portraitFrame = std::make_shared<ui::ImageView>(skinImage("phone_bg_icon.png"));
    m_portraitFrame->setTag(kPortraitFrameTag);
    m_portraitFrame->setUserInteractionEnabled(true);
    own.addSubview(m_portraitFrame);

    m_assistantImageBtn = std::make_shared<ui::Button>(gfx::Rect {});
    m_assistantImageBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { assistantImageClick(); });
    own.addSubview(m_assistantImageBtn);

    // The text, both buttons and the picture are children of the bubble: their frames are relative
    // to it and they move and hide with it. The mark of a failed send is placed on the row
    // instead, since it stands to the left of the bubble.
    m_cellBackView = std::make_shared<ui::ImageView>();
    m_cellBackView->setTag(kBubbleTag);
    m_cellBackView->setUserInteractionEnabled(true);
    own.addSubview(m_cellBackView);

    // The cast holds because this handler is attached to ui::Button objects only. Which of the
    // three was tapped is told by its tag.
    auto onTap = [this](ui::Control& sender, ui::ControlEvent) { toCompleteInformation(static_cast<ui::Button&>(sender)); };
    m_unsucceseBtn = std::make_shared<ui::Button>(gfx::Rect {});
    m_unsucceseBtn->setTag(kUnsucceseTag);
    m_unsucceseBtn->addTarget(this, ui::TouchUpInside, onTap);
    own.addSubview(m_unsucceseBtn);

    m_contentView = std::make_shared<ui::TextView>();
    m_contentView->setTag(kContentTag);
    m_contentView->setBackgroundColor(gfx::Color::clear());
    m_contentView->setEditable(false);
    m_contentView->setDataDetectorTypes(ui::TextView::DataDetectorPhoneNumber | ui::TextView::DataDetectorLink);
    m_cellBackView->addSubview(m_contentView);

    m_cellButton1 = std::make_shared<ui::Button>(gfx::Rect { 0, 0, 200, 100 });
    m_cellButton1->setTag(kButton1Tag);
    m_cellButton1->setBackgroundColor(gfx::Color::clear());
    m_cellButton1->titleLabel().setFont(gfx::Font::system(10));
    m_cellButton1->addTarget(this, ui::TouchUpInside, onTap);
    m_cellBackView->addSubview(m_cellButton1);

    m_cellButton2 = std::make_shared<ui::Button>(gfx::Rect {});
    m_cellButton2->setTag(kButton2Tag);
    m_cellButton2->titleLabel().setFont(gfx::Font::system(10));
    m_cellButton2->addTarget(this, ui::TouchUpInside, onTap);
    m_cellBackView->addSubview(m_cellButton2);

    m_cellPictureView = std::make_shared<ui::ImageView>();
    m_cellPictureView->setTag(kPictureTag);
    m_cellPictureView->setHidden(true);
    m_cellPictureView->setUserInteractionEnabled(true);
    m_cellBackView->addSubview(m_cellPictureView);

    m_groupTitleLabelBgView = std::make_shared<ui::ImageView>(stretched(skinImage("time_bg.png"), 5, 1));
    m_groupTitleLabelBgView->setBackgroundColor(gfx::Color::clear());
    own.addSubview(m_groupTitleLabelBgView);

    m_groupTitleLabel = std::make_shared<ui::Label>(gfx::Rect { 0, 0, width, 17 });
    m_groupTitleLabel->setBackgroundColor(gfx::Color::clear());
    m_groupTitleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_groupTitleLabel->setFont(gfx::Font::system(12));
    m_groupTitleLabel->setTextColor(gfx::Color::white());
    m_groupTitleLabel->setHidden(true);
    m_groupTitleLabelBgView->addSubview(m_groupTitleLabel);
}

AssistantShowTableViewCell::~AssistantShowTableViewCell()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The text view may be held elsewhere for longer than the cell, so its plain pointer back to
    // the cell is cleared.
    if (m_textDrawView)
        m_textDrawView->delegate = nullptr;
}

// Gives the measured size and one padded to the 50 x 20 minimum. When either side is too small,
// both padded sides are also cut to whole points: 30.6 x 17 becomes 50 x 20 and 120.7 x 17 becomes
// 120 x 20. When both are large enough, the padded size equals the measured one, fractions
// included.
AssistantShowTableViewCell::TextSizes AssistantShowTableViewCell::textSizes(const std::string& text, double width)
{
    TextSizes sizes;
    sizes.measured = gfx::TextLayout::measure(text, gfx::Font::system(14), { width, kMeasureHeight },
                                              gfx::LineBreakMode::TruncateTail);
    sizes.padded = sizes.measured;
    if (sizes.measured.width < kMinTextWidth || sizes.measured.height < kMinTextHeight) {
        sizes.padded.width = std::trunc(std::max(sizes.measured.width, kMinTextWidth));
        sizes.padded.height = std::trunc(std::max(sizes.measured.height, kMinTextHeight));
    }
    return sizes;
}

// A caption stands in a text view kCaptionWidth wide that keeps an inset on both sides, so it is
// measured at the width left for the text; otherwise lines would wrap that the row height did not
// count.
AssistantShowTableViewCell::TextSizes AssistantShowTableViewCell::captionSizes(const std::string& text)
{
    return textSizes(text, kCaptionWidth - 2 * ui::TextView::kTextInset);
}

// Shrinks a size into 200 x 300 with its proportions kept, and never enlarges. 400 x 300 is
// limited by its width (2 > 1) and gives 200 x 150; 300 x 900 is limited by its height (1.5 < 3)
// and gives 100 x 300. An empty size leaves at the first test, before any division.
gfx::Size AssistantShowTableViewCell::fittedPictureSize(gfx::Size size)
{
    const double width = size.width;
    const double height = size.height;
    if (width <= 200 && height <= 300)
        return size;
    if (width / 200 > height / 300)
        return { 200, 200 * height / width };
    return { 300 * width / height, 300 };
}

// The height of a row without building a cell. Each branch adds up what the layout of that kind
// draws; the sum is raised to 60 and the time header is added. A row without an item is measured
// as an empty text, so the branches that dereference `item` run only when there is one.
double AssistantShowTableViewCell::getCellHight(const platform::Dictionary& rowData)
{
    const auto item = itemOf(rowData);
    const std::string text = item ? item->tmessage() : std::string {};
    const int kind = kindOf(item.get());
    // The padded height only where a kind needs it: it is a second measurement.
    auto paddedHeight = [&text] { return textSizes(text).padded.height; };
    double height = 0;
    if (kind == 2) {
        height = fittedPictureSize(appImageSize(userInfoText(rowData, "imagePath"))).height + 20;
    } else if (kind == 3) {
        height = 60;
    } else if (isActionKind(kind)) {
        height = paddedHeight() + 60;
    } else if (kind == 11) {
        const auto size = documentImageSize(AssistantGetSessionData::pictureFolder(), item->filename() + "0.png",
                                            gfx::ImageKind::Small);
        height = std::max(fittedPictureSize(size.value_or(gfx::Size {})).height, kMinBaseHeight) + 20;
    } else if (kind == 12) {
        auto size = documentImageSize(AssistantGetSessionData::pictureFolder(), item->filename(), gfx::ImageKind::Photo);
        // Without a stored picture the row is as high as the placeholder needs, the same choice
        // that layoutPicture makes. Once the picture is stored, the row has to be reloaded to take
        // its new height.
        const gfx::Size picture = size ? *size : appImageSize("hotelImage.png");
        height = captionSizes(text).padded.height + fittedPictureSize(picture).height + 20;
    } else {
        height = TextDrawView::getHeightByText(text).height + 20;
    }
    return std::max(height, kMinBaseHeight) + kHeaderHeight;
}

// Cuts the last three characters off the recorded time and puts a word for today, yesterday or the
// day before in place of the first ten, which are read as the day. Text that is too short or does
// not parse comes back without the word.
std::string AssistantShowTableViewCell::headerText(const std::string& recordeTime)
{
    if (ui::characterCount(recordeTime) < 3)
        return recordeTime;
    std::string text = dropLastCharacters(recordeTime, 3);
    if (ui::characterCount(text) < 10)
        return text;
    // Now is formatted and parsed again so that both sides pass through the same conversion before
    // they are subtracted.
    const auto today = Utility::dateFromString(Utility::stringFromDate(platform::Clock::now()));
    const auto day = Utility::dateFromString(text.substr(0, 10));
    if (!today || !day)
        return text;
    // The limits are one, two and three days in seconds. A difference of 0 is today, 86400 already
    // falls into the second case, and from 259200 on the day is shown as it was recorded.
    const double seconds = *today - *day;
    if (seconds < 86400)
        return "今天" + text.substr(10);
    if (seconds < 172800)
        return "昨天" + text.substr(10);
    if (seconds < 259200)
        return "前天" + text.substr(10);
    return text;
}

// Minutes and seconds with at least two digits each: 75 gives "01´15˝". Minutes are not limited to
// two digits, so 6000 seconds give "100´00˝".
std::string AssistantShowTableViewCell::audioLengthText(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    std::string text = (minutes < 10 ? "0" : "") + std::to_string(minutes) + "´";
    text += (rest < 10 ? "0" : "") + std::to_string(rest) + "˝";
    return text;
}

// Asks the table's delegate, so that the layout works with the height the table uses for this row.
// The table and the index path must therefore be set on the cell before reloadCell.
double AssistantShowTableViewCell::rowHeight() const
{
    if (auto table = m_tableView.lock(); table && table->delegate())
        return table->delegate()->tableViewHeightForRowAtIndexPath(*table, m_cellIndexPath);
    // Without a table to ask, the height the table would have answered.
    return m_cellData ? getCellHight(*m_cellData) : 0;
}

// The drawn text needs no entry here, because it is a child of the bubble and disappears with it.
void AssistantShowTableViewCell::hideAll()
{
    for (ui::View* view : std::initializer_list<ui::View*> { m_contentView.get(), m_assistantImageBtn.get(),
             m_cellBackView.get(), m_cellButton1.get(), m_cellButton2.get(), m_groupTitleLabel.get(),
             m_cellPictureView.get(), m_unsucceseBtn.get(), m_portraitFrame.get() })
        view->setHidden(true);
}

// Shows another row in this cell, which may have shown one of a different kind before. The row
// data, isSelf, cellType and the mark's picture are set before the layout step, since the layouts
// read them. No data, or data without an item, leaves the cell blank.
void AssistantShowTableViewCell::reloadCell(const std::optional<platform::Dictionary>& rowData)
{
    m_cellData = rowData;
    const auto item = m_cellData ? itemOf(*m_cellData) : nullptr;
    if (!item) {
        hideAll();
        return;
    }
    for (ui::View* view : std::initializer_list<ui::View*> { m_contentView.get(), m_assistantImageBtn.get(),
             m_cellBackView.get(), m_cellButton1.get(), m_cellButton2.get(), m_groupTitleLabel.get(),
             m_cellPictureView.get(), m_portraitFrame.get() })
        view->setHidden(false);
    // The mark starts hidden, and only placeUnsentMark shows it again, after a layout has placed
    // the bubble.
    m_unsucceseBtn->setHidden(true);
    // layoutText makes a new text view each time. The old one must leave the bubble, or its text
    // would stay visible under the next message.
    if (m_textDrawView) {
        m_textDrawView->delegate = nullptr;
        m_textDrawView->removeFromSuperview();
        m_textDrawView.reset();
    }

    isSelf = item->isSelf() != 0;
    const TextSizes sizes = textSizes(item->tmessage());
    m_contentView->setFont(gfx::Font::system(14));
    // Only the voice and gift layouts use this view, and they show it again themselves.
    m_cellPictureView->setHidden(true);

    layoutTimeHeader(*item);
    cellType = kindOf(item.get());
    if (auto image = skinImage("unsuccese.png"))
        m_unsentImage = image->withScale(2);
    else
        m_unsentImage = gfx::Image::empty();

    const double rowH = rowHeight();
    if (cellType == 2)
        layoutNamedPicture(rowH);
    else if (cellType == 3)
        layoutVoice();
    else if (cellType == 11)
        layoutGift(*item, rowH);
    else if (cellType == 12)
        layoutPicture(item, captionSizes(item->tmessage()), rowH);
    else if (isActionKind(cellType))
        layoutAction(*item, sizes, rowH);
    else
        layoutText(*item, rowH);

    m_contentView->setContentSize(m_contentView->frame().size);
    m_cellBackView->setImage(
        stretched(skinImage(isSelf ? "chat_bluebg.png" : "chat_Transparentbg.png"), 21, 14));

    // The layouts place the bubble as if the row began below the time header. The shift is made
    // once here for all of them, so a layout must not add kHeaderHeight to the bubble itself.
    gfx::Rect bubble = m_cellBackView->frame();
    bubble.origin.y += kHeaderHeight;
    m_cellBackView->setFrame(bubble);

    layoutPortrait(rowH);
}

// The label and its background fit the text with 5 points on either side and are centred on the
// screen. With a screen of 320 and a text of 90, the background starts at 110 and is 100 wide.
void AssistantShowTableViewCell::layoutTimeHeader(const AssistantSessionItem& item)
{
    const std::string text = headerText(item.recorde_time());
    m_groupTitleLabel->setText(text);
    const double w = gfx::TextLayout::measure(text, m_groupTitleLabel->font(), { 1000, 17 },
                                              gfx::LineBreakMode::TruncateTail, 1)
                         .width;
    m_groupTitleLabel->setFrame({ 0, 0, w + 10, 17 });
    m_groupTitleLabelBgView->setFrame({ (screenWidth() - w - 10) / 2, 3, w + 10, 17 });
    m_groupTitleLabelBgView->setBackgroundColor(gfx::Color::clear());
}

// Call it after the bubble's frame is set. The mark stands 2 points left of the bubble at half its
// height: for a bubble at x = 150 and a mark 20 wide, x is 128. It does nothing for the
// assistant's messages or for those that were sent.
void AssistantShowTableViewCell::placeUnsentMark(const AssistantSessionItem& item)
{
    if (!isSelf || item.succese())
        return;
    m_unsucceseBtn->setHidden(false);
    for (unsigned state : { ui::Normal, ui::Highlighted }) {
        m_unsucceseBtn->setTitle({}, state);
        m_unsucceseBtn->setBackgroundImage(m_unsentImage, state);
    }
    const gfx::Rect bubble = m_cellBackView->frame();
    const gfx::Size image = m_unsentImage->size();
    // reloadCell moves the bubble down by kHeaderHeight only later, and the mark is not its child,
    // so the header is added here.
    m_unsucceseBtn->setFrame({ bubble.origin.x - 2 - image.width,
        bubble.origin.y + (bubble.size.height - image.height) / 2 + kHeaderHeight, image.width, image.height });
}

// The text is drawn by a TextDrawView, which sizes itself; the bubble is then built around that
// size and centred in the row. A text 20 high in a 60 point row body gives a bubble 30 high at y =
// 15.
void AssistantShowTableViewCell::layoutText(const AssistantSessionItem& item, double rowH)
{
    // The views are hidden before placeUnsentMark runs, because that call may show the mark again.
    for (ui::View* view : std::initializer_list<ui::View*> { m_cellButton1.get(), m_cellButton2.get(),
             m_unsucceseBtn.get(), m_cellPictureView.get(), m_contentView.get() })
        view->setHidden(true);
    m_textDrawView = TextDrawView::initWithFrameAndTextStrText({ isSelf ? 5.0 : 15.0, 5, 0, 0 }, item.tmessage());
    m_textDrawView->delegate = this;
    m_cellBackView->addSubview(m_textDrawView);

    const gfx::Size view = m_textDrawView->frame().size;
    const double w = std::trunc(view.width > kMinTextWidth ? view.width : kMinTextWidth);
    const double y = ((rowH - kHeaderHeight) - view.height - 10) / 2;
    if (isSelf) {
        m_cellBackView->setFrame({ screenWidth() - kBubbleInset - w, y, w + 20, view.height + 10 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        // 10 points stay free on the side of the portrait. A text 80 wide has a bubble of 100 and
        // starts at x = 5 in an own message and at x = 15 in one from the assistant. A text
        // narrower than 50 is centred in what remains.
        m_textDrawView->setFrame(
            { (bubble.width - 10 - view.width) / 2, (bubble.height - view.height) / 2, view.width, view.height });
        placeUnsentMark(item);
    } else {
        m_cellBackView->setFrame({ kAssistantBubbleX, y, w + 20, view.height + 10 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        m_textDrawView->setFrame({ 10 + (bubble.width - 10 - view.width) / 2, (bubble.height - view.height) / 2,
            view.width, view.height });
    }
    m_contentView->setText(item.tmessage());
}

// The picture comes from the app's own images by the row's "imagePath" and is set as the first
// button's background, so a tap on it reaches the delegate like any other button.
void AssistantShowTableViewCell::layoutNamedPicture(double rowH)
{
    const auto item = itemOf(*m_cellData);
    auto image = orEmpty(SkinManager::getImageWithName(userInfoText(*m_cellData, "imagePath")));
    const gfx::Size fitted = fittedPictureSize(image->size());
    const double W = fitted.width;
    const double H = fitted.height;
    if (isSelf) {
        m_cellBackView->setFrame({ screenWidth() - kBubbleInset - W, 5, W + 20, (rowH - kHeaderHeight) - 5 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        m_cellButton1->setFrame({ (bubble.width - W) / 2 + 8, (bubble.height - H) / 2 + 6, W, H });
        placeUnsentMark(*item);
    } else {
        m_cellBackView->setFrame({ kAssistantBubbleX, 5, W + 20, H + 15 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        m_cellButton1->setFrame({ (bubble.width - W) / 2 + 12, (bubble.height - H) / 2 + 6, W, H });
    }
    m_cellButton1->setTitle({}, ui::Normal);
    m_cellButton1->setBackgroundImage(image, ui::Normal);
    m_cellButton1->setHidden(false);
    m_contentView->setHidden(true);
    m_cellButton2->setHidden(true);
}

// A voice row is a bubble with a speaker picture and the length as text, and one button over all
// of it. The picture view gets its frames here but is not started; playing is up to the delegate.
void AssistantShowTableViewCell::layoutVoice()
{
    const auto item = itemOf(*m_cellData);
    m_cellButton1->setHidden(false);
    m_contentView->setHidden(false);
    m_cellPictureView->setHidden(false);
    m_cellButton2->setHidden(true);

    const int seconds = static_cast<int>(integerPrefixOf(userInfoText(*m_cellData, "audioTime")));
    // The bubble grows with the length in steps of 10, up to 120: a recording of 4 seconds gets 90
    // and so a bubble 110 wide. A missing length reads as 0 and gets 80.
    const double W = seconds < 3 ? 80 : seconds < 5 ? 90 : seconds < 7 ? 100 : seconds < 9 ? 110 : 120;
    const std::string length = audioLengthText(seconds);
    const gfx::Size measured = gfx::TextLayout::measure(length, gfx::Font::system(14),
                                                        { kMeasureTextWidth, kMeasureHeight }, gfx::LineBreakMode::TruncateTail);
    const double tw = measured.width;
    const double th = measured.height;

    std::string icon;
    std::vector<std::string> frameNames;
    // The frames run up and down again, seven in one second. A frame that is missing becomes an
    // empty picture, so the others keep their timing.
    for (int step : { 0, 1, 2, 3, 2, 1, 0 })
        frameNames.push_back(isSelf ? "sound" + std::to_string(step) + "_right.png" : "sound" + std::to_string(step) + ".png");
    if (isSelf) {
        icon = "Speech_r_sound_icon.png";
        m_cellBackView->setFrame({ screenWidth() - kBubbleInset - W, 10, W + 20, 40 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        // The button first takes the speaker's place, as the frames of the text and of the picture
        // are worked out from it. It is spread over the whole bubble only at the end, so these
        // steps cannot change places.
        m_cellButton1->setFrame({ bubble.width - 36, (bubble.height - 25) / 2, 16, 25 });
        m_contentView->setFrame({ m_cellButton1->frame().origin.x - tw - 20, ((bubble.height - th) - 15) / 2, tw + 20,
            th + 10 });
        placeUnsentMark(*item);
    } else {
        icon = "Speech_l_sound_icon.png";
        m_cellBackView->setFrame({ kAssistantBubbleX, 10, W + 20, 40 });
        const gfx::Size bubble = m_cellBackView->frame().size;
        m_cellButton1->setFrame({ 20, (bubble.height - 25) / 2, 16, 25 });
        m_contentView->setFrame({ 36, ((bubble.height - th) - 15) / 2, tw + 20, th + 10 });
    }
    m_contentView->setText(length);

    for (unsigned state : { ui::Normal, ui::Highlighted }) {
        m_cellButton1->setBackgroundImage(nullptr, state);
        m_cellButton1->setTitle({}, state);
    }
    m_cellButton1->setBackgroundColor(gfx::Color::clear());
    // A reused cell may still play a gift; the voice player starts this one.
    m_cellPictureView->stopAnimating();
    m_cellPictureView->setFrame(m_cellButton1->frame());
    m_cellPictureView->setImage(skinImage(icon));
    std::vector<std::shared_ptr<gfx::Image>> frames;
    for (const std::string& name : frameNames)
        frames.push_back(orEmpty(skinImage(name)));
    m_cellPictureView->setAnimationImages(std::move(frames));
    m_cellPictureView->setAnimationDuration(1);

    // The picture view was added after the button and would lie above it. The button goes to the
    // front so that a tap anywhere in the bubble reaches it.
    m_cellBackView->bringSubviewToFront(m_cellButton1.get());
    const gfx::Size bubble = m_cellBackView->frame().size;
    m_cellButton1->setFrame({ 0, 0, bubble.width, bubble.height });
    m_cellButton1->setBackgroundImage(
        stretched(skinImage(isSelf ? "chat_bluebg.png" : "chat_Transparentbg.png"), 21, 14), ui::Highlighted);
}

// A gift is a still picture, file 0, with an animation from the files numbered from 1. It plays
// twice, a second each time, whenever the row is laid out, so a reload starts it again.
void AssistantShowTableViewCell::layoutGift(const AssistantSessionItem& item, double rowH)
{
    const std::string folder = AssistantGetGiftData::pictureFolder();
    const std::string code = item.filename();
    // Pictures still on their way to a worker's decode show when ready.
    const auto relayout = reloadWhenReady(item.message_id());
    auto still = orEmpty(documentImage(folder, code + "0.png", gfx::ImageKind::Small, kGiftBox, relayout));
    if (isSelf) {
        // The bubble is 80 wide, and 147 is that width plus the 67 points every bubble leaves for
        // the portrait.
        m_cellBackView->setFrame({ screenWidth() - 147, 5, 80, (rowH - kHeaderHeight) - 5 });
        m_cellPictureView->setFrame({ 8, 6, 60, 60 });
        placeUnsentMark(item);
    } else {
        m_cellBackView->setFrame({ kAssistantBubbleX, 5, 80, (rowH - kHeaderHeight) - 5 });
        m_cellPictureView->setFrame({ 12, 6, 60, 60 });
    }
    // A frame that does not read is left out; the others still play.
    std::vector<std::shared_ptr<gfx::Image>> frames;
    // The item's url holds the number of frames: "3" reads files 1 to 3. Text without a number
    // gives 0 and a negative number runs no loop, so only the still shows. The limit keeps a huge
    // number from asking for as many files.
    const long long count = std::min<long long>(integerPrefixOf(item.url()), kMaxGiftFrames);
    for (long long i = 1; i <= count; ++i)
        if (auto frame = documentImage(folder, code + std::to_string(i) + ".png", gfx::ImageKind::Small, kGiftBox,
                                       relayout))
            frames.push_back(std::move(frame));
    m_cellPictureView->stopAnimating();
    m_cellPictureView->setImage(still);
    m_cellPictureView->setAnimationImages(std::move(frames));
    m_cellPictureView->setAnimationDuration(1);
    m_cellPictureView->setAnimationRepeatCount(2);
    m_cellPictureView->startAnimating();

    m_contentView->setHidden(true);
    m_cellButton2->setHidden(true);
    m_cellButton1->setBackgroundColor(gfx::Color::clear());
    for (unsigned state : { ui::Normal, ui::Highlighted })
        m_cellButton1->setBackgroundImage(nullptr, state);
    m_cellButton1->setTitle({}, ui::Normal);
    m_cellButton1->setFrame(m_cellPictureView->frame());
    m_cellButton1->setHidden(false);
    m_cellPictureView->setHidden(false);
    // The button covers the picture exactly, but was added below it, so it has to come to the
    // front to receive the tap.
    m_cellBackView->bringSubviewToFront(m_cellButton1.get());
}

// A caption above a picture. The stored file's header alone decides the size; the decoded picture
// only fills the place. So a row keeps its height when the decode finishes, and changes it only
// when the file itself arrives.
void AssistantShowTableViewCell::layoutPicture(
    const std::shared_ptr<AssistantSessionItem>& item, const TextSizes& sizes, double rowH)
{
    const std::string folder = AssistantGetSessionData::pictureFolder();
    const auto stored = documentImageSize(folder, item->filename(), gfx::ImageKind::Photo);
    std::shared_ptr<gfx::Image> image;
    if (stored)
        image = documentImage(folder, item->filename(), gfx::ImageKind::Photo, kPictureBox,
                              reloadWhenReady(item->message_id()));
    // Until the picture is decoded (or while it is fetched) the placeholder
    // stands in its place; the row already has the picture's height.
    const gfx::Size placeholder = appImageSize("hotelImage.png");
    if (!image)
        image = orEmpty(skinImage("hotelImage.png"));
    // Asked for only while there is no readable stored file. A stored picture that is still being
    // decoded shows the placeholder too, but must not be fetched again.
    if (!stored && platform::isPlainFileComponent(item->filename())) {
        // A name that is no plain file name is never fetched.
        if (pictureQueue())
            pictureQueue()(item);
        else
            AssistantGetSessionData::shareAssistantGetSessionData()->insertIntoImageDownArray(item);
    }
    const gfx::Size fitted = fittedPictureSize(stored ? *stored : placeholder);
    // A caption wider than the picture widens the bubble; a short caption
    // padded past a small picture must not make the bubble narrower than it.
    const double inner
        = std::trunc(sizes.padded.width > fitted.width ? std::max(sizes.measured.width, fitted.width) : fitted.width);
    const double th = sizes.measured.height;
    if (isSelf) {
        m_contentView->setFrame({ 0, 0, kCaptionWidth, th + 20 });
        m_cellBackView->setFrame({ screenWidth() - kBubbleInset - inner, 5, inner + 20, (rowH - kHeaderHeight) - 5 });
        m_cellButton1->setFrame({ 8, m_contentView->frame().size.height + 6, fitted.width, fitted.height });
        placeUnsentMark(*item);
    } else {
        m_cellBackView->setFrame({ kAssistantBubbleX, 5, inner + 20, (rowH - kHeaderHeight) - 5 });
        m_contentView->setTextAlignment(gfx::TextAlignment::Left);
        m_contentView->setAutoresizingMask(ui::View::FlexibleHeight);
        m_contentView->setFrame({ 5, 0, kCaptionWidth, th + 20 });
        m_cellButton1->setFrame({ 12, th + 10, fitted.width, fitted.height });
    }
    m_contentView->setText(item->tmessage());
    m_cellButton1->setTitle({}, ui::Normal);
    m_cellButton1->setBackgroundImage(image, ui::Normal);
    m_contentView->setHidden(false);
    m_cellButton1->setHidden(false);
    m_cellButton2->setHidden(true);
}

// One layout for all kinds with buttons. The switch holds what differs: the number of buttons, the
// titles, the top edge and the heights. Taps report the kind, so the titles here must fit what the
// delegate does for that kind.
void AssistantShowTableViewCell::layoutAction(const AssistantSessionItem& item, const TextSizes& sizes, double rowH)
{
    struct Layout {
        bool twoButtons;
        double y;
        const char* first;
        const char* second; // nullptr: the localized "CVCancel"
    };
    const double r = rowH - kHeaderHeight;
    const double th = sizes.padded.height;
    Layout layout { false, 5, "", "" };
    // Unlike in the other layouts, this is the whole width of the bubble, with no 20 points to
    // add, which is why the frame below subtracts 67 and not kBubbleInset.
    double width = 170;
    // With the height from getCellHight, r is the padded text height plus 60. A text 20 high gives
    // r = 80: a bubble 75 high with the buttons from 40 to 70.
    double height = r - 5;
    double textHeight = r - 40;
    double buttonY = r - 40;
    switch (cellType) {
    case 9991:
        layout = { false, 5, "完善个人信息", "" };
        // The text decides the width, but it never falls below 170: a text of 100 gives 170, one
        // of 180 gives 200.
        width = std::max(sizes.padded.width, 150.0) + 20;
        break;
    case 9992:
        layout = { false, 15, "激活", "" };
        height = r - 15;
        textHeight = th + 12;
        break;
    case 9993:
        layout = { true, 5, "短信", nullptr };
        break;
    case 9994:
        layout = { false, 5, "待办事项", "" };
        break;
    case 9995:
        layout = { false, 15, "已设提醒", "" };
        height = r - 15;
        textHeight = th + 5;
        buttonY = th + 15;
        break;
    case 9997:
        layout = { true, 5, "修改", nullptr };
        break;
    // A new kind within isActionKind's range ends up here and gets these two titles unless it has
    // a case of its own.
    default: // 9996 and 9998
        layout = { true, 5, "接受", "拒绝" };
        break;
    }

    m_cellButton1->setHidden(false);
    m_contentView->setHidden(false);
    m_cellButton2->setHidden(!layout.twoButtons);

    m_cellBackView->setFrame({ isSelf ? screenWidth() - 67 - width : kAssistantBubbleX, layout.y, width, height });
    const double tx = isSelf ? -2 : 5;
    m_contentView->setFrame({ tx, -2, width, textHeight });
    m_contentView->setText(item.tmessage());

    auto normal = skinImage("daiban_list_Refuse_button1.png");
    auto highlighted = skinImage("daiban_list_Refuse_button1_highlight.png");
    const bool stretchFirst = cellType == 9991 || cellType == 9994;
    m_cellButton1->setBackgroundImage(stretchFirst ? stretched(normal, 5, 5) : normal, ui::Normal);
    m_cellButton1->setBackgroundImage(stretchFirst ? stretched(highlighted, 5, 5) : highlighted, ui::Highlighted);
    m_cellButton2->setBackgroundImage(normal, ui::Normal);
    m_cellButton2->setBackgroundImage(highlighted, ui::Highlighted);

    if (layout.twoButtons) {
        // Two buttons of 50 with a gap of 10. In an assistant's bubble of 170, they start at x =
        // 30 and x = 90.
        const double x = tx + (width - 120) / 2;
        m_cellButton1->setFrame({ x, buttonY, 50, 30 });
        m_cellButton2->setFrame({ x + 60, buttonY, 50, 30 });
        m_cellButton2->setTitle(layout.second ? layout.second : platform::Bundle::localizedString("CVCancel"),
                                ui::Normal);
    } else {
        m_cellButton1->setFrame({ tx + (width - 100) / 2, buttonY, 100, 30 });
    }
    m_cellButton1->setTitle(layout.first, ui::Normal);
}

// The portrait stands at the bottom of the row, next to the end of a tall bubble. Its frame is 57
// x 59 and the picture button lies 2 points inside it. An own message uses a fixed picture; the
// assistant's comes from the record in m_assistantData, which has to be set before reloadCell.
void AssistantShowTableViewCell::layoutPortrait(double rowH)
{
    const double width = screenWidth();
    if (isSelf) {
        auto image = Utility::createRoundedRectImageSizeWithScale(skinImage("me_pic.png"), { 57, 59 }, 5);
        m_portraitFrame->setFrame({ width - 64, rowH - 59, 57, 59 });
        m_assistantImageBtn->setBackgroundImage(image, ui::Normal);
        m_assistantImageBtn->setFrame({ width - 62, rowH - 57, 52, 52 });
        return;
    }
    const std::string messageId = m_cellData && itemOf(*m_cellData) ? itemOf(*m_cellData)->message_id() : std::string();
    // The portrait may also be ready only later; the callback then reloads this row, provided that
    // it still shows the same message.
    auto portrait = AssistantEntity::getPrsPortraitImage(userInfoObject<AssistantEntity>(m_assistantData, "dataDetail"),
                                                         reloadWhenReady(messageId));
    const gfx::Size size = portrait ? portrait->size() : gfx::Size {};
    auto image = Utility::createRoundedRectImageSizeWithScale(portrait, size, 5);
    NSLOGEX("%f,%f", size.width, size.height);
    m_portraitFrame->setFrame({ 5, rowH - 59, 57, 59 });
    m_assistantImageBtn->setBackgroundImage(image, ui::Normal);
    m_assistantImageBtn->setFrame({ 7, rowH - 57, 52, 52 });
    for (ui::Button* button : { m_cellButton1.get(), m_cellButton2.get() }) {
        button->titleLabel().setFont(gfx::Font::system(16));
        button->setTitleColor(gfx::Color::black(), ui::Normal);
    }
}

// Every cell hears of every arrived picture and acts only when it shows that message. It reloads
// through the table and not by itself, because the picture can change the row's height.
void AssistantShowTableViewCell::receiveNotification(const platform::Notification& notification)
{
    const auto arrived = userInfoObject<AssistantSessionItem>(notification.userInfo, "SessionItem");
    if (!arrived || !m_cellData)
        return;
    const auto shown = itemOf(*m_cellData);
    if (!shown || shown->message_id() != arrived->message_id())
        return;
    if (auto table = m_tableView.lock())
        table->reloadRowsAtIndexPaths({ m_cellIndexPath }, ui::TableViewRowAnimation::None);
}

// A decode may end after the cell is gone or shows another message. The weak pointer covers the
// first case and the message id, checked in pictureReady, the second. A picture that did not
// decode causes no reload, which would only ask for it again.
std::function<void(std::shared_ptr<gfx::Image>)> AssistantShowTableViewCell::reloadWhenReady(std::string messageId)
{
    std::weak_ptr<ui::View> weak = weak_from_this();
    return [weak, messageId = std::move(messageId)](const std::shared_ptr<gfx::Image>& ready) {
        if (auto cell = std::static_pointer_cast<AssistantShowTableViewCell>(weak.lock()); cell && ready)
            cell->pictureReady(messageId);
    };
}

void AssistantShowTableViewCell::pictureReady(const std::string& messageId)
{
    if (!m_cellData)
        return;
    const auto shown = itemOf(*m_cellData);
    if (!shown || shown->message_id() != messageId)
        return;
    if (auto table = m_tableView.lock())
        table->reloadRowsAtIndexPaths({ m_cellIndexPath }, ui::TableViewRowAnimation::None);
}

void AssistantShowTableViewCell::assistantImageClick()
{
    if (delegate)
        delegate->imageClick(isSelf);
}

// The number passed on is the distance of the tag from the first button's: 0 for the first button,
// 1 for the second and 3 for the mark of a failed send. The tags must keep these distances, since
// the delegate tells the buttons apart by them.
void AssistantShowTableViewCell::toCompleteInformation(ui::Button& button)
{
    if (delegate)
        delegate->assistantShowTableViewCellBtnClickWhichOneObject(cellType, button.tag() - kButton1Tag, *this);
}

// Called by the text view of a plain text message, whose delegate is this cell, and handed on
// unchanged.
void AssistantShowTableViewCell::viewNoteClick(std::uint32_t noteType)
{
    if (delegate)
        delegate->viewNoteClick(noteType);
}

void AssistantShowTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
}
