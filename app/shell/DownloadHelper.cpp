/*
 * Runs one download at a time per helper as a chain of connection callbacks. start checks the
 * address and connect opens the connection; the response is then checked for status, length and
 * file name, chunks are gathered under the size cap, and the end either delivers the data or
 * reports a failure. A 401 may lead to one more connection with credentials. Callbacks from a
 * connection other than the current one are ignored, and a run counter keeps the cleanup of an old
 * run away from a download that the delegate started inside its callback.
 */
#include "app/shell/DownloadHelper.h"

#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "platform/net/Url.h"
#include "platform/net/UrlCache.h"
#include "platform/security/Crypto.h"
#include "platform/core/Files.h"
#include "platform/text/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

using platform::text::equalsIgnoringAsciiCase;

// Returns a view into the argument, so the text behind it must outlive the result. Blank text
// gives an empty view.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The failure texts carry the address in place of the original's "%@".
std::string withAddress(const char* format, const std::string& address)
{
    std::string text = format;
    const auto mark = text.find("%@");
    if (mark != std::string::npos)
        text.replace(mark, 2, address);
    return text;
}

// The body length the server announced, or -1 when unknown. A coded body
// arrives decoded, so its announced length says nothing about what we get.
std::int64_t expectedLengthOf(const platform::UrlResponse& response)
{
    if (const auto* coding = response.header("Content-Encoding");
        coding && !trim(*coding).empty() && !equalsIgnoringAsciiCase(trim(*coding), "identity"))
        return -1;
    const auto* length = response.header("Content-Length");
    if (!length)
        return -1;
    const std::string_view digits = trim(*length);
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole field must be a number: "12ab" stops at the a, an overflowing value sets the
    // error, and "-5" parses but is negative, so all three count as unknown.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return -1;
    return value;
}

// A name that is safe to use as one file name in a folder.
bool isPlainComponent(std::string_view name)
{
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
    // end before it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string unquote(std::string_view value)
{
    value = trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string text;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            // A backslash drops out and the character after it is kept, so "a\"b" in quotes
            // becomes a"b. One directly before the closing quote stays as it is.
            if (value[i] == '\\' && i + 2 < value.size())
                ++i;
            text += value[i];
        }
        return text;
    }
    return std::string(value);
}

// The file name of Content-Disposition ("filename*" with its charset first),
// else the last component of the address's path.
std::optional<std::string> suggestedFilenameOf(const platform::UrlResponse& response)
{
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    if (const auto* disposition = response.header("Content-Disposition")) {
        std::string_view rest = *disposition;
        while (!rest.empty()) {
            const auto semicolon = rest.find(';');
            const std::string_view parameter = trim(rest.substr(0, semicolon));
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            const auto equals = parameter.find('=');
            // The disposition type, such as attachment, has no equals sign and is passed over.
            if (equals == std::string_view::npos)
                continue;
            const std::string_view name = trim(parameter.substr(0, equals));
            const std::string_view value = parameter.substr(equals + 1);
            if (equalsIgnoringAsciiCase(name, "filename")) {
                plain = unquote(value);
            } else if (equalsIgnoringAsciiCase(name, "filename*")) {
                const std::string text = unquote(value);
                const auto quote = text.find("''");
                // For UTF-8''a%20b the mark is at 5, so the name to decode starts at 7. Another
                // charset or a language between the quotes leaves the plain name to be used.
                if (quote != std::string::npos && equalsIgnoringAsciiCase(text.substr(0, quote), "UTF-8"))
                    extended = Utility::URLDecodedString(text.substr(quote + 2));
            }
        }
    }
    if (extended)
        return extended;
    if (plain)
        return plain;
    const auto url = platform::Url::parse(response.url);
    if (!url)
        return std::nullopt;
    const std::string_view path = url->path;
    const auto slash = path.rfind('/');
    // A path ending in a slash gives an empty name, which isPlainComponent later refuses.
    return Utility::URLDecodedString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The effective port of an http(s) address.
unsigned portOf(const platform::Url& url)
{
    // Filling in the default lets an address without a port equal one that names 443 for https or
    // 80 for http.
    return url.port.value_or(url.scheme == "https" ? 443u : 80u);
}

} // namespace

