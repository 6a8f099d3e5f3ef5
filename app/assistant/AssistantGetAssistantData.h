#pragma once
// The assistant list cache: fills the per-user assistant table from the
// sign-in policy or a server list, keeps the list the screens and the push
// intake read, sums the unread messages for the badges, and downloads each
// assistant's portrait and second picture into "portrait". A picture is
// decoded once on a worker before it is stored; one that does not decode is
// not stored, and its address is fetched at most twice while the
// application runs (picturecheck). One process-wide object. Main thread
// only.

#include "app/shell/PictureFetchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"

#include <deque>
#include <memory>
#include <string>

class AssistantEntity;
class DownloadHelper;

class AssistantGetAssistantData : public std::enable_shared_from_this<AssistantGetAssistantData> {
public:
    static constexpr const char* kPendingDefaultsKey = "HASDOWNTHEASSISTANTDATA";
    static constexpr const char* kPolicyNotification = "ASSISTANT_INFO_NOTIFICATION";

    static std::shared_ptr<AssistantGetAssistantData> shareAssistantGetSessionData();
    static void attemptDealloc();

    // Loads the stored list and follows the policy notification.
    AssistantGetAssistantData();
    ~AssistantGetAssistantData();
    AssistantGetAssistantData(const AssistantGetAssistantData&) = delete;
    AssistantGetAssistantData& operator=(const AssistantGetAssistantData&) = delete;

    // The policy's "assistants": a non-empty list replaces the stored one,
    // its first entry as the chief assistant. The policy carries no
    // introductions, so each stored assistant's is asked of the server.
    void refreshAssistantData(const platform::Notification& notification);
    // An introduction as the assistant adapter posts it: stored into that
    // assistant's row (nothing else of the row changes).
    void refreshIntroduce(const platform::Dictionary& userInfo);
    // A server list as the assistant adapter posts it.
    void refreshData(const platform::Dictionary& userInfo);
    // Without a network the list is left for the next return to the
    // foreground. Sends nothing.
    void requestAssistantData();

    // Refills the list from the table in place and answers the unread total.
    int reloadDataSourceArray();
    // One dictionary per stored assistant in stored order; its "dataDetail"
    // is the AssistantEntity. The same array object for the cache's life.
    const std::shared_ptr<platform::Array>& m_dataSourceArray() const { return m_rows; }

    // Queues the entity's pictures right behind the download under way.
    void insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity);
    void downLoadImage();
    const std::deque<std::shared_ptr<AssistantEntity>>& downLoadingArray() const { return m_queue.entries(); }
    // 0: the portrait of the first queued entity comes next; 1: its second picture.
    int m_index { 0 };

    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

private:
    void storeEntity(const std::shared_ptr<AssistantEntity>& entity);
    // Drops the head entity and goes on with the next on a later pass.
    void dropHeadAndContinueLater();
    // Stores picture `index` of the head when the worker found it decodes.
    void pictureChecked(const std::shared_ptr<AssistantEntity>& entity, int index, const platform::Data& data,
                        bool decodes);
    // Past the head's picture just handled: its second picture or the next entity.
    void advance(const std::shared_ptr<AssistantEntity>& entity);

    std::shared_ptr<platform::Array> m_rows { std::make_shared<platform::Array>() };
    PictureFetchQueue<std::shared_ptr<AssistantEntity>> m_queue;
};
