#pragma once
// A web page area, headless, that goes through a load as the phone does.
// Each request is offered to the delegate first; an allowed one is recorded,
// and on later passes of the main loop the delegate hears did-start, then
// did-finish (or did-fail for a URL it cannot load). Telephone, mail and SMS
// URLs go to the application's URL opener instead. When page fetching is on,
// http and https pages are fetched for real: a 2xx answer finishes, anything
// else fails, and the page text is kept either way.
//
// The page shown is read and runs its scripts in a page host (PageHost: a
// process of its own with an embedded engine, a small document, location and
// XMLHttpRequest); the delegate hears the load finish once the page is read,
// and what its scripts at load change arrives after. Requests its scripts
// make go through the platform's URL loading, to the page's own origin only
// and once the host checked them, and their answers reach the page on later
// passes; the view takes what changed when the host reports back. What the
// page shows (its text without markup, title, scripts or styles, with what
// its scripts added) is drawn in the frame and measured for the page scroll
// view's content size. The delegate is not owned; no callback arrives after
// the view is gone. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"
#include "platform/ui/PageHost.h"
#include "platform/ui/ScrollView.h"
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

// What the page detects and turns into links; combine with |.
enum DataDetectorTypes : unsigned {
    DataDetectorNone = 0,
    DataDetectorPhoneNumber = 1,
    DataDetectorLink = 2,
    DataDetectorAddress = 4,
    DataDetectorCalendarEvent = 8,
    DataDetectorAll = 15,
};

class WebView : public View {
public:
    // Decides how a load ends: no value for success, else the error.
    using LoadOutcome = std::function<std::optional<platform::UrlError>(const platform::UrlRequest&)>;
    // Answers a script in place of the page (tests).
    using ScriptEvaluator = std::function<std::string(WebView&, const std::string& script)>;
    static constexpr double kPageMargin = 8;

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

    // Runs `script` in the page and answers its result as text ("" for
    // undefined, null, an error, or a page stopped for a script past its
    // deadline); every call is recorded. With scripts disabled the answer is
    // "" and nothing runs.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    bool javaScriptEnabled() const { return m_javaScriptEnabled; }
    void setJavaScriptEnabled(bool enabled) { m_javaScriptEnabled = enabled; }
    unsigned dataDetectorTypes() const { return m_dataDetectors; }
    void setDataDetectorTypes(unsigned types) { m_dataDetectors = types; }

    // The text of the page shown: the fetched body, or the HTML given to
    // loadHTMLString; "" before a load ends or when nothing was fetched.
    const std::string& pageText() const { return m_pageText; }
    // The status of the last fetched answer; 0 when nothing was fetched.
    int statusCode() const { return m_statusCode; }
    // What the page shows now, as drawn: its text with what its scripts
    // changed.
    const std::string& shownText() const { return m_shownText; }
    // The stretches of the shown text the page colours or makes links.
    const std::vector<PageDocument::StyledRun>& shownRuns() const { return m_shownRuns; }
    // The shown text as the view lays it out: one entry a paragraph (the
    // text between line ends that close or open a paragraph, a gap apart),
    // its bytes of the shown text, its font (a heading's larger and bold) and
    // its frame in the page's coordinates (the scroll view's content).
    struct ShownParagraph {
        std::size_t begin { 0 };
        std::size_t end { 0 };
        Font font;
        Rect frame;
    };
    std::vector<ShownParagraph> shownParagraphs() const;
    // Requests of the page's scripts that have not been answered yet, or
    // whose answer the page has not handled yet.
    std::size_t requestsUnderWay() const;
    // Body bytes of the page's requests being sent.
    std::size_t requestBytesHeld() const;
    // The page host of the page shown; null before a load ends.
    const PageHost* pageHost() const { return m_host.get(); }
    // The page's <title>, and its text without markup, scripts or styles.
    static std::string pageTitle(const std::string& html);
    static std::string visibleText(const std::string& html);
    // The page scroll view, one of the view's subviews, covering it; its
    // content size is the drawn page text measured at the view's width.
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

    // For tests: answers scripts in place of the page; an empty function
    // gives them back to the page.
    static void setScriptEvaluator(ScriptEvaluator evaluator);
    // Whether http and https loads are fetched through the network
    // (process-wide; off until the application or a test turns it on).
    static void setFetchesPages(bool fetches);
    static bool fetchesPages();

    // For tests: how loads end. By default http, https, file, about and data
    // URLs load and others fail as unsupported.
    static void setLoadOutcome(LoadOutcome outcome);

private:
    struct Fetch;
    struct Exchange;
    void finishLoad(std::optional<platform::UrlError> error, std::string page, std::string pageUrl);
    void updatePageSize();
    // After the page's scripts ran: what it shows, and its requests sent.
    void pageChanged();
    void answer(int id, int status, const std::string& text);

    // Offers the request to the delegate and starts it; false when refused.
    bool start(const platform::UrlRequest& request, WebViewNavigationType type, bool addToHistory);

    WebViewDelegate* m_delegate { nullptr };
    std::vector<platform::UrlRequest> m_loads;
    std::vector<platform::UrlRequest> m_history;
    int m_historyIndex { -1 };
    std::string m_html;
    bool m_htmlPending { false };
    bool m_loading { false };
    bool m_scalesPageToFit { false };
    bool m_javaScriptEnabled { true };
    unsigned m_dataDetectors { DataDetectorPhoneNumber };
    std::vector<std::string> m_scripts;
    std::string m_pageText;
    std::string m_shownText;
    std::vector<PageDocument::StyledRun> m_shownRuns;
    std::unique_ptr<PageHost> m_host;
    std::vector<std::unique_ptr<Exchange>> m_exchanges;
    int m_statusCode { 0 };
    std::shared_ptr<ScrollView> m_scrollView;
    std::unique_ptr<Fetch> m_fetch;
    // Loads of an earlier generation were stopped or replaced.
    unsigned m_generation { 0 };
};

} // namespace ui
