// The way to the microblog sharing screens: a tail-bar button and the sheet
// of the two services, whose answer actionSheetClickedButtonAtIndex handles.

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"

namespace {

// Names the two sharing services and offers them on a sheet. The service number, 0 or 1, indexes
// the stored-name keys and these defaults, and is also the order of the sheet's buttons.
constexpr const char* kDefaultServiceNames[2] = { "微博一", "微博二" };

} // namespace

std::string AssistantSessionViewController::shareServiceName(int service)
{
    // Checked before the number is used as an index into two-element arrays; any other number
    // gives an empty name.
    if (service != 0 && service != 1)
        return {};
    const std::string stored = platform::UserDefaults::standard().stringForKey(kShareServiceNameKeys[service]);
    return stored.empty() ? std::string(kDefaultServiceNames[service]) : stored;
}

void AssistantSessionViewController::addShareButton()
{
    // The button lives in the tail bar, so initTailView makes m_tail before calling this.
    if (!m_tail)
        return;
    auto share = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 5, 25, 38, 39 });
    share->setTag(kShareButtonTag);
    share->setImage(SkinManager::getImageWithName("share_icon.png"), ui::Normal);
    share->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { showShareSheet(); });
    m_tail->addSubview(share);
}

void AssistantSessionViewController::showShareSheet()
{
    if (!isViewLoaded())
        return;
    auto sheet = std::make_shared<ui::ActionSheet>("", this, "取消", "",
                                                   std::vector<std::string> { shareServiceName(0), shareServiceName(1) });
    // The screen keeps the sheet it is showing in m_shareSheet.
    m_shareSheet = sheet;
    sheet->showInView(*view());
}
