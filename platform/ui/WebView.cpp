#include "platform/ui/WebView.h"

#include "platform/text/AsciiCase.h"

#include "platform/core/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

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

WebView::ScriptEvaluator& scriptEvaluator()
{
    static WebView::ScriptEvaluator evaluator = WebView::defaultScriptAnswer;
    return evaluator;
}

bool& fetchSwitch()
{
    static bool fetches = false;
    return fetches;
}

const Font& headingFont()
{
    static const Font font = Font::boldSystem(20);
    return font;
}

const Font& bodyFont()
{
    static const Font font = Font::system(16);
    return font;
}

using platform::text::asciiLowercase;

// Drops everything from `open` to the end of the matching closing tag, in
// any case.
void dropElements(std::string& html, const std::string& name)
{
    // `low` is `html` in small letters, cut alongside it.
    std::string low = asciiLowercase(html);
    for (std::size_t from = 0;;) {
        std::size_t start = low.find("<" + name, from);
        if (start == std::string::npos)
            return;
        // "<header" is not "<head".
        const std::size_t after = start + 1 + name.size();
        if (after < low.size() && low[after] != '>' && low[after] != '/' && !std::isspace(static_cast<unsigned char>(low[after]))) {
            from = after;
            continue;
        }
        std::size_t end = low.find("</" + name, start);
        if (end == std::string::npos) {
            html.erase(start);
            return;
        }
        std::size_t close = low.find('>', end);
        const std::size_t length = (close == std::string::npos ? low.size() : close + 1) - start;
        html.erase(start, length);
        low.erase(start, length);
    }
}

std::string decodeEntities(const std::string& text)
{
    static const std::pair<const char*, const char*> entities[] = {
        { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&apos;", "'" },
        { "&nbsp;", " " }, { "&amp;", "&" },
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [name, value] : entities) {
                std::size_t length = std::char_traits<char>::length(name);
                if (text.compare(i, length, name) == 0) {
                    out += value;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

bool isBlockTag(const std::string& tag)
{
    static const char* blocks[] = { "p", "/p", "br", "br/", "div", "/div", "/h1", "/h2", "/h3", "/h4", "li", "/li",
        "tr", "/tr", "/title", "hr", "hr/" };
    for (const char* block : blocks)
        if (tag == block)
            return true;
    return false;
}

// Schemes the phone hands to another application.
bool isHandedOff(const std::string& scheme)
{
    return scheme == "tel" || scheme == "mailto" || scheme == "sms";
}

} // namespace

// One fetch of a page; reports to its view while the view lives and the
// load is still the current one.
struct WebView::Fetch : platform::UrlConnectionDelegate {
    Fetch(WebView& owner, const platform::UrlRequest& request)
        : view(std::static_pointer_cast<WebView>(owner.shared_from_this()))
        , connection(request, this)
    {
    }

    void connectionDidReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response) override
    {
        status = response.statusCode;
    }
    void connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk) override
    {
        body.append(chunk.begin(), chunk.end());
    }
    void connectionDidFinishLoading(platform::UrlConnection& connection) override
    {
        auto web = view.lock();
        if (!web)
            return;
        web->m_statusCode = status;
        std::optional<platform::UrlError> error;
        if (status < 200 || status > 299)
            error = platform::UrlError { status, platform::kUrlErrorDomain, "HTTP status " + std::to_string(status),
                connection.request().url };
        // Ends this fetch: the finish may start the next load.
        std::string page = std::move(body);
        auto self = std::move(web->m_fetch);
        web->finishLoad(std::move(error), std::move(page));
    }
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& error) override
    {
        auto web = view.lock();
        if (!web)
            return;
        platform::UrlError failure = error;
        auto self = std::move(web->m_fetch);
        web->finishLoad(std::move(failure), {});
    }

    std::weak_ptr<WebView> view;
    int status { 0 };
    std::string body;
    platform::UrlConnection connection;
};

WebView::WebView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::white());
    m_scrollView = std::make_shared<ScrollView>(Rect { 0, 0, frame.width(), frame.height() });
    m_scrollView->setBackgroundColor(Color::clear());
    addSubview(m_scrollView);
}

WebView::~WebView() = default;

void WebView::setScriptEvaluator(ScriptEvaluator evaluator)
{
    scriptEvaluator() = evaluator ? std::move(evaluator) : ScriptEvaluator(defaultScriptAnswer);
}

void WebView::setFetchesPages(bool fetches)
{
    fetchSwitch() = fetches;
}

bool WebView::fetchesPages()
{
    return fetchSwitch();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    m_scripts.push_back(script);
    if (!m_javaScriptEnabled)
        return {};
    auto keep = weak_from_this().lock();
    return scriptEvaluator()(*this, script);
}