std::shared_ptr<DownloadHelper> DownloadHelper::initWithUrl(std::string urlString)
{
    return std::make_shared<DownloadHelper>(Passkey(), std::move(urlString));
}

DownloadHelper::DownloadHelper(Passkey, std::string urlString)
    : m_urlString(std::move(urlString))
{
}

DownloadHelper::~DownloadHelper() = default;

template <class Call>
void DownloadHelper::callback(Call call)
{
    // The delegate may drop itself from the helper during the call.
    if (const auto delegate = m_delegate)
        call(*delegate);
}

void DownloadHelper::start()
{
    // Keeps the helper alive to the end of the call, even if the delegate drops the last outside
    // owner.
    const auto self = shared_from_this();
    // The process's URL requests use it from here on; installed again with
    // the same capacities it keeps what it holds.
    platform::UrlCache::installShared(kSharedCacheMemoryBytes, kSharedCacheDiskBytes);
    m_isDownloading = false;
    m_answerTooLarge = false;
    m_bytesBrought = 0;
    // Counted before the delegate can be called, so that an older run still inside its callback
    // sees the restart and skips its cleanup.
    ++m_run;
    m_urlconnection.reset();

    const auto url = platform::Url::parse(m_urlString);
    const char* refusal = nullptr;
    if (!url)
        refusal = "Could not create URL from string %@";
    else if (url->scheme != "http" && url->scheme != "https")
        refusal = "URL connection failed for string %@";
    else if (url->host.empty())
        refusal = "Could not create URL from string %@";
    // A refused address is reported without cleanup, so the address and the download id remain
    // set.
    if (refusal) {
        const std::string reason = withAddress(refusal, m_urlString);
        return callback([&](auto& delegate) { delegate.dataDownloadFailed(*this, reason); });
    }

    m_isDownloading = true;
    m_data.clear();
    m_response.reset();
    m_expectedLength = -1;
    m_sentCredentials = false;
    connect(m_urlString, false);
}

void DownloadHelper::connect(const std::string& url, bool withCredentials)
{
    platform::UrlRequest request;
    request.url = url;
    request.timeout = m_timeout;
    request.deadline = kTotalDeadline;
    request.lowestRate = kLowestRate;
    request.rateWindow = kRateWindow;
    // Enforced on the decoded bytes as they arrive, so a small compressed
    // answer cannot inflate past it in memory.
    request.maxBodyBytes = m_maxBytes;
    request.redirects = platform::RedirectPolicy::SameScheme;
    if (withCredentials) {
        request.headers.emplace_back("Authorization",
            "Basic " + platform::Crypto::base64Encode(m_username + ":" + m_password));
    }
    // Replaces the previous connection, and from here the pointer checks in the callbacks turn
    // away anything that one still sends.
    m_urlconnection = std::make_unique<platform::UrlConnection>(std::move(request), this);
    m_urlconnection->start();
}

// The address is lost, so setUrlString must come before another start. Credentials, destination
// path, limits, the byte count and the too-large flag stay.
void DownloadHelper::cleanup()
{
    m_data.clear();
    m_response.reset();
    m_urlconnection.reset();
    m_urlString.clear();
    m_downloadID.clear();
    m_isDownloading = false;
    m_expectedLength = -1;
}

void DownloadHelper::finishRun(std::uint64_t run)
{
    if (run == m_run)
        cleanup();
}

