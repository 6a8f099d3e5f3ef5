#pragma once
// A web page area, headless: it renders nothing (an empty frame in its
// background colour) but goes through a load as the phone does. Each request
// is offered to the delegate first; an allowed one is recorded, and on later
// passes of the main loop the delegate hears did-start, then did-finish (or
// did-fail for a URL it cannot load). Telephone, mail and SMS URLs go to the
// application's URL opener instead. The delegate is not owned. Main thread
// only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"
#include "platform/ui/View.h"

namespace ui {

class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const platform::UrlRequest&,
        WebViewNavigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void webViewDidFailLoadWithError(WebView&, const platform::UrlError&) { }
};

class WebView : public View {
public:
    // Decides how a load ends: no value for success, else the error.
    using LoadOutcome = std::function<std::optional<platform::UrlError>(const platform::UrlRequest&)>;

    explicit WebView(const Rect& frame = {});
    ~WebView() override;

    WebViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }

    void loadRequest(const platform::UrlRequest& request);
    void loadHTMLString(std::string html, std::string baseURL = {});
    void reload();
    void stopLoading();
    bool canGoBack() const { return m_historyIndex > 0; }
    bool canGoForward() const { return m_historyIndex + 1 < int(m_history.size()); }
    void goBack();
    void goForward();

    bool isLoading() const { return m_loading; }
    // The page shown or loading; null before the first load.
    const platform::UrlRequest* request() const;
    // Every request that started loading, oldest first.
    const std::vector<platform::UrlRequest>& loads() const { return m_loads; }
    // The last HTML text given to loadHTMLString.
    const std::string& htmlString() const { return m_html; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    // What tapping a link in the page does.
    void clickLink(const std::string& url);

    // For tests: how loads end. By default http, https, file, about and data
    // URLs load and others fail as unsupported.
    static void setLoadOutcome(LoadOutcome outcome);

private:
    // Offers the request to the delegate and starts it; false when refused.
    bool start(const platform::UrlRequest& request, WebViewNavigationType type, bool addToHistory);

    WebViewDelegate* m_delegate { nullptr };
    std::vector<platform::UrlRequest> m_loads;
    std::vector<platform::UrlRequest> m_history;
    int m_historyIndex { -1 };
    std::string m_html;
    bool m_loading { false };
    bool m_scalesPageToFit { false };
    // Loads of an earlier generation were stopped or replaced.
    unsigned m_generation { 0 };
};

} // namespace ui