std::string WebView::defaultScriptAnswer(const WebView& view, const std::string& script)
{
    std::size_t start = script.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    std::size_t end = start;
    while (end < script.size()
        && (std::isalnum(static_cast<unsigned char>(script[end])) || script[end] == '_' || script[end] == '$'))
        ++end;
    if (end == start || script.find_first_not_of(' ', end) == std::string::npos
        || script[script.find_first_not_of(' ', end)] != '(')
        return {};
    if (view.m_pageText.find("function " + script.substr(start, end - start) + "(") == std::string::npos)
        return {};
    return "1";
}

std::string WebView::pageTitle(const std::string& html)
{
    std::string low = asciiLowercase(html);
    std::size_t open = low.find("<title");
    if (open == std::string::npos)
        return {};
    std::size_t start = low.find('>', open);
    std::size_t end = low.find("</title", open);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return decodeEntities(html.substr(start + 1, end - start - 1));
}

std::string WebView::visibleText(const std::string& html)
{
    std::string text = html;
    for (const char* hidden : { "head", "title", "script", "style" })
        dropElements(text, hidden);
    // Tags go; block tags end a line. Runs of white space become one space.
    std::string flat;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            std::size_t close = text.find('>', i);
            if (close == std::string::npos)
                break;
            std::string tag = asciiLowercase(text.substr(i + 1, close - i - 1));
            tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
            if (isBlockTag(tag))
                flat += '\n';
            i = close + 1;
            continue;
        }
        flat += text[i++];
    }
    flat = decodeEntities(flat);
    std::string out;
    bool space = false;
    bool newline = true;
    for (char c : flat) {
        if (c == '\n') {
            if (!newline && !out.empty())
                out += '\n';
            newline = true;
            space = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            space = !newline;
        } else {
            if (space)
                out += ' ';
            out += c;
            space = false;
            newline = false;
        }
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void WebView::updatePageSize()
{
    double width = bounds().width();
    double inner = std::max(0.0, width - 2 * kPageMargin);
    std::string title = pageTitle(m_pageText);
    std::string body = visibleText(m_pageText);
    double height = 0;
    if (!title.empty())
        height += gfx::TextLayout::measure(title, headingFont(), { inner, 0 }).height + kPageMargin;
    if (!body.empty())
        height += gfx::TextLayout::measure(body, bodyFont(), { inner, 0 }).height;
    if (height > 0)
        height += 2 * kPageMargin;
    m_scrollView->setContentSize({ width, height });
}

void WebView::layoutSubviews()
{
    m_scrollView->setFrame({ 0, 0, bounds().width(), bounds().height() });
    updatePageSize();
}

void WebView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    double inner = std::max(0.0, bounds().width() - 2 * kPageMargin);
    double y = kPageMargin - m_scrollView->contentOffset().y;
    std::string title = pageTitle(m_pageText);
    if (!title.empty()) {
        gfx::TextLayout heading(title, headingFont(), { inner, 0 });
        heading.draw(context, { kPageMargin, y, inner, heading.size().height }, Color::black());
        y += heading.size().height + kPageMargin;
    }
    std::string body = visibleText(m_pageText);
    if (!body.empty()) {
        gfx::TextLayout text(body, bodyFont(), { inner, 0 });
        text.draw(context, { kPageMargin, y, inner, text.size().height }, Color::black());
    }
}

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
    m_htmlPending = true;
    start({ baseURL.empty() ? std::string("about:blank") : std::move(baseURL) }, WebViewNavigationType::Other, true);
    m_htmlPending = false;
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
    m_fetch.reset();
}

void WebView::finishLoad(std::optional<platform::UrlError> error, std::string page)
{
    auto keep = weak_from_this().lock();
    m_loading = false;
    m_pageText = std::move(page);
    updatePageSize();
    if (!m_delegate)
        return;
    if (error)
        m_delegate->webViewDidFailLoadWithError(*this, *error);
    else
        m_delegate->webViewDidFinishLoad(*this);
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
    m_statusCode = 0;
    unsigned generation = m_generation;
    // The page given as text, or one to fetch, or one whose ending the
    // test-set outcome decides.
    std::optional<std::string> html;
    if (m_htmlPending)
        html = m_html;
    std::weak_ptr<View> weak = weak_from_this();
    auto& loop = platform::RunLoop::main();
    loop.post([weak, generation, request, html] {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        if (!view || view->m_generation != generation)
            return;
        if (view->m_delegate)
            view->m_delegate->webViewDidStartLoad(*view);
        platform::RunLoop::main().post([weak, generation, request, html] {
            auto web = std::static_pointer_cast<WebView>(weak.lock());
            if (!web || web->m_generation != generation)
                return;
            std::string scheme = urlScheme(request.url);
            if (!html && fetchesPages() && (scheme == "http" || scheme == "https")) {
                web->m_fetch = std::make_unique<Fetch>(*web, request);
                web->m_fetch->connection.start();
                return;
            }
            auto error = loadOutcome()(request);
            web->finishLoad(std::move(error), html ? *html : std::string());
        });
    });
    return true;
}

} // namespace ui
