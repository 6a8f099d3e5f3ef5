/*
 * Sends one HTTP request through libcurl and blocks the calling thread until it is answered, fails
 * or is stopped. The arguments are checked first, then the options are set on a handle made for
 * this call alone. During the transfer curl calls back into the two functions here, with the
 * answer's bytes and to ask whether to go on; both work on one exchange record on this call's
 * stack. Every failure gives the same result, status 0 and no text, because the text is moved into
 * the answer only after a status was read.
 */
#include "platform/ui/PageFetch.h"

#include "platform/net/NoProxy.h"
#include "platform/ui/PageHost.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace ui {
namespace {

struct WaitingExchange {
    std::string text;
    std::size_t maxBytes { 0 };
    const std::atomic<bool>* stop { nullptr };
};

size_t takeAnswerBytes(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<WaitingExchange*>(user);
    // The text held stays at or below maxBytes, so the subtraction cannot wrap. With a cap of 10
    // and 8 bytes held, a block of 3 is refused: returning 0 for it makes curl fail the transfer.
    const std::size_t length = size * count;
    // Decoded bytes: a small compressed answer may inflate without end.
    if (length > exchange->maxBytes - exchange->text.size())
        return 0;
    exchange->text.append(data, length);
    return length;
}

// curl calls this during the transfer, also while no bytes arrive. A result other than 0 aborts
// it, so a stopped request does not sit out its timeout.
int stopWhenAsked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<WaitingExchange*>(user)->stop->load() ? 1 : 0;
}

struct EasyHandleDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

PageFetchAnswer fetchForPage(std::string_view method, const std::string& url, std::string_view contentType,
    std::string_view body, std::chrono::milliseconds timeout, std::size_t maxAnswerBytes,
    const std::atomic<bool>& stop)
{
    PageFetchAnswer answer;
    // Only GET and POST, and a header line cannot be split by what the page
    // wrote.
    if (!PageHost::isSendable(method, contentType))
        return answer;
    std::unique_ptr<CURL, EasyHandleDeleter> easy(curl_easy_init());
    if (!easy)
        return answer;
    WaitingExchange exchange;
    exchange.maxBytes = maxAnswerBytes;
    exchange.stop = &stop;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    const bool post = method == "POST";
    if (post) {
        const std::string type = "Content-Type: "
                                 + std::string(contentType.empty() ? std::string_view(PageHost::kDefaultContentType)
                                                                   : contentType);
        curl_slist* list = curl_slist_append(nullptr, type.c_str());
        // A body is sent at once instead of waiting for "100 Continue".
        if (list)
            list = curl_slist_append(list, "Expect:");
        headers.reset(list);
        if (!headers)
            return answer;
    }
    const std::string noProxy = platform::noProxyList();
    CURL* handle = easy.get();
    CURLcode code = CURLE_OK;
    // The first option that fails stays in `code`: the later ones are skipped and the request is
    // not sent.
    auto apply = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = curl_easy_setopt(handle, option, value);
    };
    apply(CURLOPT_URL, url.c_str());
    apply(CURLOPT_NOSIGNAL, 1L);
    apply(CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could lead off the origin.
    apply(CURLOPT_FOLLOWLOCATION, 0L);
    // Zero would mean no limit at all.
    apply(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 1)));
    apply(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxAnswerBytes));
    apply(CURLOPT_ACCEPT_ENCODING, "");
    apply(CURLOPT_NOPROXY, noProxy.c_str());
    apply(CURLOPT_WRITEFUNCTION, &takeAnswerBytes);
    apply(CURLOPT_WRITEDATA, &exchange);
    apply(CURLOPT_NOPROGRESS, 0L);
    apply(CURLOPT_XFERINFOFUNCTION, &stopWhenAsked);
    apply(CURLOPT_XFERINFODATA, &exchange);
    if (post) {
        apply(CURLOPT_HTTPHEADER, headers.get());
        // The size is given because a string_view need not end in a zero and may contain one. curl
        // does not copy the body, so it must outlive the transfer.
        apply(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        apply(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    } else {
        apply(CURLOPT_HTTPGET, 1L);
    }
    if (code != CURLE_OK || curl_easy_perform(handle) != CURLE_OK)
        return answer;
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0)
        return answer;
    answer.status = static_cast<int>(status);
    answer.text = std::move(exchange.text);
    return answer;
}

} // namespace ui
