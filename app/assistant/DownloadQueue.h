#pragma once
// What the assistant caches' picture queues share: a DownloadHelper that
// reports to an owner it must not keep alive (the owner holds the helper), the
// place a new entry takes (right behind the download under way), the step to
// the next download on a later pass of the main loop (so a long run of
// failures never recurses). Main thread.

#include "app/shell/DownloadHelper.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

template <class Owner>
class WeakDownloadDelegate final : public DownloadHelperDelegate {
public:
    explicit WeakDownloadDelegate(std::weak_ptr<Owner> owner) : m_owner(std::move(owner)) { }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data) override
    {
        if (auto owner = m_owner.lock())
            owner->didReceiveData(helper, data);
    }
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason) override
    {
        if (auto owner = m_owner.lock())
            owner->dataDownloadFailed(helper, reason);
    }

private:
    std::weak_ptr<Owner> m_owner;
};

// Puts `entry` right behind the head of `queue` unless it is queued already;
// true when the queue was empty, so that the caller starts it.
template <class Entry>
bool queueBehindHead(std::deque<std::shared_ptr<Entry>>& queue, const std::shared_ptr<Entry>& entry)
{
    if (queue.empty()) {
        queue.push_back(entry);
        return true;
    }
    if (std::find(queue.begin(), queue.end(), entry) == queue.end())
        queue.insert(queue.begin() + 1, entry);
    return false;
}

inline bool isDownloading(const std::shared_ptr<DownloadHelper>& helper)
{
    return helper && helper->isDownloading();
}

// Fetches `url` with a new helper kept in `slot` that reports to `owner`. A
// helper that cannot fetch the address reports so inside this call.
template <class Owner>
void startDownload(const std::shared_ptr<Owner>& owner, std::shared_ptr<DownloadHelper>& slot, std::string url)
{
    slot = DownloadHelper::initWithUrl(std::move(url));
    slot->setDelegate(std::make_shared<WeakDownloadDelegate<Owner>>(owner));
    const std::shared_ptr<DownloadHelper> helper = slot; // the owner may drop it while it reports
    helper->start();
}

// The owner's downLoadImage() on a later pass of the main loop, if the owner
// is still there then.
template <class Owner>
void downLoadImageLater(const std::shared_ptr<Owner>& owner)
{
    platform::RunLoop::main().post([weak = std::weak_ptr<Owner>(owner)] {
        if (auto alive = weak.lock())
            alive->downLoadImage();
    });
}
