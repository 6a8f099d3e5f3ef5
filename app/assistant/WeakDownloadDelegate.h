#pragma once
// Hands a DownloadHelper's callbacks to an owner that the helper must not keep
// alive: the caches own their helper, so a strong reference back would be a
// cycle. A callback for an owner that is gone does nothing. Main thread.

#include "app/shell/DownloadHelper.h"

#include <memory>
#include <string>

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

// A new helper for `url` that reports to `owner`.
template <class Owner>
std::shared_ptr<DownloadHelper> makeDownloadHelper(const std::shared_ptr<Owner>& owner, std::string url)
{
    auto helper = DownloadHelper::initWithUrl(std::move(url));
    helper->setDelegate(std::make_shared<WeakDownloadDelegate<Owner>>(owner));
    return helper;
}
