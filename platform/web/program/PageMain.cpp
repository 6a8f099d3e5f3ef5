// The page program: reads one web page and runs its scripts for the host
// that started it, over the socket on descriptor 3. It opens no connection:
// a request it waits for goes to the host, which checks and sends it. The
// host ends it at its deadline; the limits set here are the second guard.

#include "platform/web/PageChannel.h"
#include "platform/web/PageEngine.h"

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

constexpr int kChannel = 3;
// The engine recurses on the C stack (the compiler, regular expressions,
// natives calling back): a thread with room for its limits.
constexpr std::size_t kEngineStack = 64 * 1024 * 1024;
// Whatever the host sends: the page's text is cut to this by the host.
constexpr std::size_t kMaxOpenBytes = 256 * 1024 * 1024;
// The program, its libraries and the reader's own memory besides the caps.
constexpr std::size_t kAddressSlack = std::size_t(1) << 30;
// Heap the program keeps once it has it; the engine's cap bounds the rest.
constexpr int kKeptHeap = 32 * 1024 * 1024;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PAGE_SANITIZED 1
#endif

struct Program {
    web::PageLimits limits;
    std::string pageUrl;
    std::string html;
    std::deque<web::Message> pending;
};

[[noreturn]] void leave()
{
    _exit(0);
}

std::size_t maxMessageBytes(const web::PageLimits& limits)
{
    return limits.engineBytes + web::PageEngine::kMaxAnswerBytes + 64 * 1024;
}

web::Message next(Program& program)
{
    auto message = web::receiveMessage(kChannel, maxMessageBytes(program.limits));
    if (!message)
        leave();
    return std::move(*message);
}

void send(std::string message)
{
    if (!web::sendMessage(kChannel, message))
        leave();
}

web::PageState stateOf(web::PageEngine& engine)
{
    web::PageState state;
    state.errors = engine.takeErrors();
    state.shown = engine.shown();
    state.title = engine.title();
    state.requests = engine.takeRequests();
    state.stopped = engine.isStopped();
    state.stopNote = engine.stopNote();
    return state;
}

// A soft limit the host's watch should come before, and a hard one.
void limitProcessorTime(const web::PageLimits& limits)
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    const double spent = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    const double budget = double(limits.scriptBudget.count()) / 1000.0;
    rlimit cpu {};
    cpu.rlim_cur = static_cast<rlim_t>(std::ceil(spent + budget)) + 1;
    cpu.rlim_max = cpu.rlim_cur + 1;
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef PAGE_SANITIZED
    // A sanitized program reserves terabytes of address space and could not
    // run under this.
    rlimit space {};
    space.rlim_cur = space.rlim_max = kEngineStack + 4 * (limits.engineBytes + limits.documentBytes) + kAddressSlack;
    setrlimit(RLIMIT_AS, &space);
#endif
}

// What the engine calls for a request its script waits on: the host sends
// it, and the messages that come meanwhile wait their turn.
web::PageEngine::Waiter waiterFor(Program& program)
{
    return [&program](const web::PageRequest& request, std::chrono::milliseconds timeout) {
        web::MessageWriter writer(web::MessageType::Wait);
        web::writeRequest(writer, request);
        writer.number(static_cast<std::uint64_t>(timeout.count()));
        send(writer.finish());
        for (;;) {
            web::Message message = next(program);
            if (message.type != web::MessageType::WaitAnswer) {
                program.pending.push_back(std::move(message));
                continue;
            }
            web::MessageReader reader(message.payload);
            web::PageAnswer answer;
            if (!reader.number(answer.status) || !reader.text(answer.text, web::PageEngine::kMaxAnswerBytes))
                answer = {};
            return answer;
        }
    };
}

