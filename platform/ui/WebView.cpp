/*
 * Turns a request into a shown page in steps. start asks the delegate, updates the history and
 * queues the did-start call, which in turn queues the ending: a Fetch over the network, or the
 * outcome function's verdict. Both endings meet in finishLoad, which puts a new page host in
 * place. From then on pageChanged copies the host's text and runs and sends script requests as
 * Exchange objects, whose answers return through answer. m_generation ties queued steps to their
 * load, and stopLoading raises it to void them. Drawing and measuring both go through layOutPage,
 * so they agree on line breaks.
 */
#include "platform/ui/WebView.h"

#include "platform/core/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/web/PageDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>

namespace ui {
namespace {

// No value means success. Pages given as text are judged here too, by their base address.
std::optional<platform::UrlError> defaultOutcome(const platform::UrlRequest& request)
{
    std::string scheme = urlScheme(request.url);
    if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data")
        return std::nullopt;
    // libcurl's number for an unsupported protocol.
    return platform::UrlError { 1, platform::kUrlErrorDomain, "unsupported URL", request.url };
}

// A function-local static, made on first use and shared by all web views; the setter assigns
// through the returned reference.
WebView::LoadOutcome& loadOutcome()
{
    static WebView::LoadOutcome outcome = defaultOutcome;
    return outcome;
}

// Empty: the page answers.
WebView::ScriptEvaluator& scriptEvaluator()
{
    static WebView::ScriptEvaluator evaluator;
    return evaluator;
}

bool& fetchSwitch()
{
    static bool fetches = false;
    return fetches;
}

const Font& bodyFont()
{
    static const Font font = Font::system(16);
    return font;
}

// As a phone's browser draws them: two, one and a half and 1.17 times the
// body's size, bold.
Font headingFont(int level)
{
    // With a body of 16, level 1 gives 32, level 2 gives 24, and any other level 18.72, which
    // rounds to 19.
    const double scale = level == 1 ? 2 : level == 2 ? 1.5 : 1.17;
    return Font::boldSystem(std::round(bodyFont().pointSize() * scale));
}

// The gap between paragraphs: one line's margin of the body's size.
constexpr double kParagraphGap = 16;

// The layout is kept beside the shown data so that drawing can use the same lines that were
// measured.
struct Paragraph {
    WebView::ShownParagraph shown;
    std::unique_ptr<gfx::TextLayout> layout;
};

// The shown text in paragraphs, each in its own font with the page's
// colours, links and bold stretches, stacked from y 0 at `width`.
std::vector<Paragraph> layOutPage(const std::string& text, const std::vector<PageDocument::StyledRun>& runs,
    double width)
{
    // Walks text and runs together, so the runs must come in text order. Each paragraph ends at
    // the next break run, or at the end of the text when no break is left.
    std::vector<Paragraph> page;
    double top = 0;
    std::size_t begin = 0;
    auto run = runs.begin();
    while (begin < text.size()) {
        auto breakRun = std::find_if(run, runs.end(), [](const auto& r) { return r.paragraphBreak; });
        const std::size_t end = breakRun == runs.end() ? text.size() : breakRun->begin;
        int heading = 0;
        // A paragraph is a heading when a heading run covers its first byte; if several do, the
        // last one wins.
        for (auto r = run; r != breakRun; ++r)
            if (r->heading && r->begin <= begin && begin < r->end)
                heading = r->heading;
        const Font font = heading ? headingFont(heading) : bodyFont();
        auto layout = std::make_unique<gfx::TextLayout>(std::string_view(text).substr(begin, end - begin), font,
            Size { width, 0 });
        // What the page colours in its own colour; links in theirs, underlined.
        std::vector<std::pair<std::size_t, std::size_t>> bold;
        for (; run != breakRun; ++run) {
            // Clips the run to the paragraph and counts from its start: in a paragraph of bytes 6
            // to 12, a run from 8 to 14 becomes 2 to 6. Runs left empty by this are skipped.
            const std::size_t from = std::max(run->begin, begin) - begin;
            const std::size_t to = std::min(run->end, end) - begin;
            if (from >= to)
                continue;
            // Heading fonts are bold already, so only body text needs its bold stretches
            // collected.
            if (run->bold && !font.isBold())
                bold.emplace_back(from, to);
            if (run->link)
                layout->markRange(from, to, run->color.value_or(Color::black()));
            else if (run->color)
                layout->tintRange(from, to, *run->color);
        }
        // Bold changes the lines: they are measured again once, for all of it.
        layout->emboldenRanges(bold);
        const Size size = layout->size();
        page.push_back({ { begin, end, font, Rect { 0, top, width, size.height } }, std::move(layout) });
        // Paragraphs 20 and 40 high get tops 0 and 36, the gap of 16 lying between them.
        top += size.height + kParagraphGap;
        // Steps over the one byte of the break: a break at 5 ends this paragraph at 5 and starts
        // the next at 6. Without a break, begin passes the text's size and the loop ends.
        begin = end + 1;
        if (breakRun != runs.end())
            run = breakRun + 1;
    }
    return page;
}

// The last paragraph's bottom edge, so no gap is counted after it: tops 0 and 36 with heights 20
// and 40 give 76.
double pageHeight(const std::vector<Paragraph>& page)
{
    return page.empty() ? 0 : page.back().shown.frame.maxY();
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
    // shared_from_this throws unless a shared_ptr owns the view. Only a weak pointer is kept, so a
    // running fetch does not keep its view alive.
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
        // Set before finishLoad so that the delegate can already read the status when it hears of
        // the ending.
        web->m_statusCode = status;
        std::optional<platform::UrlError> error;
        // Only 200 to 299 counts as success; a 404 becomes an error with code 404, yet its body is
        // still passed on as the page.
        if (status < 200 || status > 299)
            error = platform::UrlError { status, platform::kUrlErrorDomain, "HTTP status " + std::to_string(status),
                connection.request().url };
        // Ends this fetch: the finish may start the next load.
        std::string page = std::move(body);
        std::string url = connection.request().url;
        // Moving the fetch into a local empties the view's slot for a next load, while this object
        // stays alive until the function returns.
        auto self = std::move(web->m_fetch);
        web->finishLoad(std::move(error), std::move(page), std::move(url));
    }
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& error) override
    {
        auto web = view.lock();
        if (!web)
            return;
        platform::UrlError failure = error;
        auto self = std::move(web->m_fetch);
        web->finishLoad(std::move(failure), {}, {});
    }

