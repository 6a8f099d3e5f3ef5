#pragma once
// The emoticon cache: the known emoticon codes ("PHIZCODES") and, per code,
// the local files of its picture and frames in "phizimages" ("PHIZSTORE"),
// both in the user defaults and shared by every user of the device. Pictures
// are fetched one at a time, an emoticon's last named first, behind the one
// under way, decoded once on a worker and stored only
// when they decode; an address is fetched at most twice while the
// application runs (picturecheck). One process-wide object. Main thread only.

#include "app/shell/PictureFetchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class DownloadHelper;

class AssistantGetPhizData : public std::enable_shared_from_this<AssistantGetPhizData> {
public:
    static constexpr const char* kCodesKey = "PHIZCODES";
    static constexpr const char* kStoreKey = "PHIZSTORE";
    static constexpr const char* kPictureFolderName = "phizimages";
    // The codes known before any is seen in a message, in this order.
    static const std::vector<std::string>& seedCodes();
    // The address without its "/" and ":" characters.
    static std::string flattenedName(const std::string& url);
    // "<documents>/phizimages".
    static std::string pictureFolder();

    static std::shared_ptr<AssistantGetPhizData> shareAssistantGetPhizData();
    static void attemptDealloc();

    // Seeds "PHIZCODES" when it is missing.
    AssistantGetPhizData();
    ~AssistantGetPhizData();
    AssistantGetPhizData(const AssistantGetPhizData&) = delete;
    AssistantGetPhizData& operator=(const AssistantGetPhizData&) = delete;

    // A code seen in a message text; a new one is remembered.
    void addPhiz(const std::string& code);
    // The emoticon request is not sent by the application.
    void requestAssistantData() { }
    // One emoticon as the assistant adapter posts it.
    void refreshData(const platform::Dictionary& userInfo);

    void downLoadImage();
    const std::vector<std::string>& m_prepareToGetDataArray() const { return m_codes; }
    const std::deque<std::string>& downLoadingArray() const { return m_queue.entries(); }
    std::size_t m_index { 0 };

    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

private:
    // Stores the picture of `url` when the worker found it decodes.
    void pictureChecked(const std::string& url, const platform::Data& data, bool decodes);

    std::vector<std::string> m_codes;
    PictureFetchQueue<std::string> m_queue; // addresses
};
