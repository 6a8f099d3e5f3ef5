#pragma once
// The conversation store behind the assistant screens: takes pushed assistant
// messages (types 10 and 80) in, files each under its assistant (or the chief
// one), stores and announces it; sends the user's own messages through the
// assistant adapter and marks in the message table the ones that failed;
// downloads the pictures of received picture messages into "sessiondata".
// A downloaded picture is decoded once on a worker before it is stored; one
// that does not decode is not stored, and its address is fetched at most
// twice while the application runs (picturecheck). One process-wide object.
// Main thread only.

#include "platform/core/NotificationCenter.h"
#include "app/shell/PictureFetchQueue.h"
#include "platform/core/Value.h"

#include <deque>
#include <memory>
#include <string>

class AssistantSessionItem;
class DownloadHelper;

class AssistantGetSessionData : public std::enable_shared_from_this<AssistantGetSessionData> {
public:
    static constexpr const char* kHandled10Notification = "HANDLEDMESSAGE_10_NOTIFICATION";
    static constexpr const char* kHandled80Notification = "HANDLEDMESSAGE_80_NOTIFICATION";
    static constexpr const char* kPictureNotification = "RECEIVEIMAGENOTIFICATION";
    // The box a message's picture is drawn within, its proportions kept.
    static constexpr gfx::Size kPictureBox { 200, 300 };

    static std::shared_ptr<AssistantGetSessionData> shareAssistantGetSessionData();
    static void attemptDealloc();

    AssistantGetSessionData();
    ~AssistantGetSessionData();
    AssistantGetSessionData(const AssistantGetSessionData&) = delete;
    AssistantGetSessionData& operator=(const AssistantGetSessionData&) = delete;

    // Pushed messages, each {"kMessageContent": Messager}. A type-80 message
    // always reaches the project-team store first. Both answer true.
    bool handleMESSAGE_10(const platform::Dictionary& userInfo);
    bool handleMESSAGE_80(const platform::Dictionary& userInfo);
    // Whether a type-80 action code becomes a conversation message.
    static bool isConversationAction(int actCode);

    // Sends a stored text, voice or gift item of the user. A voice item whose
    // recording cannot be read is not sent and is marked failed.
    void sendRecord(const std::shared_ptr<AssistantSessionItem>& item);
    // The answers of sends and gift uses: a failed one marks its message.
    void sendMessageCallBack(const platform::Notification& notification);
    void giftUseCallBack(const platform::Notification& notification);

    // Fetches of one address while the application runs: the first and one retry.
    static constexpr int kMaxFetchesPerAddress = picturecheck::kMaxFetchesPerAddress;

    // Queues a picture message right behind the download under way, unless
    // its address was fetched kMaxFetchesPerAddress times already.
    void insertIntoImageDownArray(const std::shared_ptr<AssistantSessionItem>& item);
    void downLoadImage();
    const std::deque<std::shared_ptr<AssistantSessionItem>>& downLoadingArray() const { return m_queue.entries(); }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

    // "<documents>/sessiondata" and "<documents>/avdios".
    static std::string pictureFolder();
    static std::string audioFolder();

private:
    // The assistant the item is filed under; `makeChief` lets the first
    // listed assistant become the chief one when none is.
    static void resolveAssistant(AssistantSessionItem& item, bool makeChief);
    static void storeAndAnnounce(const std::shared_ptr<AssistantSessionItem>& item, const char* notification);
    static void markFailed(const std::string& clientMessId);

    // Stores the head's picture when the worker found it decodes.
    void pictureChecked(const std::shared_ptr<AssistantSessionItem>& item, const platform::Data& data,
                        const picturecheck::Checked& checked);

    PictureFetchQueue<std::shared_ptr<AssistantSessionItem>> m_queue;
};