    std::weak_ptr<WebView> view;
    int status { 0 };
    std::string body;
    // Declared last, so it is built after the fields its callbacks write to and destroyed before
    // them.
    platform::UrlConnection connection;
};

// One request of the page's scripts; hands its answer to the page while the
// view lives and shows the same page.
struct WebView::Exchange : platform::UrlConnectionDelegate {
    Exchange(WebView& owner, int requestId, platform::UrlRequest request)
        : view(std::static_pointer_cast<WebView>(owner.shared_from_this()))
        , id(requestId)
        , connection(std::move(request), this)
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
    void connectionDidFinishLoading(platform::UrlConnection&) override { end(status); }
    // A failed connection answers with status 0, as XMLHttpRequest reports a network error, and
    // drops any part of the body that came in.
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError&) override { end(0); }

    void end(int answered)
    {
        auto web = view.lock();
        if (!web)
            return;
        // Leaves the list first: the answer may start further requests.
        std::unique_ptr<Exchange> self;
        // The local pointer takes over ownership, so this object outlives its removal from the
        // list and can still use its id and body below.
        auto& list = web->m_exchanges;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                list.erase(it);
                break;
            }
        if (!self)
            return;
        const std::string text = std::move(body);
        web->answer(id, answered, text);
    }

    std::weak_ptr<WebView> view;
    int id;
    int status { 0 };
    std::string body;
    platform::UrlConnection connection;
};

WebView::WebView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::white());
    m_scrollView = std::make_shared<ScrollView>(Rect { 0, 0, frame.width(), frame.height() });
    // The page text is drawn by this view itself in drawRect, so the scroll view covering it has
    // to be see-through.
    m_scrollView->setBackgroundColor(Color::clear());
    addSubview(m_scrollView);
}

// Defined here because the unique_ptr members can delete Fetch and Exchange only where those types
// are complete.
WebView::~WebView() = default;

void WebView::setScriptEvaluator(ScriptEvaluator evaluator)
{
    scriptEvaluator() = std::move(evaluator);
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
    // Recorded before the checks, so a script is listed even when scripts are disabled or no page
    // has loaded.
    m_scripts.push_back(script);
    if (!m_javaScriptEnabled)
        return {};
    // Holds the view through the call, since what the script sets off may drop the last outside
    // reference. It is null, without an exception, for a view no shared_ptr owns.
    auto keep = weak_from_this().lock();
    if (const ScriptEvaluator& evaluator = scriptEvaluator())
        return evaluator(*this, script);
    if (!m_host)
        return {};
    std::string result = m_host->evaluate(script);
    // Takes over the text the script changed and sends its requests before the caller gets the
    // result.
    pageChanged();
    return result;
}