void DownloadHelper::abandon(const std::string& reason)
{
    // Read before the callback: a restart inside it raises m_run, and finishRun then leaves the
    // new download alone.
    const std::uint64_t run = m_run;
    if (m_urlconnection)
        m_urlconnection->cancel();
    callback([&](auto& delegate) { delegate.dataDownloadFailed(*this, reason); });
    finishRun(run);
}

void DownloadHelper::abandonTooLarge()
{
    m_answerTooLarge = true;
    abandon(withAddress("Download too large [%@]", m_urlString));
}

bool DownloadHelper::mayAnswerBasicChallenge(const std::string& originalUrl, const std::string& challengeUrl)
{
    const auto original = platform::Url::parse(originalUrl);
    const auto challenge = platform::Url::parse(challengeUrl);
    if (!original || !challenge)
        return false;
    // Host case and an explicit default port make no difference: https on host A with port 443
    // matches https on host a without a port. Plain http on either side is refused.
    return original->scheme == "https" && challenge->scheme == "https" && !original->host.empty()
        && equalsIgnoringAsciiCase(original->host, challenge->host) && portOf(*original) == portOf(*challenge);
}

// Answers a Basic challenge once, by asking again with the credentials.
// Anything else leaves the 401 as the answer.
bool DownloadHelper::answerChallenge(const platform::UrlResponse& response)
{
    const auto* challenge = response.header("WWW-Authenticate");
    if (!challenge)
        return false;
    const std::string_view text = trim(*challenge);
    // Without a space find gives npos, and the whole header value is taken as the scheme.
    const std::string_view scheme = text.substr(0, text.find(' '));
    if (!equalsIgnoringAsciiCase(scheme, "Basic")) {
        NSLOGEX("Cannot Auth!");
        return false;
    }
    NSLOGEX("Can Auth Basic Requestes!");
    // After one try with credentials a second 401 is final, which keeps a wrong password from
    // looping.
    if (m_sentCredentials || m_username.empty() || m_password.empty()
        || !mayAnswerBasicChallenge(m_urlString, response.url))
        return false;
    m_sentCredentials = true;
    // Asks the address that sent the challenge, which after a redirect can differ in path from
    // m_urlString but not in host or port.
    connect(response.url, true);
    return true;
}

void DownloadHelper::connectionDidReceiveResponse(platform::UrlConnection& connection,
                                                  const platform::UrlResponse& response)
{
    if (&connection != m_urlconnection.get())
        return;
    const auto self = shared_from_this();
    // True means that a new connection has taken over and will bring its own response, so nothing
    // of this one is stored.
    if (response.statusCode == 401 && answerChallenge(response))
        return;
    m_response = response;
    if (response.statusCode != 200) {
        char prefix[48];
        // The longest int takes 11 characters, so the text needs at most 29 bytes with its end and
        // fits the 48.
        std::snprintf(prefix, sizeof prefix, "Invalid status %d [", response.statusCode);
        return abandon(prefix + m_urlString + "]");
    }
    m_expectedLength = expectedLengthOf(response);
    // An unknown length is -1 and passes here; connectionDidReceiveData then checks the size as
    // chunks come in.
    if (m_expectedLength > static_cast<std::int64_t>(m_maxBytes))
        return abandonTooLarge();
    // Comes last because the delegate may clean up or restart the helper in the call.
    if (const auto filename = suggestedFilenameOf(response); filename && isPlainComponent(*filename))
        callback([&](auto& delegate) { delegate.didReceiveFilename(*this, *filename); });
}