void serve(Program& program, web::PageEngine& engine)
{
    // The engine is ready: reading the page is timed from this message.
    {
        web::MessageWriter begin(web::MessageType::Begin);
        begin.number(0);
        send(begin.finish());
    }
    engine.read(program.html);
    std::string().swap(program.html);
    {
        web::MessageWriter writer(web::MessageType::Read);
        web::writeState(writer, stateOf(engine));
        send(writer.finish());
    }
    for (;;) {
        if (engine.isStopped())
            leave();
        if (program.pending.empty())
            program.pending.push_back(next(program));
        // The screen's own call goes ahead of answers already waiting.
        pollfd ready { kChannel, POLLIN, 0 };
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN))
            program.pending.push_back(next(program));
        auto chosen = program.pending.begin();
        for (auto it = program.pending.begin(); it != program.pending.end(); ++it)
            if (it->type == web::MessageType::Call) {
                chosen = it;
                break;
            }
        web::Message message = std::move(*chosen);
        program.pending.erase(chosen);
        web::MessageReader reader(message.payload);
        std::uint64_t sequence = 0;
        web::PageEngine::Outcome outcome;
        if (message.type == web::MessageType::Call) {
            std::uint64_t kind = 0, timeout = 0;
            std::string script;
            if (!reader.number(sequence) || !reader.number(kind) || !reader.number(timeout)
                || !reader.text(script, maxMessageBytes(program.limits)))
                leave();
            engine.setRequestTimeout(std::chrono::milliseconds(timeout));
            web::MessageWriter begin(web::MessageType::Begin);
            begin.number(sequence);
            send(begin.finish());
            outcome = kind == std::uint64_t(web::CallKind::PageScripts) ? engine.runPageScripts()
                                                                          : engine.evaluate(script);
        } else if (message.type == web::MessageType::Deliver) {
            int id = 0, status = 0;
            std::string text;
            if (!reader.number(id) || !reader.number(status) || !reader.text(text, web::PageEngine::kMaxAnswerBytes))
                leave();
            web::MessageWriter begin(web::MessageType::Begin);
            begin.number(0);
            send(begin.finish());
            engine.deliver(id, status, text);
        } else {
            continue;
        }
        web::MessageWriter end(web::MessageType::End);
        end.number(sequence);
        web::makeValidUtf8(outcome.value);
        end.text(outcome.value);
        end.number(outcome.threw ? 1 : 0);
        web::writeState(end, stateOf(engine));
        send(end.finish());
    }
}

// Reads and runs a small page before the program says it is ready: a spare
// then meets its page with the reader's and the engine's code paged in, their
// symbols bound, and the serving thread's stack and heap already touched,
// rather than paying for that inside the page's time.
void warmUp()
{
    web::PageEngine engine("http://127.0.0.1/", web::PageLimits {}, nullptr);
    engine.read("<html><head><meta charset=\"utf-8\"><title>预热</title><script>"
                "var p = document.createElement('p'); p.textContent = '预热 ' + [1, 2].join(',');"
                "document.body.appendChild(p);</script></head>"
                "<body><h1>预热</h1><p><a href=\"/a\">链接</a></p></body></html>");
    engine.runPageScripts();
    (void)engine.evaluate("document.title");
}

// The whole life of the program after its checks, on the thread with the
// engine's stack: warming up on the thread that serves is what makes it count.
void* run(void*)
{
    warmUp();
    Program program;
    // The page's engine is built while the spare waits for its page.
    web::PageEngine engine(web::PageLimits {}, waiterFor(program));
    send(web::MessageWriter(web::MessageType::Ready).finish());
    auto received = web::receiveMessage(kChannel, kMaxOpenBytes);
    if (!received)
        _exit(1);
    web::Message open = std::move(*received);
    web::MessageReader reader(open.payload);
    if (open.type != web::MessageType::Open || !web::readLimits(reader, program.limits)
        || !reader.text(program.pageUrl, 64 * 1024) || !reader.text(program.html, kMaxOpenBytes))
        _exit(1);
    open = {};
    limitProcessorTime(program.limits);
    engine.open(program.pageUrl, program.limits);
    serve(program, engine);
    leave();
}

} // namespace

int main(int argc, char** argv)
{
    // Ends with the application, and never outlives a parent already gone.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2 || std::to_string(getppid()) != argv[1])
        return 1;
    // One page, then the process ends: what the heap frees stays for the
    // page's next allocation instead of going back to the kernel and being
    // faulted in again.
    mallopt(M_TRIM_THRESHOLD, kKeptHeap);
    mallopt(M_MMAP_THRESHOLD, kKeptHeap);
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kEngineStack) != 0
        || pthread_create(&thread, &attributes, run, nullptr) != 0)
        return 1;
    pthread_join(thread, nullptr);
    return 0;
}