void WebView::pageChanged()
{
    if (!m_host)
        return;
    // Text and runs are replaced together, because the runs are byte offsets into exactly this
    // text.
    m_shownText = m_host->shownText();
    m_shownRuns = m_host->shownRuns();
    updatePageSize();
    for (PageHost::Request& request : m_host->takeRequests()) {
        if (!request.sameOrigin) {
            // As a failed request does: on a later pass.
            std::weak_ptr<View> weak = weak_from_this();
            // Lets the queued refusal reach only the page that asked; a stop or a new load in
            // between raises the number and the refusal is dropped.
            const unsigned generation = m_generation;
            const int id = request.id;
            platform::RunLoop::main().post([weak, generation, id] {
                auto web = std::static_pointer_cast<WebView>(weak.lock());
                if (web && web->m_generation == generation)
                    web->answer(id, 0, {});
            });
            continue;
        }
        platform::UrlRequest sent { request.url, request.method };
        // Only a POST carries a body and a content type; for other methods both are left out.
        if (request.method == "POST") {
            sent.headers.emplace_back("Content-Type",
                                      request.contentType.empty() ? PageHost::kDefaultContentType : request.contentType);
            sent.body.assign(request.body.begin(), request.body.end());
        }
        sent.maxBodyBytes = PageHost::kMaxAnswerBytes;
        // A redirect could lead off the origin.
        sent.redirects = platform::RedirectPolicy::None;
        // Put in the list before it starts, because end looks for itself there and delivers
        // nothing when it is not found.
        m_exchanges.push_back(std::make_unique<Exchange>(*this, request.id, std::move(sent)));
        m_exchanges.back()->connection.start();
    }
}

void WebView::answer(int id, int status, const std::string& text)
{
    // The page's handlers run on its own thread; the host calls back once
    // they ran.
    if (m_host)
        m_host->deliver(id, status, text);
}

// Adds the requests still on the network to those the host counts. An exchange leaves the list
// before its answer is handed over, so it is not counted on both sides.
std::size_t WebView::requestsUnderWay() const
{
    return m_exchanges.size() + (m_host ? std::size_t(m_host->answersUnderWay()) : 0);
}

std::size_t WebView::requestBytesHeld() const
{
    std::size_t bytes = 0;
    for (const auto& exchange : m_exchanges)
        bytes += exchange->connection.request().body.size();
    return bytes;
}

std::string WebView::pageTitle(const std::string& html)
{
    return PageDocument(html).title();
}

std::string WebView::visibleText(const std::string& html)
{
    return PageDocument(html).visibleText();
}

// Lays the text out afresh at the width drawRect uses, then shifts the frames by the margin into
// page coordinates.
std::vector<WebView::ShownParagraph> WebView::shownParagraphs() const
{
    const double inner = std::max(0.0, bounds().width() - 2 * kPageMargin);
    std::vector<ShownParagraph> shown;
    for (const Paragraph& paragraph : layOutPage(m_shownText, m_shownRuns, inner)) {
        shown.push_back(paragraph.shown);
        shown.back().frame = shown.back().frame.offsetBy(kPageMargin, kPageMargin);
    }
    return shown;
}

// The text width is the view's less a margin of 8 on each side, so 320 leaves 304; a view narrower
// than 16 gets 0. Text 76 high makes a content height of 92, while an empty page has height 0
// without margins.
void WebView::updatePageSize()
{
    double width = bounds().width();
    double inner = std::max(0.0, width - 2 * kPageMargin);
    double height = 0;
    if (!m_shownText.empty())
        height = pageHeight(layOutPage(m_shownText, m_shownRuns, inner)) + 2 * kPageMargin;
    m_scrollView->setContentSize({ width, height });
}

// A new width breaks the lines differently, so the content height has to be measured again.
void WebView::layoutSubviews()
{
    m_scrollView->setFrame({ 0, 0, bounds().width(), bounds().height() });
    updatePageSize();
}

