/*
 * Runs a web page's scripts in a process of its own and keeps the main thread's view of that page.
 * One watcher thread starts the processes, passes messages, enforces the time limits and reaps
 * what ended; it also keeps a spare process so that the next page opens quickly. The threads meet
 * in a Page record under one mutex: the main thread queues calls and answers, the watcher files
 * outcomes, and collect moves them into the host. A page is started, opened and read once, then
 * alternates between idle and busy; once ended it stays so.
 */
#include "platform/ui/PageHost.h"

#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"
#include "platform/net/Url.h"
#include "platform/net/UrlConnection.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Utf8.h"
#include "platform/ui/PageFetch.h"
#include "platform/web/PageChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern char** environ;

namespace ui {
namespace {

using PageClock = std::chrono::steady_clock;

constexpr std::size_t kMaxLoggedError = 200;
// How long the main thread waits past a call's own limit for the watcher to
// have ended a page that ran past it.
constexpr std::chrono::milliseconds kGrace { 250 };
// Starting a page process when no spare is ready, on a loaded machine.
constexpr std::chrono::milliseconds kStartAllowance { 3000 };
// How often the watcher looks at a busy page's processor time.
constexpr std::chrono::milliseconds kCpuCheck { 20 };
// How long the pages stay quiet before a spare process is started.
constexpr std::chrono::milliseconds kSpareQuiet { 100 };

// Error messages can quote values a script handled; a token in an address
// stays out of the log.
std::string loggable(std::string text)
{
    if (text.size() > kMaxLoggedError)
        text = platform::text::cutToBytes(text, kMaxLoggedError) + "...";
    // The value up to the next &, blank or quote is replaced: "token=abc&x=1" becomes
    // "token=***&x=1". The search goes on from the replacement, behind the word just found, so the
    // loop ends. A value cut short above is masked to the end of the text.
    for (std::size_t at = text.find("token="); at != std::string::npos; at = text.find("token=", at)) {
        at += 6;
        std::size_t end = at;
        while (end < text.size() && text[end] != '&' && text[end] != ' ' && text[end] != '\'' && text[end] != '"')
            ++end;
        text.replace(at, end - at, "***");
    }
    // Line breaks become blanks so that one error stays one line of the log.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

unsigned effectivePort(const platform::Url& url)
{
    return url.port.value_or(url.scheme == "https" ? 443u : 80u);
}

// Tells an absolute address from a relative one: a letter, then letters, digits, +, - or . up to
// the first colon. "data:x" has a scheme; "/a:b" and "?t=1:2" have none, because another character
// comes before the colon.
bool hasScheme(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// A request a script waits for: the page's limit, the host's cap and the
// network's timeout as it is now (tests shorten it), whichever is least.
std::chrono::milliseconds requestTimeoutFor(const PageHost::Limits& limits)
{
    return std::min({ limits.requestTimeout, PageHost::kMaxRequestTimeout, platform::UrlConnection::defaultTimeout() });
}

} // namespace

PageHost::Limits& PageHost::defaultLimits()
{
    static Limits limits;
    return limits;
}

bool PageHost::isSendable(std::string_view method, std::string_view contentType)
{
    // The length 3 is needed so that the zero byte counts as one of the refused characters; a
    // plain literal would end before it. Methods are compared with their case, so "get" is
    // refused.
    return (method == "GET" || method == "POST")
        && contentType.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Resolves `target` against the page's address, then parses the result anew and compares scheme,
// host and effective port. Because the check is made on the resolved address, "//other/x" and a
// full address pass the same test as a relative path. Nothing comes back when the page itself is
// not on http or https.
std::optional<std::string> PageHost::sameOriginUrl(std::string_view pageUrl, std::string_view target)
{
    const auto page = platform::Url::parse(platform::Url::escapeInvalidCharacters(pageUrl));
    if (!page || (page->scheme != "http" && page->scheme != "https") || page->host.empty())
        return std::nullopt;
    std::string text(target);
    // Leading and trailing blanks do not count, nor does a fragment.
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    const std::size_t last = text.find_last_not_of(" \t\r\n\f");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (const std::size_t hash = text.find('#'); hash != std::string::npos)
        text.erase(hash);
    // Browsers read a backslash as a slash in web addresses.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    const std::string origin = page->scheme + "://" + page->host
                               + (page->port ? ":" + std::to_string(*page->port) : std::string());
    std::string absolute;
    if (hasScheme(text)) {
        absolute = text;
    } else if (text.rfind("//", 0) == 0) {
        absolute = page->scheme + ":" + text;
    } else if (text.rfind('/', 0) == 0) {
        absolute = origin + text;
    } else if (text.empty() || text.front() == '?') {
        // An empty target means the page itself, with its query; one such as "?q=2" keeps the path
        // and replaces the query.
        absolute = origin + page->path + (text.empty() ? (page->query.empty() ? "" : "?" + page->query) : text);
    } else {
        // A relative path replaces what follows the last slash: on "/a/b.html" the target "c"
        // gives "/a/c".
        const std::size_t slash = page->path.rfind('/');
        absolute = origin + (slash == std::string::npos ? "/" : page->path.substr(0, slash + 1)) + text;
    }
    const auto url = platform::Url::parse(platform::Url::escapeInvalidCharacters(absolute));
    if (!url || url->scheme != page->scheme || url->host.empty()
        || !platform::text::equalsIgnoringAsciiCase(url->host, page->host)
        || effectivePort(*url) != effectivePort(*page))
        return std::nullopt;
    // The address is put together from its parsed parts, so what is sent is what was compared. An
    // empty path becomes "/".
    std::string rebuilt = url->schemeHostPath() + (url->path.empty() ? "/" : "");
    if (!url->query.empty())
        rebuilt += "?" + url->query;
    return rebuilt;
}

// What the host knows of one page and its process. The watcher thread owns
// the process and the channel; the main thread reads the outcomes. Every
// field is under the watcher's mutex.
struct PageHost::Page {
    // Starting lasts until a process is assigned, Opening until that process says it begins,
    // Reading until it reports the page read. After that Begin and End messages switch between
    // Idle and Busy. The handler accepts a message only in the phase that expects it.
    enum class Phase { Starting, Opening, Reading, Idle, Busy };

    Limits limits;
    std::string pageUrl;
    std::string html; // until it went to the process
    std::atomic<std::chrono::milliseconds::rep> requestTimeout { 0 };

    pid_t pid { 0 };
    int pidfd { -1 };
    int fd { -1 };
    // Bytes queued for the process that its channel has not taken yet; `in` below holds received
    // bytes that do not yet make a whole message.
    std::string out;
    std::string in;
    Phase phase { Phase::Starting };
    PageClock::time_point since; // of the reading or of the job
    PageClock::time_point opened;
    // Time the job waited on its own request (the host sent it), and since
    // when it waits now.
    PageClock::duration blocked {};
    std::optional<PageClock::time_point> blockedSince;
    // 0 stands for the handling of a delivered answer, which has no call number of its own; this
    // is why nextCall starts at 1.
    std::uint64_t runningCall { 0 };
    std::chrono::nanoseconds cpuAtStart {};
    clockid_t cpuClock {};
    bool hasCpuClock { false };
    // Shared with the request threads, which may still look at it after the page has ended.
    std::shared_ptr<std::atomic<bool>> stopFetch = std::make_shared<std::atomic<bool>>(false);

    bool ended { false }; // the process was ended or never started
    bool closed { false }; // the host is gone
    bool read { false };
    std::string endNote;

    // For the main thread.
    std::vector<std::string> errors;
    bool shownChanged { false };
    ui::PageDocument::Shown shown;
    std::string title;
    std::vector<web::PageRequest> requests;
    std::uint64_t nextCall { 1 };
    struct CallOutcome {
        std::string value;
        bool threw { false };
    };
    std::map<std::uint64_t, CallOutcome> outcomes;
    // Time a numbered call has spent waiting on its requests, for the main thread that waits for
    // that call.
    std::map<std::uint64_t, PageClock::duration> callBlocked;
    // Calls whose value nobody waits for: page script runs and evaluations that were given up.
    // Their outcome is dropped when it comes, so that outcomes does not fill up.
    std::vector<std::uint64_t> abandoned;
    // An answer counts as queued from deliver until its handler has run, then as handled until
    // collect has taken over the effects.
    int answersQueued { 0 };
    int answersHandled { 0 };
    // Weak because the host owns the function: a note still in the main loop when the host goes
    // finds nothing to call.
    std::weak_ptr<std::function<void()>> listener;

    // Time that does not count against a script's deadline, capped at one request timeout for the
    // whole job. With a timeout of 5 s, two waits of 3 s and 4 s give a credit of 5 s, not 7 s.
    PageClock::duration credit(PageClock::time_point now) const
    {
        PageClock::duration waited = blocked;
        if (blockedSince)
            waited += now - *blockedSince;
        return std::min<PageClock::duration>(waited, std::chrono::milliseconds(requestTimeout.load()));
    }
    std::size_t maxMessageBytes() const
    {
        // Bounds what one message may make the host keep. An engine limit of 16 MiB and a document
        // limit of 1 MiB give 16 + 8 + 1 = 25 MiB.
        return limits.engineBytes + 8 * limits.documentBytes + (1u << 20);
    }
};

namespace {

using Page = PageHost::Page;

// Plain numbers without ownership: copying one closes nothing, so whoever drops the last copy must
// close the descriptors and see the process reaped.
struct Process {
    pid_t pid { 0 };
    int pidfd { -1 };
    int fd { -1 };
};

// The page processes of the application, and the one thread that starts,
// watches, feeds and reaps them. It lives as long as the application.
class Processes {
public:
    static Processes& shared()
    {
        // Not destroyed on purpose: the detached watcher thread uses it until the application is
        // gone.
        static Processes* processes = new Processes;
        return *processes;
    }

    std::mutex mutex;
    // Notified when a page was read, a job finished, a page ended, a request thread finished or
    // the spare became ready. Waiters must check their own condition again.
    std::condition_variable changed;

    void add(const std::shared_ptr<Page>& page)
    {
        std::lock_guard lock(mutex);
        // The allowance for starting is measured from here, so it includes the time until the
        // watcher finds a process.
        page->opened = PageClock::now();
        m_pages.push_back(page);
        // A spare that is ready gets its page at once; starting one is the
        // watcher's, since that takes a while.
        if (m_spare && spareReady) {
            m_wantSpare = true;
            spareReady = false;
            // The spare is taken out before use, so it cannot be given to a second page.
            open(*page, *std::exchange(m_spare, std::nullopt));
            flush(*page);
        }
        wake();
    }
    // Sends `message` to the page's process, as much as its channel takes
    // without waiting; the watcher sends the rest. With the mutex held.
    void send(Page& page, std::string message)
    {
        if (page.ended)
            return;
        page.out += message;
        flush(page);
        wake();
    }
    // Ends the page's process; the watcher reaps it. With the mutex held.
    void end(Page& page, std::string note);
    void wake()
    {
        // The pipe does not block. When it is full the write fails, which does no harm: the bytes
        // already in it wake the watcher just as well.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }

    // `live` counts processes started and not yet ended, the spare included; `toReap` counts those
    // ended that waitpid has not collected yet.
    int live { 0 };
    int toReap { 0 };
    int fetches { 0 };
    bool spareReady { false };

private:
    Processes();
    void loop();
    std::optional<Process> spawn();
    void open(Page& page, Process process);
    void receive(const std::shared_ptr<Page>& page);
    bool handle(const std::shared_ptr<Page>& page, web::MessageType type, std::string_view payload);
    void flush(Page& page);
    void watch(Page& page, PageClock::time_point now);
    void fetch(const std::shared_ptr<Page>& page, web::PageRequest request, std::chrono::milliseconds timeout);
    void reapSome();
    void notify(Page& page);
    // Takes the program's first message off its channel: true when it is
    // the one that says it started.
    static bool skipReady(const Process& process);

    int m_wake[2] { -1, -1 };
    std::vector<std::shared_ptr<Page>> m_pages;
    std::optional<Process> m_spare;
    // Stays false until a page has needed a process, so an application that shows no page starts
    // none.
    bool m_wantSpare { false };
    // The pages' last sign of work: a spare starts only after a quiet moment.
    PageClock::time_point m_lastActivity {};
    std::vector<Process> m_reaping;
};

// A pidfd becomes readable when its process exits, which lets poll wait for that. With -1 the
// watcher falls back on asking at short intervals.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

// Processor time used by the page's process so far. Zero when it has no clock or the process is
// gone; the budget check then does not fire.
std::chrono::nanoseconds cpuOf(const Page& page)
{
    timespec now {};
    if (!page.hasCpuClock || clock_gettime(page.cpuClock, &now) != 0)
        return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Processes::Processes()
{
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        std::abort();
    // Started in the constructor's body, when the members already have their initial values. The
    // new thread may run before the constructor returns.
    std::thread([this] {
        pthread_setname_np(pthread_self(), "page host");
        loop();
    }).detach();
}

// Starts the page program with /dev/null as input and output, one end of a socket pair as
// descriptor 3 and everything from 4 up closed. Its argument is this process's id. The other end
// is returned in `fd`. On failure both ends are closed and nothing is returned. Touches no shared
// state, so it may run without the mutex.
std::optional<Process> Processes::spawn()
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return std::nullopt;
    int childEnd = pair[1];
    // dup2 onto the same number would keep close-on-exec.
    if (childEnd <= 3) {
        childEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        ::close(pair[1]);
    }
    Process process;
    process.fd = pair[0];
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 does not have close-on-exec, so descriptor 3 survives into the program
    // while the original does not.
    posix_spawn_file_actions_adddup2(&actions, childEnd, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    // A blocked or ignored signal would stay so in the new program. The empty mask and the default
    // actions undo what this process has set for itself.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXCPU);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string parent = std::to_string(getpid());
    const std::string program = PageHost::programPath();
    char* arguments[] = { const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()), nullptr };
    // A failed duplication above leaves -1, which is reported like a failed start.
    const int failed = childEnd < 0 ? EBADF
                                    : posix_spawn(&process.pid, program.c_str(), &actions, &attributes, arguments,
                                          environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (childEnd >= 0)
        ::close(childEnd);
    if (failed != 0) {
        ::close(process.fd);
        platform::SystemLog::write("web page: the page program did not start: " + std::string(std::strerror(failed)));
        return std::nullopt;
    }
    // Reading and writing this end must not hold up the watcher, nor the main thread, which also
    // writes to it.
    fcntl(process.fd, F_SETFL, fcntl(process.fd, F_GETFL) | O_NONBLOCK);
    process.pidfd = openPidfd(process.pid);
    return process;
}

// Hands the page to a process. The Open message replaces whatever `out` holds, so nothing may be
// queued for a page before this.
void Processes::open(Page& page, Process process)
{
    page.pid = process.pid;
    page.pidfd = process.pidfd;
    page.fd = process.fd;
    page.hasCpuClock = clock_getcpuclockid(page.pid, &page.cpuClock) == 0;
    web::MessageWriter writer(web::MessageType::Open);
    web::writeLimits(writer, page.limits);
    writer.text(page.pageUrl);
    writer.text(page.html);
    // Swapping with an empty string gives the memory back; clear would keep it for the life of the
    // page.
    std::string().swap(page.html);
    page.out = writer.finish();
    // The reading is timed from when the program says it begins: a program
    // just started may take a while to get there.
    page.phase = Page::Phase::Opening;
    page.since = PageClock::now();
}

// Works from either thread and takes effect once: the first note is kept. It kills the process and
// wakes the waiters, but leaves descriptor and process id to the watcher's next pass. Callers go
// on holding a Page that is ended, and must check for that.
void Processes::end(Page& page, std::string note)
{
    if (page.ended)
        return;
    page.ended = true;
    page.endNote = std::move(note);
    page.stopFetch->store(true);
    if (page.pid > 0) {
        kill(page.pid, SIGKILL);
        --live;
    }
    // No handler will run for the queued answers any more. They count as handled, so that the
    // host's number goes down with the next collect instead of staying up for good.
    page.answersHandled += page.answersQueued;
    page.answersQueued = 0;
    changed.notify_all();
    notify(page);
    wake();
}

// The listener is looked up on the main loop and not here, so it runs there without the mutex, and
// not at all once the host has let go of it.
void Processes::notify(Page& page)
{
    std::weak_ptr<std::function<void()>> listener = page.listener;
    platform::RunLoop::main().post([listener] {
        if (auto handler = listener.lock())
            (*handler)();
    });
}

void Processes::flush(Page& page)
{
    // Sends until the channel is full. What remains stays in `out`, and the watcher polls for room
    // as long as `out` is not empty. May end the page, so callers look at `ended` afterwards.
    while (!page.out.empty() && page.fd >= 0) {
        const ssize_t sent = ::send(page.fd, page.out.data(), page.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (sent <= 0) {
            end(page, "the page's process went away");
            return;
        }
        page.out.erase(0, static_cast<std::size_t>(sent));
    }
}

// Reads until the channel is empty and handles each whole message on the way. The rest of a
// message that is not complete stays in `in` for the next read. Called with the mutex held.
void Processes::receive(const std::shared_ptr<Page>& page)
{
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::recv(page->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // 0 means the process closed its end, which a process that exits does too.
        if (got <= 0) {
            end(*page, "the page's process ended");
            return;
        }
        page->in.append(chunk, static_cast<std::size_t>(got));
        // Each message's length is checked before its bytes are kept.
        while (page->in.size() >= web::kMessageHeaderBytes) {
            const web::MessageHeader header = web::readHeader(page->in.data());
            if (header.length > page->maxMessageBytes()) {
                end(*page, "the page sent a message past its limits");
                return;
            }
            if (page->in.size() < web::kMessageHeaderBytes + header.length)
                break;
            // Copied out before the erase, because the payload is passed on as a view.
            const std::string message = page->in.substr(0, web::kMessageHeaderBytes + header.length);
            page->in.erase(0, message.size());
            if (!handle(page, header.type, std::string_view(message).substr(web::kMessageHeaderBytes))) {
                end(*page, "the page sent what it may not");
                return;
            }
            // A valid message can end the page too, when its state says the page was stopped; the
            // bytes behind it are then ignored.
            if (page->ended)
                return;
        }
    }
}

// Takes one message from the process, with the mutex held. False means that it does not fit the
// phase or is malformed, and the caller then ends the page. The atEnd checks refuse extra bytes
// behind a message that is otherwise right.
bool Processes::handle(const std::shared_ptr<Page>& page, web::MessageType type, std::string_view payload)
{
    web::MessageReader reader(payload);
    const std::size_t maxText = page->maxMessageBytes();
    // Errors and requests are added to those the main thread has not fetched yet, since each one
    // matters; text and title replace the earlier ones, since only the latest state is shown.
    auto takeState = [&](web::PageState& state) {
        for (std::string& error : state.errors)
            page->errors.push_back(std::move(error));
        page->shown = std::move(state.shown);
        page->title = std::move(state.title);
        page->shownChanged = true;
        for (web::PageRequest& request : state.requests)
            page->requests.push_back(std::move(request));
        if (state.stopped)
            end(*page, state.stopNote.empty() ? std::string("the page was stopped") : state.stopNote);
    };
    switch (type) {
    case web::MessageType::Ready:
        // A process that had not started when the page took it.
        return page->phase == Page::Phase::Opening && reader.atEnd();
    case web::MessageType::Read: {
        web::PageState state;
        if (page->phase != Page::Phase::Reading || !web::readState(reader, state, maxText) || !reader.atEnd())
            return false;
        page->phase = Page::Phase::Idle;
        page->read = true;
        takeState(state);
        changed.notify_all();
        return true;
    }
    case web::MessageType::Begin: {
        std::uint64_t call = 0;
        if (page->phase == Page::Phase::Opening) {
            // The first Begin, with call 0, starts the reading. Processor time is noted here, so
            // what the program used for starting is not charged to the page's budget.
            if (!reader.number(call) || !reader.atEnd() || call != 0)
                return false;
            page->phase = Page::Phase::Reading;
            page->since = PageClock::now();
            page->cpuAtStart = cpuOf(*page);
            return true;
        }
        // Only numbers already given out are accepted: with nextCall at 3 these are 0, 1 and 2.
        if (page->phase != Page::Phase::Idle || !reader.number(call) || !reader.atEnd() || call >= page->nextCall)
            return false;
        page->phase = Page::Phase::Busy;
        page->since = PageClock::now();
        // Waiting time belongs to one job; left over from the last one, it would lengthen this
        // one's deadline.
        page->blocked = {};
        page->blockedSince.reset();
        page->runningCall = call;
        return true;
    }
    case web::MessageType::End: {
        std::uint64_t call = 0, threw = 0;
        Page::CallOutcome outcome;
        web::PageState state;
        // An End must name the running call and cannot come while the script waits for a request.
        // A value that is not valid UTF-8 is refused as well.
        if (page->phase != Page::Phase::Busy || page->blockedSince || !reader.number(call)
            || call != page->runningCall || !reader.text(outcome.value, maxText) || !reader.number(threw)
            || threw > 1 || !web::readState(reader, state, maxText) || !reader.atEnd()
            || !platform::text::isValidUtf8(outcome.value))
            return false;
        page->phase = Page::Phase::Idle;
        outcome.threw = threw == 1;
        if (call == 0) {
            if (page->answersQueued > 0) {
                --page->answersQueued;
                ++page->answersHandled;
            }
        } else if (auto gone = std::find(page->abandoned.begin(), page->abandoned.end(), call);
                   gone != page->abandoned.end()) {
            page->abandoned.erase(gone);
        } else {
            page->outcomes[call] = std::move(outcome);
            page->callBlocked.erase(call);
        }
        takeState(state);
        changed.notify_all();
        notify(*page);
        return true;
    }
    case web::MessageType::Wait: {
        web::PageRequest request;
        std::uint64_t timeout = 0;
        if (page->phase != Page::Phase::Busy || page->blockedSince || !web::readRequest(reader, request, maxText)
            || !reader.number(timeout) || !reader.atEnd())
            return false;
        // From here until the answer the script's deadline stands still, up to the cap in credit.
        page->blockedSince = PageClock::now();
        // Cut to an hour before the cast, so a huge number cannot turn negative, and then to the
        // page's own limit: 20000 asked with a limit of 10000 gives 10000.
        const auto limit = std::min<std::chrono::milliseconds::rep>(
            { static_cast<std::chrono::milliseconds::rep>(std::min<std::uint64_t>(timeout, 3600 * 1000)),
                page->requestTimeout.load() });
        fetch(page, std::move(request), std::chrono::milliseconds(limit));
        return true;
    }
    default:
        return false;
    }
}

// Checks the request as the application's own, and sends it from a thread
// of its own: the watcher never waits on the network.
void Processes::fetch(const std::shared_ptr<Page>& page, web::PageRequest request, std::chrono::milliseconds timeout)
{
    const auto url = PageHost::sameOriginUrl(page->pageUrl, request.url);
    // The page may have ended while the request was out; its answer is then dropped. Otherwise the
    // wait is added to the job's blocked time before the answer goes to the process.
    auto answer = [this, page](PageFetchAnswer answer) {
        // With the mutex held.
        if (page->ended || !page->blockedSince)
            return;
        page->blocked += PageClock::now() - *page->blockedSince;
        // Call 0 is left out: no caller on the main thread waits for it.
        if (page->runningCall)
            page->callBlocked[page->runningCall] = page->blocked;
        page->blockedSince.reset();
        web::MessageWriter writer(web::MessageType::WaitAnswer);
        writer.number(static_cast<std::uint64_t>(static_cast<std::int64_t>(answer.status)));
        writer.text(answer.text);
        send(*page, writer.finish());
    };
    // A refused request is answered at once with status 0, as a failed one would be, so the script
    // goes on. The mutex is already held here by the watcher.
    if (!url || !PageHost::isSendable(request.method, request.contentType)) {
        answer({});
        return;
    }
    ++fetches;
    // The thread has its own share of the page and of the stop flag, so both outlive the request
    // even if the host goes first. The mutex is taken only after the network is done.
    std::thread([this, page, answer, url = *url, request = std::move(request), timeout,
                    stop = page->stopFetch] {
        pthread_setname_np(pthread_self(), "page request");
        PageFetchAnswer got = fetchForPage(request.method, url, request.contentType, request.body, timeout,
            PageHost::kMaxAnswerBytes, *stop);
        std::lock_guard lock(mutex);
        answer(std::move(got));
        --fetches;
        changed.notify_all();
    }).detach();
}

// Checks the one time limit that belongs to the page's phase, and then processor time. Called on
// each pass of the watcher.
void Processes::watch(Page& page, PageClock::time_point now)
{
    if (page.ended)
        return;
    if ((page.phase == Page::Phase::Starting || page.phase == Page::Phase::Opening)
        && now - page.opened > kStartAllowance) {
        end(page, "the page's process did not start");
        return;
    }
    if (page.phase == Page::Phase::Reading && now - page.since > page.limits.deadline) {
        end(page, "the page was not read within its deadline");
        return;
    }
    // With a deadline of 5 s, a script busy for 6 s that waited 2 s on a request has used 4 s and
    // goes on.
    if (page.phase == Page::Phase::Busy && now - page.since - page.credit(now) > page.limits.deadline) {
        end(page, "a script ran past its deadline");
        return;
    }
    // Left out while Opening, because cpuAtStart is not set until the process begins reading.
    if (page.pid > 0 && page.phase != Page::Phase::Opening && cpuOf(page) - page.cpuAtStart > page.limits.scriptBudget)
        end(page, "the page used up its time");
}

// The bytes must equal a whole Ready message. A shorter or different start gives false, and the
// watcher then replaces the process.
bool Processes::skipReady(const Process& process)
{
    const std::string ready = web::MessageWriter(web::MessageType::Ready).finish();
    std::string got(ready.size(), '\0');
    return ::recv(process.fd, got.data(), got.size(), MSG_DONTWAIT | MSG_WAITALL) == ssize_t(ready.size())
        && got == ready;
}

// Asks for each process without waiting. ECHILD means there is nothing left to collect, so the
// entry goes as well; it would otherwise stay for good.
void Processes::reapSome()
{
    for (auto it = m_reaping.begin(); it != m_reaping.end();) {
        int status = 0;
        const pid_t done = waitpid(it->pid, &status, WNOHANG);
        if (done == it->pid || (done < 0 && errno == ECHILD)) {
            if (it->pidfd >= 0)
                ::close(it->pidfd);
            it = m_reaping.erase(it);
            --toReap;
        } else {
            ++it;
        }
    }
}

// Each pass tidies the pages, gives a process to those that need one, checks the limits, reaps,
// perhaps starts a spare, and then sleeps in poll until a channel, a wake or a limit is due. The
// mutex is held throughout except while a spare is started and during poll. Pages may be added or
// ended in those gaps, so nothing read before them may be relied on after.
void Processes::loop()
{
    std::unique_lock lock(mutex);
    for (;;) {
        const PageClock::time_point now = PageClock::now();
        bool anyPage = false;
        for (auto it = m_pages.begin(); it != m_pages.end();) {
            Page& page = **it;
            anyPage = true;
            if (page.closed && !page.ended)
                end(page, "the page was closed");
            // Closed here and not in end, which may run on the main thread while this one polls
            // the descriptor: the number could then already belong to something else.
            if (page.ended && page.fd >= 0) {
                ::close(page.fd);
                page.fd = -1;
            }
            if (page.ended && page.pid > 0) {
                // The pidfd moves to the reaping list, which closes it once the process is
                // collected.
                m_reaping.push_back({ page.pid, page.pidfd, -1 });
                ++toReap;
                page.pid = 0;
                page.pidfd = -1;
            }
            if (page.ended) {
                it = m_pages.erase(it);
                continue;
            }
            if (page.phase == Page::Phase::Starting) {
                m_wantSpare = true;
                std::optional<Process> process = std::exchange(m_spare, std::nullopt);
                // Its first message was taken already, or comes on the page's channel.
                spareReady = false;
                // If no process can be started the page stays in Starting and is tried again on
                // the next pass, until its start allowance runs out.
                if (!process && (process = spawn()))
                    ++live;
                if (process) {
                    open(page, *process);
                    flush(page);
                }
            }
            watch(page, now);
            ++it;
        }
        reapSome();
        // Not while a page is being opened, runs a script or has just done
        // so: starting a program takes the watcher away from the pages, and
        // its start would compete with the screen drawing the page.
        const bool working = std::any_of(m_pages.begin(), m_pages.end(), [](const auto& page) {
            return page->phase != Page::Phase::Idle;
        });
        if (working)
            m_lastActivity = now;
        const PageClock::time_point spareDue = m_lastActivity + kSpareQuiet;
        if (m_wantSpare && !m_spare && !working && now >= spareDue) {
            // Starting a program takes a while: the main thread's calls go on.
            lock.unlock();
            // A page added during this finds no spare and is left in Starting; the next pass gives
            // it a process.
            std::optional<Process> spare = spawn();
            lock.lock();
            m_spare = spare;
            if (spare)
                ++live;
        }

        // The order matters below: the wake pipe comes first, then the pages, so the page at i has
        // its events at i + 1. The copies in polledPages keep the pages alive while the mutex is
        // released.
        std::vector<pollfd> polled { { m_wake[0], POLLIN, 0 } };
        std::vector<std::shared_ptr<Page>> polledPages;
        bool busy = false;
        PageClock::time_point next = PageClock::time_point::max();
        for (const auto& page : m_pages) {
            if (page->fd < 0)
                continue;
            polled.push_back({ page->fd, short(POLLIN | (page->out.empty() ? 0 : POLLOUT)), 0 });
            polledPages.push_back(page);
            if (page->phase == Page::Phase::Reading)
                next = std::min(next, page->since + page->limits.deadline);
            // While the script waits on a request its deadline moves along with the time, so there
            // is no fixed moment to wake for; the short interval for busy pages covers it.
            if (page->phase == Page::Phase::Busy && !page->blockedSince)
                next = std::min(next, page->since + page->credit(now) + page->limits.deadline);
            if (page->phase != Page::Phase::Idle)
                busy = true;
        }
        for (const Process& process : m_reaping)
            if (process.pidfd >= 0)
                polled.push_back({ process.pidfd, POLLIN, 0 });
        if (m_spare && !spareReady)
            polled.push_back({ m_spare->fd, POLLIN, 0 });
        // Without a pidfd nothing reports that a process has exited, so waitpid must be asked
        // again at intervals.
        const bool reapByPolling
            = std::any_of(m_reaping.begin(), m_reaping.end(), [](const Process& p) { return p.pidfd < 0; });
        // The last condition is for pages without a process: nothing can be polled for them, yet
        // starting one must be tried again.
        if (busy || reapByPolling || (anyPage && m_pages.size() != polledPages.size()))
            next = std::min(next, now + kCpuCheck);
        if (m_wantSpare && !m_spare)
            next = std::min(next, std::max(spareDue, now));
        // -1 lets poll sleep until something happens, which is right when no limit is running.
        int timeout = -1;
        if (next != PageClock::time_point::max()) {
            // Rounded up, and one more, so that poll does not return just before the limit and
            // spin: 19.3 ms left gives 21.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count() + 1;
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        lock.unlock();
        // A wake from the main thread counts as activity too and puts the spare off. Only this
        // thread uses m_lastActivity, so it may be set without the mutex.
        if (::poll(polled.data(), polled.size(), timeout) > 0)
            m_lastActivity = PageClock::now();
        lock.lock();
        if (polled[0].revents & POLLIN) {
            char drain[256];
            // Emptied completely: many wakes need one pass, and a byte left behind would make the
            // next poll return at once.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 0; i < polledPages.size(); ++i) {
            const auto& page = polledPages[i];
            const short events = polled[i + 1].revents;
            // The main thread may have ended the page while the mutex was free.
            if (page->ended || page->fd < 0)
                continue;
            // A hang-up is read as well, so that what the process sent before it went is still
            // handled.
            if (events & (POLLIN | POLLHUP | POLLERR))
                receive(page);
            if (!page->ended)
                flush(*page);
        }
        if (m_spare && !spareReady) {
            // The spare says it started; one that went away is replaced.
            pollfd spare { m_spare->fd, POLLIN, 0 };
            // Polled again on its own, without waiting, because its place in the list above
            // depends on how many pages and processes came before it.
            if (::poll(&spare, 1, 0) == 1 && (spare.revents & POLLIN) && skipReady(*m_spare)) {
                spareReady = true;
                changed.notify_all();
            } else if (spare.revents != 0) {
                kill(m_spare->pid, SIGKILL);
                --live;
                ::close(m_spare->fd);
                m_reaping.push_back({ m_spare->pid, m_spare->pidfd, -1 });
                ++toReap;
                // m_wantSpare is still set, so a later pass starts another.
                m_spare.reset();
            }
        }
    }
}

} // namespace

// The environment variable goes before the built-in path unless it is empty. The choice is made at
// the first call; changing the variable later has no effect.
std::string PageHost::programPath()
{
    // Never destroyed: the watcher may start a spare while the process exits.
    static const std::string* path = [] {
        if (const char* given = std::getenv("CORVELA_PAGE_PROGRAM"); given && *given)
            return new std::string(given);
        return new std::string(CORVELA_PAGE_PROGRAM);
    }();
    return *path;
}

namespace {

// One field of the process-wide state, read under its lock.
template <typename Field>
Field sharedField(Field Processes::*field)
{
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    return processes.*field;
}

} // namespace

int PageHost::liveProcesses()
{
    return sharedField(&Processes::live);
}

int PageHost::processesToReap()
{
    return sharedField(&Processes::toReap);
}

bool PageHost::spareReady()
{
    return sharedField(&Processes::spareReady);
}

int PageHost::waitingRequests()
{
    return sharedField(&Processes::fetches);
}

// Blocks until the page was read or has ended. The record must be complete before add, because the
// watcher may use it from then on. If the wait runs out the page is ended here. Either way the
// constructor returns a usable object, though perhaps one that shows nothing and is stopped.
PageHost::PageHost(std::string_view html, std::string pageUrl, Limits limits)
    : m_limits(limits)
    , m_pageUrl(std::move(pageUrl))
{
    m_page = std::make_shared<Page>();
    m_page->limits = m_limits;
    m_page->pageUrl = m_pageUrl;
    m_page->html = html;
    m_page->requestTimeout = requestTimeoutFor(m_limits).count();
    // Holds a plain `this`, which works because the host has the only lasting share of it and
    // drops that first when it is destroyed, on the thread that runs the posted notes.
    m_listener = std::make_shared<std::function<void()>>([this] {
        collect();
        if (m_changeHandler)
            m_changeHandler();
    });
    m_page->listener = m_listener;
    Processes& processes = Processes::shared();
    processes.add(m_page);
    {
        std::unique_lock lock(processes.mutex);
        // The reading is watched from when the process has the page; this
        // waits no longer than that and a start without a spare.
        const bool done = processes.changed.wait_for(lock, m_limits.deadline + kGrace + kStartAllowance,
            [&] { return m_page->read || m_page->ended; });
        if (!done)
            processes.end(*m_page, "the page was not read within its deadline");
    }
    collect();
    if (!m_page->read)
        platform::SystemLog::write("web page: the page was not read; it shows nothing");
}

PageHost::~PageHost()
{
    m_listener.reset();
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    m_page->closed = true;
    processes.end(*m_page, "the page was closed");
}

bool PageHost::isStopped() const
{
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    // m_stopped is set by collect; the page's own flag can be set earlier, while the note is still
    // on its way to the main loop.
    return m_stopped || m_page->ended;
}

int PageHost::processId() const
{
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    return m_page->ended ? 0 : m_page->pid;
}

void PageHost::setChangeHandler(std::function<void()> handler)
{
    m_changeHandler = std::move(handler);
}

int PageHost::answersUnderWay() const
{
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    // Both are counted, so an answer does not drop out between the end of its handler and the
    // moment its effects are visible here.
    return m_page->answersQueued + m_page->answersHandled;
}

std::size_t PageHost::requestBytesHeld() const
{
    return m_heldTotal;
}

// Takes what the watcher has filed while the mutex is held, and does the logging and address
// checks after releasing it, so that the watcher is not held up.
void PageHost::collect()
{
    std::vector<std::string> errors;
    std::vector<web::PageRequest> requests;
    std::string endNote;
    bool ended = false;
    {
        Processes& processes = Processes::shared();
        std::lock_guard lock(processes.mutex);
        errors = std::exchange(m_page->errors, {});
        requests = std::exchange(m_page->requests, {});
        // Without a change the record holds strings that were already moved from; taking them
        // again would lose the text on show.
        if (m_page->shownChanged) {
            m_shownText = std::move(m_page->shown.text);
            m_shownRuns = std::move(m_page->shown.runs);
            m_title = std::move(m_page->title);
            m_page->shownChanged = false;
        }
        m_page->answersHandled = 0;
        ended = m_page->ended;
        endNote = m_page->endNote;
    }
    for (const std::string& error : errors)
        platform::SystemLog::write("web page: script error: " + loggable(error));
    for (web::PageRequest& raw : requests) {
        // A request that may not be sent stays in the list with an empty url and sameOrigin false,
        // so the owner can still answer its id.
        Request request { raw.id, std::move(raw.method), {}, std::move(raw.contentType), std::move(raw.body), false };
        if (auto url = sameOriginUrl(m_pageUrl, raw.url); url && isSendable(request.method, request.contentType)) {
            request.url = std::move(*url);
            request.sameOrigin = true;
        }
        m_heldBodies[request.id] = request.body.size();
        m_heldTotal += request.body.size();
        m_requests.push_back(std::move(request));
    }
    // The reason is logged once, however often collect runs after the end.
    if (!m_stopped && ended) {
        m_stopped = true;
        platform::SystemLog::write("web page: " + (endNote.empty() ? std::string("the page was stopped") : endNote)
                                   + "; the page runs no more scripts");
    }
}

// Queues a run of the page's scripts and returns at once. The call is listed as abandoned from the
// start: its value is dropped, while the state that comes with it is taken as usual.
void PageHost::runPageScripts()
{
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    if (m_page->ended)
        return;
    // Worked out again for each call, because the network's default timeout can change during the
    // page's life.
    m_page->requestTimeout = requestTimeoutFor(m_limits).count();
    web::MessageWriter writer(web::MessageType::Call);
    writer.number(m_page->nextCall);
    writer.number(static_cast<std::uint64_t>(web::CallKind::PageScripts));
    writer.number(static_cast<std::uint64_t>(m_page->requestTimeout.load()));
    writer.text({});
    // Its outcome comes with the change handler.
    m_page->abandoned.push_back(m_page->nextCall++);
    processes.send(*m_page, writer.finish());
}

// Runs a script in the page and blocks for its value. The result is empty when the page has ended,
// the script threw or the limit passed; these cases cannot be told apart by the caller.
std::string PageHost::evaluate(std::string_view script)
{
    Processes& processes = Processes::shared();
    std::optional<Page::CallOutcome> outcome;
    {
        std::unique_lock lock(processes.mutex);
        if (m_page->ended)
            return {};
        m_page->requestTimeout = requestTimeoutFor(m_limits).count();
        const std::uint64_t call = m_page->nextCall++;
        web::MessageWriter writer(web::MessageType::Call);
        writer.number(call);
        writer.number(static_cast<std::uint64_t>(web::CallKind::Evaluate));
        writer.number(static_cast<std::uint64_t>(m_page->requestTimeout.load()));
        writer.text(script);
        processes.send(*m_page, writer.finish());
        // Its own deadline, and what its script waited on its own requests.
        const PageClock::time_point begin = PageClock::now();
        for (;;) {
            // Looked for before `ended`, because one message can bring both the value and the end
            // of the page.
            if (auto found = m_page->outcomes.find(call); found != m_page->outcomes.end()) {
                outcome = std::move(found->second);
                m_page->outcomes.erase(found);
                break;
            }
            if (m_page->ended)
                break;
            PageClock::duration credit {};
            const PageClock::time_point now = PageClock::now();
            if (m_page->runningCall == call && m_page->phase == Page::Phase::Busy)
                credit = m_page->credit(now);
            else if (auto blocked = m_page->callBlocked.find(call); blocked != m_page->callBlocked.end())
                credit = std::min<PageClock::duration>(blocked->second,
                    std::chrono::milliseconds(m_page->requestTimeout.load()));
            // With a deadline of 5 s and 2 s waited on requests, the call is given up 7.25 s after
            // it was sent. The 250 ms let the watcher end the page first.
            const PageClock::time_point allowed = begin + m_limits.deadline + kGrace + credit;
            if (now >= allowed) {
                // The page is not ended here. A late value finds its number in this list and is
                // dropped.
                m_page->abandoned.push_back(call);
                m_page->callBlocked.erase(call);
                break;
            }
            // Waits in short steps, because the credit grows while a request is out and nothing is
            // notified of that.
            processes.changed.wait_for(lock, std::min<PageClock::duration>(allowed - now, kCpuCheck));
        }
    }
    const bool ended = isStopped();
    collect();
    if (!outcome) {
        // For a page that had ended, collect has the reason and logs it; this message is for one
        // that did not answer in time.
        if (!ended)
            platform::SystemLog::write("web page: a call into the page did not answer within its limit");
        return {};
    }
    return outcome->threw ? std::string() : std::move(outcome->value);
}

void PageHost::deliver(int id, int status, std::string_view text)
{
    // The bytes are released first, also when the page has ended, so that requestBytesHeld goes
    // down with each answered request.
    if (auto held = m_heldBodies.find(id); held != m_heldBodies.end()) {
        m_heldTotal -= held->second;
        m_heldBodies.erase(held);
    }
    Processes& processes = Processes::shared();
    std::lock_guard lock(processes.mutex);
    if (m_page->ended)
        return;
    web::MessageWriter writer(web::MessageType::Deliver);
    writer.number(static_cast<std::uint64_t>(static_cast<std::int64_t>(id)));
    writer.number(static_cast<std::uint64_t>(static_cast<std::int64_t>(status)));
    writer.text(text.substr(0, kMaxAnswerBytes));
    // Counted before sending: a failed send ends the page, and end turns the queued answers into
    // handled ones. Counted afterwards, this one would stay queued for good.
    ++m_page->answersQueued;
    processes.send(*m_page, writer.finish());
}

std::vector<PageHost::Request> PageHost::takeRequests()
{
    // Leaves an empty list behind, so each request is handed out once. Its bytes stay counted
    // until deliver.
    return std::exchange(m_requests, {});
}

} // namespace ui
