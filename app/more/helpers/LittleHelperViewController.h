#pragma once
// What every little helper's screen shares: it is made by the little-helper
// list with its helper element and the list, shows the element's title, a
// header with the helper's icon and an "installed" mark, the description,
// the helper's own controls and an uninstall button; until the helper is
// installed an install page covers all of it. Installing and uninstalling
// write the helper's flag in the user defaults and refresh the list's row.
// A helper subclass names its flag key and icons, builds its controls and
// adds its own steps. Main thread only.

#include "app/more/helpers/PlugInstallView.h"
#include "app/shell/RootViewController.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>

class LoadingView;

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
}

class PlugUnitViewController;

class LittleHelperViewController : public RootViewController,
                                   public PlugInstallViewDelegate,
                                   public ui::AlertViewDelegate {
public:
    static constexpr const char* kInstalledText = "已安装";
    static constexpr const char* kUninstallTitle = "卸载";
    static constexpr const char* kUninstallQuestion = "确定要卸载吗？";
    static constexpr const char* kTickImage = "Corvela_assistant_select_01.png";
    static constexpr const char* kInstalled = "1";
    static constexpr const char* kUninstalled = "0";
    static constexpr double kDescriptionHeight = 50;
    static constexpr double kUninstallHeight = 40;
    static constexpr double kUninstallWidth = 295;
    // Where a subclass's controls start, below the description.
    static constexpr double kControlsTop = 170;

    ~LittleHelperViewController() override;

    // Whether the flag under `key` is the text "1".
    static bool isInstalledFlag(const std::string& key);

    void loadView() override;
    void viewDidLoad() override;

    // Install: the helper's own steps, then the flag, the install page goes
    // and the list's row is refreshed.
    void installButtonOnTouch(PlugInstallView& view) override;
    // The uninstall button: asks first.
    void unInstallButtonAction();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    const std::optional<platform::XmlElement>& element() const { return m_element; }
    // The list that made this screen; null once it is gone.
    std::shared_ptr<PlugUnitViewController> superController() const { return m_superController.lock(); }
    const std::string& installedKey() const { return m_installedKey; }
    bool isInstalled() const { return isInstalledFlag(m_installedKey); }

    // Null while the helper is installed.
    const std::shared_ptr<PlugInstallView>& installView() const { return m_installView; }
    const std::shared_ptr<ui::TextView>& descriptionView() const { return m_descriptionView; }
    const std::shared_ptr<ui::Button>& uninstallButton() const { return m_uninstallButton; }
    const std::shared_ptr<ui::AlertView>& uninstallAlert() const { return m_uninstallAlert; }
    // The waiting overlay; null unless a wait is on.
    const std::shared_ptr<LoadingView>& loadingView() const { return m_loadingView; }

protected:
    // `iconName` is the header's icon, `largeIconName` the install page's.
    LittleHelperViewController(std::optional<platform::XmlElement> element,
                               std::weak_ptr<PlugUnitViewController> superController, std::string installedKey,
                               std::string iconName, std::string largeIconName);

    // The element's attribute, "" when absent or without an element.
    std::string elementText(const std::string& name) const;

    // The helper's own controls, from kControlsTop down; called while the
    // view is built, before the install page may cover them.
    virtual void buildHelperControls(ui::View& content) { }
    // After the view is built; `installed` says whether the page is shown.
    virtual void didBuildHelperView(bool installed) { }
    // The helper's steps before the flag is written at installing.
    virtual void willInstallHelper() { }
    // The helper's clean-up after "0" is written at uninstalling.
    virtual void uninstallHelper() { }
    // The uninstall alert's tag, for helpers that tell their alerts apart by it.
    virtual int uninstallAlertTag() const { return 0; }

    // The titled waiting overlay from below the bar to `bottomGap` above the
    // screen's foot; a second call while one is shown does nothing.
    void showWaitingOverlay(const char* title, double bottomGap);
    void hideWaitingOverlay();

private:
    void buildHeader(ui::View& content);
    void refreshList();

    std::optional<platform::XmlElement> m_element;
    std::weak_ptr<PlugUnitViewController> m_superController;
    std::string m_installedKey;
    std::string m_iconName;
    std::string m_largeIconName;
    std::shared_ptr<PlugInstallView> m_installView;
    std::shared_ptr<ui::TextView> m_descriptionView;
    std::shared_ptr<ui::Button> m_uninstallButton;
    std::shared_ptr<ui::AlertView> m_uninstallAlert;
    std::shared_ptr<LoadingView> m_loadingView;
};