void WebView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    if (m_shownText.empty())
        return;
    double inner = std::max(0.0, bounds().width() - 2 * kPageMargin);
    // Moves page coordinates into the view: scrolled down by 100, y is -92, and a paragraph from
    // 36 to 76 lands at -56 to -16, above the view, and is skipped.
    const double y = kPageMargin - m_scrollView->contentOffset().y;
    for (const Paragraph& paragraph : layOutPage(m_shownText, m_shownRuns, inner)) {
        const Rect frame = paragraph.shown.frame.offsetBy(kPageMargin, y);
        if (frame.maxY() < 0 || frame.minY() > bounds().height())
            continue;
        paragraph.layout->draw(context, frame, Color::black());
    }
}

void WebView::setLoadOutcome(LoadOutcome outcome)
{
    // An empty function brings the default back, since calling an empty std::function would throw.
    loadOutcome() = outcome ? std::move(outcome) : LoadOutcome(defaultOutcome);
}

// Points into the history, so the result holds only until the history next changes.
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
    // The flag is up only while start runs. start copies the text into the queued steps, so later
    // loads do not pick it up, and an empty text still counts as a given page.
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
    // The index moves only once the load is accepted; a refused or handed-off request leaves the
    // view at its present entry.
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

// Raising the generation voids the steps already queued, and dropping the fetch and the exchanges
// ends their part as well. The page shown, its host and the history stay.
void WebView::stopLoading()
{
    ++m_generation;
    m_loading = false;
    m_fetch.reset();
    m_exchanges.clear();
}

void WebView::finishLoad(std::optional<platform::UrlError> error, std::string page, std::string pageUrl)
{
    // Keeps the view alive to the end of the function even if the delegate lets go of it.
    auto keep = weak_from_this().lock();
    m_loading = false;
    m_pageText = std::move(page);
    // The old page stays in place while the next one loads and may have sent requests since; they
    // go before its host is replaced, so their answers cannot reach the new page.
    m_exchanges.clear();
    m_host = std::make_unique<PageHost>(m_pageText, pageUrl.empty() ? std::string("about:blank") : std::move(pageUrl));
    // The host calls only while it lives, and the view owns it.
    m_host->setChangeHandler([this] { pageChanged(); });
    // The page's own scripts stay idle when scripting is off or when an evaluator answers in the
    // page's place.
    if (m_javaScriptEnabled && !scriptEvaluator())
        m_host->runPageScripts();
    pageChanged();
    if (!m_delegate)
        return;
    // Called last, with text, host and loading flag already updated, so the delegate can read the
    // page or start another load, after an error too.
    if (error)
        m_delegate->webViewDidFailLoadWithError(*this, *error);
    else
        m_delegate->webViewDidFinishLoad(*this);
}

// The result says whether a load was queued, not whether it will succeed. The delegate is asked
// before any state changes, so a refusal leaves the running load and the history as they were.
bool WebView::start(const platform::UrlRequest& request, WebViewNavigationType type, bool addToHistory)
{
    auto keep = weak_from_this().lock();
    if (m_delegate && !m_delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type))
        return false;
    std::string scheme = urlScheme(request.url);
    // Checked ahead of stopLoading, so handing a URL to another application does not disturb the
    // page or its load.
    if (isHandedOff(scheme)) {
        Application::shared().openURL(request.url);
        return false;
    }
    stopLoading();
    m_loads.push_back(request);
    if (addToHistory) {
        // Drops the entries ahead of the current one: with A, B, C and the index at B, loading D
        // leaves A, B, D and the index at 2.
        m_history.resize(std::size_t(m_historyIndex + 1));
        m_history.push_back(request);
        m_historyIndex = int(m_history.size()) - 1;
    }
    m_loading = true;
    m_statusCode = 0;
    // Read after stopLoading has raised it, so the queued steps carry this load's own number.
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
        // The ending waits for another pass and checks the generation again, because the delegate
        // may stop or replace the load when it hears did-start.
        platform::RunLoop::main().post([weak, generation, request, html] {
            auto web = std::static_pointer_cast<WebView>(weak.lock());
            if (!web || web->m_generation != generation)
                return;
            std::string scheme = urlScheme(request.url);
            // A page given as text is not fetched, even when its base address is http.
            if (!html && fetchesPages() && (scheme == "http" || scheme == "https")) {
                web->m_fetch = std::make_unique<Fetch>(*web, request);
                web->m_fetch->connection.start();
                return;
            }
            // Without a fetch, the outcome function decides between success and error; the page is
            // the given text, or empty if there was none.
            auto error = loadOutcome()(request);
            // A page given as text has the origin of its base address.
            std::string origin = request.url;
            web->finishLoad(std::move(error), html ? *html : std::string(), std::move(origin));
        });
    });
    return true;
}

} // namespace ui