void DownloadHelper::connectionDidReceiveData(platform::UrlConnection& connection, const platform::Data& chunk)
{
    if (&connection != m_urlconnection.get() || !m_response)
        return;
    const auto self = shared_from_this();
    // Compares with the room left, since adding the two sizes could wrap. With a cap of 100 and 90
    // held, a chunk of 10 passes and one of 11 fails. The min keeps the subtraction from going
    // below zero if the cap was lowered during the run.
    if (chunk.size() > m_maxBytes - std::min(m_data.size(), m_maxBytes))
        return abandonTooLarge();
    m_data.insert(m_data.end(), chunk.begin(), chunk.end());
    m_bytesBrought = m_data.size();
    // Skips an unknown length and also 0, which would be a division by zero.
    if (m_expectedLength > 0) {
        // 50 bytes of 200 give 0.25. The cap at 1.0 covers a body longer than announced, which
        // connectionDidFinishLoading then rejects.
        const double fraction = std::min(1.0, static_cast<double>(m_data.size()) / static_cast<double>(m_expectedLength));
        callback([&](auto& delegate) { delegate.dataDownloadAtPercent(*this, static_cast<float>(fraction)); });
    }
}

void DownloadHelper::connectionDidFinishLoading(platform::UrlConnection& connection)
{
    if (&connection != m_urlconnection.get())
        return;
    const auto self = shared_from_this();
    // An announced length must match exactly: 90 bytes of 100 count as a failure, while a body of
    // unknown length is accepted as it ends.
    const bool complete = m_response && m_response->statusCode == 200
        && (m_expectedLength < 0 || static_cast<std::int64_t>(m_data.size()) == m_expectedLength);
    if (!complete)
        return abandon("Failed Connection");
    if (!m_destinationPath.empty()) {
        const std::string_view bytes(reinterpret_cast<const char*>(m_data.data()), m_data.size());
        // Written before delivery, so a failed write is reported as a failure and the delegate
        // gets no data.
        if (!platform::Files::writeAtomically(m_destinationPath, bytes, 0600))
            return abandon(withAddress("Could not write file for [%@]", m_urlString));
    }
    const std::uint64_t run = m_run;
    m_response.reset();
    // Kept here for the call: the delegate may clean up or restart the helper.
    const platform::Data data = std::move(m_data);
    // A moved-from container has no promised content; clearing it makes data() empty during the
    // callback.
    m_data.clear();
    callback([&](auto& delegate) { delegate.didReceiveData(*this, data); });
    finishRun(run);
}

void DownloadHelper::connectionDidFailWithError(platform::UrlConnection& connection, const platform::UrlError& error)
{
    if (&connection != m_urlconnection.get())
        return;
    const auto self = shared_from_this();
    const std::uint64_t run = m_run;
    // Cleared before the callback, so a delegate of the shared helper can call download again from
    // inside it.
    m_isDownloading = false;
    NSLOGEX("Error: Failed connection, %s", error.description.c_str());
    m_answerTooLarge = error.code == platform::kUrlErrorTooLarge;
    // Built before the callback, since a cleanup there would empty m_urlString.
    const std::string reason = m_answerTooLarge ? withAddress("Download too large [%@]", m_urlString)
                                                : "Failed Connection";
    callback([&](auto& delegate) { delegate.dataDownloadFailed(*this, reason); });
    finishRun(run);
}

const std::shared_ptr<DownloadHelper>& DownloadHelper::sharedInstance()
{
    // Never destroyed: its connection must not outlive the run loop at exit.
    static const auto* helper = new std::shared_ptr<DownloadHelper>(initWithUrl({}));
    return *helper;
}

void DownloadHelper::download(std::string urlString)
{
    const auto& helper = sharedInstance();
    if (helper->isDownloading()) {
        NSLOGEX("Error: Cannot start new download until current download finishes");
        helper->callback([&](auto& delegate) { delegate.dataDownloadFailed(*helper, std::string()); });
        return;
    }
    // Cleanup after the last run emptied the address, so it is set anew before start.
    helper->setUrlString(std::move(urlString));
    helper->start();
}

void DownloadHelper::cancel()
{
    const auto& helper = sharedInstance();
    if (!helper->isDownloading())
        return;
    if (helper->m_urlconnection)
        helper->m_urlconnection->cancel();
    // Also clears the address and download id; no failure is reported to the delegate from here.
    helper->cleanup();
}
