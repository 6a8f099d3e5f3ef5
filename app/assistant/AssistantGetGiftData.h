#pragma once
// The gift cache: the per-user gift table "gifts_<user id>", the gift list of
// the last reconciliation, and the gift pictures in "giftimages". A gift list
// from the server is taken as it comes: its counts replace the ones held on
// the device. A gift picture is decoded once on a worker and stored only when
// it decodes; an address is fetched at most twice while the application
// runs (picturecheck). One process-wide object. Main thread only.

#include "app/shell/PictureFetchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class AssistantGiftItem;
class DownloadHelper;

class AssistantGetGiftData : public std::enable_shared_from_this<AssistantGetGiftData> {
public:
    static constexpr const char* kPendingDefaultsKey = "HASDOWNTHEGIFTDATA";
    static constexpr const char* kPictureFolderName = "giftimages";

    // "gifts_<user id>".
    static std::string giftTableName();
    static void createGiftTable();
    static void insertIntoGiftDataBase(const AssistantGiftItem& item);
    // Rewrites the rows with the item's code.
    static void UpdateGiftDataBase(const AssistantGiftItem& item);
    static void removeAllRecords();
    // Every stored gift, cheapest first; equal prices in stored order.
    static std::vector<std::shared_ptr<AssistantGiftItem>> getGiftList();
    // "<documents>/giftimages".
    static std::string pictureFolder();

    static std::shared_ptr<AssistantGetGiftData> shareAssistantGetGiftData();
    // Goes only when nothing but the static holds the cache.
    static void attemptDealloc();

    AssistantGetGiftData();
    ~AssistantGetGiftData();
    AssistantGetGiftData(const AssistantGetGiftData&) = delete;
    AssistantGetGiftData& operator=(const AssistantGetGiftData&) = delete;

    // Asks the server for the gift list, unless that request is under way.
    void requestGiftData();
    // Asks for it now, or once more when the request under way has been
    // answered: the holdings changed after that one was sent.
    void requestGiftDataAgain();
    // The gift list answer ("GIFTRESTORE_ASSISTANT_NOTIFICATION").
    void refreshGiftData(const platform::Dictionary& userInfo);

    const std::vector<std::shared_ptr<AssistantGiftItem>>& m_giftArray() const { return m_gifts; }

    // Queues the gift's picture and frames right behind the download under way.
    void insertIntoImageDownArray(const std::shared_ptr<AssistantGiftItem>& gift);
    void downLoadImage();
    const std::deque<std::shared_ptr<AssistantGiftItem>>& m_downloadingList() const { return m_queue.entries(); }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

private:
    void dropHeadAndContinueLater();
    // Stores picture `index` of the head gift when the worker found it decodes.
    void pictureChecked(const std::shared_ptr<AssistantGiftItem>& gift, std::size_t index, const platform::Data& data,
                        bool decodes);
    // Past the head's picture just handled: its next frame or the next gift.
    void advance();

    std::vector<std::shared_ptr<AssistantGiftItem>> m_gifts;
    PictureFetchQueue<std::shared_ptr<AssistantGiftItem>> m_queue;
    std::size_t m_pictureIndex { 0 }; // 0 the main picture, 1.. the frames
    bool m_restoreUnderWay { false };
    bool m_restoreAgain { false };
};
