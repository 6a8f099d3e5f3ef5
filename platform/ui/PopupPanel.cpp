/*
 * Runs the life of a popup panel: a dimmed view holding a box with a title and buttons, kept in a
 * process-wide list while it shows. present() builds the buttons from the stored titles and
 * attaches the panel to its host; a button press or a call in code ends in dismiss(), which takes
 * it down again. The panel hooks run around these steps in a fixed order, and m_visible guards
 * against presenting or dismissing twice.
 */
#include "platform/ui/PopupPanel.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {

// The entries own their panels, so a shown panel stays alive even if its creator lets go of it.
std::vector<std::shared_ptr<PopupPanel>>& shownPanels()
{
    static std::vector<std::shared_ptr<PopupPanel>> panels;
    return panels;
}

} // namespace

PopupPanel::PopupPanel(std::string title)
    : m_title(std::move(title))
    , m_box(std::make_shared<View>())
    , m_titleLabel(std::make_shared<Label>())
{
    setBackgroundColor(Color::fromWhite(0, 0.4));
    m_titleLabel->setText(m_title);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setBackgroundColor(Color::clear());
    m_box->addSubview(m_titleLabel);
    addSubview(m_box);
}

PopupPanel::~PopupPanel() = default;

void PopupPanel::setTitle(std::string title)
{
    m_title = std::move(title);
    m_titleLabel->setText(m_title);
    setNeedsLayout();
}

int PopupPanel::addButtonWithTitle(std::string title)
{
    m_buttonTitles.push_back(std::move(title));
    return int(m_buttonTitles.size()) - 1;
}

std::string PopupPanel::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[std::size_t(index)];
}

void PopupPanel::setCancelButtonIndex(int index)
{
    // Checked against the buttons added so far, so the button must be added before it is named
    // here; any other index means none.
    m_cancelIndex = index >= 0 && index < numberOfButtons() ? index : -1;
}

std::vector<std::shared_ptr<PopupPanel>> PopupPanel::visiblePanels()
{
    return shownPanels();
}

void PopupPanel::reset()
{
    // The list is emptied first, and the local copy keeps each panel alive through the loop. None
    // of the dismissal hooks run.
    auto panels = std::exchange(shownPanels(), {});
    for (auto& panel : panels) {
        panel->m_visible = false;
        panel->removeFromSuperview();
    }
}

void PopupPanel::present(View* host)
{
    // Only a panel owned by a shared_ptr can be presented, since the list needs a share in it.
    auto self = std::static_pointer_cast<PopupPanel>(weak_from_this().lock());
    if (!self || m_visible)
        return;
    m_visible = true;
    shownPanels().push_back(self);
    // Buttons from an earlier presentation go first, or showing the panel again would double them.
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto button = std::make_shared<Button>(ButtonType::Custom);
        button->setTitle(m_buttonTitles[std::size_t(i)]);
        styleButton(*button, i);
        // The panel owns its buttons, so a strong reference in the handler would form a cycle and
        // keep the panel from being freed.
        std::weak_ptr<View> weak = self;
        button->addTarget(nullptr, TouchUpInside, [weak, i](Control&, ControlEvent) {
            if (auto panel = std::static_pointer_cast<PopupPanel>(weak.lock()))
                panel->pressButtonAtIndex(i);
        });
        m_box->addSubview(button);
        m_buttons.push_back(std::move(button));
    }
    panelWillPresent();
    if (host) {
        Rect area = host->bounds();
        // A window may reach past the screen; the panel stays where it shows.
        if (auto* window = dynamic_cast<Window*>(host)) {
            const Rect screen = Screen::main().bounds();
            // The screen in the window's coordinates: for a window whose frame starts at x -10,
            // the screen begins at x 10 inside it. Without any overlap the full bounds are kept.
            const Rect shown = area.intersection(
                { screen.minX() - window->frame().minX(), screen.minY() - window->frame().minY(), screen.width(),
                  screen.height() });
            if (shown.width() > 0 && shown.height() > 0)
                area = shown;
        }
        setFrame(area);
        setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        host->addSubview(self);
    }
    layoutSubviews();
    panelDidPresent();
}

void PopupPanel::layoutSubviews()
{
    layoutBox(bounds().size);
}

void PopupPanel::pressButtonAtIndex(int index)
{
    if (!m_visible || index < 0 || index >= numberOfButtons())
        return;
    dismiss(index, true);
}

void PopupPanel::dismissWithClickedButtonIndex(int index, bool)
{
    if (m_visible)
        dismiss(index, false);
}

void PopupPanel::dismiss(int index, bool report)
{
    // The last reference may go with the list entry.
    auto self = std::static_pointer_cast<PopupPanel>(weak_from_this().lock());
    // Only a button press reports a click; dismissal in code goes straight to the hooks below.
    if (report)
        panelClicked(index);
    if (!m_visible)
        return; // dismissed from inside the click handler
    panelWillDismiss(index);
    m_visible = false;
    removeFromSuperview();
    // The entry goes before the last hook runs, so a panel presented again from that hook keeps
    // its new entry.
    std::erase(shownPanels(), self);
    panelDidDismiss(index);
}

} // namespace ui
