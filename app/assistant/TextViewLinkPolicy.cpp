#include "app/assistant/TextViewLinkPolicy.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/NSLogEx.h"
#include "logic/command/LogMask.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

void TextViewLinkPolicy::install() { ui::TextView::setLinkPolicy(&webViewDecidePolicyForNavigationAction); }

void TextViewLinkPolicy::webViewDecidePolicyForNavigationAction(ui::TextView&, const std::string& url)
{
    // A link may carry a token or a pass code in its query: the console
    // shows it masked. Only an address that starts with the scheme opens.
    NSLOGEX("url:%s", logic::maskSecrets(url).c_str());
    if (!platform::text::asciiLowercase(url).starts_with("http://"))
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    auto navigation = hooks ? hooks->navigationController() : nullptr;
    if (!navigation)
        return;
    platform::UrlRequest request;
    request.url = url;
    navigation->pushViewController(CorvelaWebViewController::initWithWebViewURLRequest(std::move(request)), true);
}
