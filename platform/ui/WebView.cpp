#include "platform/ui/WebView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

namespace ui {
namespace {

std::optional<platform::UrlError> defaultOutcome(const platform::UrlRequest& request)
{
    std::string scheme = urlScheme(request.url);
    if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data")
        return std::nullopt;
    // libcurl's number for an unsupported protocol.
    return platform::UrlError { 1, platform::kUrlErrorDomain, "unsupported URL", request.url };
}

WebView::LoadOutcome& loadOutcome()
{
    static WebView::LoadOutcome outcome = defaultOutcome;
    return outcome;
}

// Schemes the phone hands to another application.
bool isHandedOff(const std::string& scheme)
{
    return scheme == "tel" || scheme == "mailto" || scheme == "sms";
}

} // namespace

WebView::WebView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::white());
}

WebView::~WebView() = default;

void WebView::setLoadOutcome(LoadOutcome outcome)
{
    loadOutcome() = outcome ? std::move(outcome) : LoadOutcome(defaultOutcome);
}

const platform::UrlRequest* WebView::request() const
{
    if (m_historyIndex < 0)
        return nullptr;
    return &m_history[std::size_t(m_historyIndex)];
}

void WebView::loadRequest(const platform::UrlRequest& request)
{
    start(request, WebViewNavigationType::Other, true);
}

void WebView::loadHTMLString(std::string html, std::string baseURL)
{
    m_html = std::move(html);
    start({ baseURL.empty() ? std::string("about:blank") : std::move(baseURL) }, WebViewNavigationType::Other, true);
}

void WebView::reload()
{
    if (const platform::UrlRequest* current = request())
        start(platform::UrlRequest(*current), WebViewNavigationType::Reload, false);
}

void WebView::clickLink(const std::string& url)
{
    start({ url }, WebViewNavigationType::LinkClicked, true);
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    if (start(m_history[std::size_t(m_historyIndex - 1)], WebViewNavigationType::BackForward, false))
        --m_historyIndex;
}

void WebView::goForward()
{
    if (!canGoForward())
        return;
    if (start(m_history[std::size_t(m_historyIndex + 1)], WebViewNavigationType::BackForward, false))
        ++m_historyIndex;
}

void WebView::stopLoading()
{
    ++m_generation;
    m_loading = false;
}

bool WebView::start(const platform::UrlRequest& request, WebViewNavigationType type, bool addToHistory)
{
    auto keep = weak_from_this().lock();
    if (m_delegate && !m_delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type))
        return false;
    std::string scheme = urlScheme(request.url);
    if (isHandedOff(scheme)) {
        Application::shared().openURL(request.url);
        return false;
    }
    stopLoading();
    m_loads.push_back(request);
    if (addToHistory) {
        m_history.resize(std::size_t(m_historyIndex + 1));
        m_history.push_back(request);
        m_historyIndex = int(m_history.size()) - 1;
    }
    m_loading = true;
    unsigned generation = m_generation;
    std::weak_ptr<View> weak = weak_from_this();
    auto& loop = platform::RunLoop::main();
    loop.post([weak, generation, request] {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        if (!view || view->m_generation != generation)
            return;
        if (view->m_delegate)
            view->m_delegate->webViewDidStartLoad(*view);
        platform::RunLoop::main().post([weak, generation, request] {
            auto web = std::static_pointer_cast<WebView>(weak.lock());
            if (!web || web->m_generation != generation)
                return;
            web->m_loading = false;
            auto error = loadOutcome()(request);
            if (!web->m_delegate)
                return;
            if (error)
                web->m_delegate->webViewDidFailLoadWithError(*web, *error);
            else
                web->m_delegate->webViewDidFinishLoad(*web);
        });
    });
    return true;
}

} // namespace ui
