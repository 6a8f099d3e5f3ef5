#pragma once
// Pictures to fetch, one at a time. The head is fetched and stays queued
// while a worker checks what came; then it is popped and the next fetch
// starts on a later pass of the main loop (so a long run of failures never
// recurses). The queue walks its pictures by itself: every fetch counts
// against its address's cap and waits out the rest after a failure
// (picturecheck::beginFetch with Asker::Application); one that fails on the
// way lets the address rest (picturecheck::fetchFailed). Main thread.
//
// An entry may stand for more than one picture: its site then steps on
// within the head after each check and pops it after the last.

#include "app/shell/DownloadHelper.h"
#include "app/shell/PictureCheck.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <class Entry>
class PictureFetchQueue {
public:
    // Puts `entries`, in their order, right behind the head (the head may be
    // under way), leaving out those queued already; true when the queue was
    // empty, so that the caller starts it.
    bool add(const std::vector<Entry>& entries)
    {
        const bool wasEmpty = m_entries.empty();
        auto at = wasEmpty ? m_entries.end() : m_entries.begin() + 1;
        for (const Entry& entry : entries) {
            if (std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end())
                continue;
            at = m_entries.insert(at, entry) + 1;
        }
        return wasEmpty && !m_entries.empty();
    }
    bool add(const Entry& entry) { return add(std::vector<Entry> { entry }); }

    bool empty() const { return m_entries.empty(); }
    const Entry& head() const { return m_entries.front(); }
    const std::deque<Entry>& entries() const { return m_entries; }
    void pop()
    {
        if (!m_entries.empty())
            m_entries.pop_front();
    }

    // A fetch under way, or a worker checking what one brought: the next waits.
    bool busy() const { return m_checking || (m_fetch && m_fetch->isDownloading()); }

    // Fetches `address` for the head, reporting to `owner`'s didReceiveData
    // and dataDownloadFailed; false, starting nothing, when the address's cap
    // or its pause after a failure refuses it. A fetch that cannot start
    // reports its failure inside this call.
    template <class Owner>
    bool fetch(const std::shared_ptr<Owner>& owner, std::string address)
    {
        if (!picturecheck::beginFetch(address, picturecheck::Asker::Application))
            return false;
        m_fetch = DownloadHelper::initWithUrl(std::move(address));
        m_fetch->setDelegate(std::make_shared<WeakDownloadDelegate<Owner>>(owner));
        const std::shared_ptr<DownloadHelper> helper = m_fetch; // the owner may drop it while it reports
        helper->start();
        return true;
    }

    // Whether `helper` is this queue's fetch, with a head still queued for it.
    bool fetching(const DownloadHelper& helper) const { return &helper == m_fetch.get() && !m_entries.empty(); }

    // Hands what the head's fetch brought to a worker (see
    // picturecheck::checkOnWorker); the head stays queued and nothing more is
    // fetched until the site ends the check.
    void check(platform::Data bytes, std::string what,
               std::function<void(const picturecheck::Checked&, const platform::Data&)> done, gfx::ImageKind kind,
               gfx::Size fitPoints = {})
    {
        m_checking = true;
        picturecheck::checkOnWorker(std::move(bytes), std::move(what), std::move(done), kind, fitPoints);
    }

    // The check of `entry` is over; true when it is still the head.
    bool endCheck(const Entry& entry)
    {
        m_checking = false;
        return !m_entries.empty() && m_entries.front() == entry;
    }
    // Ends the check of `entry` and pops it when it is still the head.
    void checked(const Entry& entry)
    {
        if (endCheck(entry))
            m_entries.pop_front();
    }

    // The fetch by `helper` failed on the way: its address rests. The site
    // decides whether the head goes.
    static void fetchFailed(const DownloadHelper& helper)
    {
        picturecheck::fetchFailed(helper.urlString(), helper.answerTooLarge(), helper.bytesBrought());
    }

    // `owner`'s downLoadImage() on a later pass of the main loop, if the
    // owner is still there then.
    template <class Owner>
    static void nextLater(const std::shared_ptr<Owner>& owner)
    {
        platform::RunLoop::main().post([weak = std::weak_ptr<Owner>(owner)] {
            if (auto alive = weak.lock())
                alive->downLoadImage();
        });
    }

private:
    std::deque<Entry> m_entries;
    std::shared_ptr<DownloadHelper> m_fetch;
    bool m_checking { false };
};
