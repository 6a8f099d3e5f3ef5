/*
 * Moves assistant messages between the push side, the message table, the assistant adapter and the
 * picture folder. A pushed message becomes a session item, gets its assistant from
 * resolveAssistant, and is then stored and announced by storeAndAnnounce. Outgoing items leave
 * through sendRecord; the answers come back as notifications carrying a message id, by which
 * markFailed finds the row. Pictures take a separate path through m_queue, from
 * insertIntoImageDownArray over downLoadImage and didReceiveData to pictureChecked. The download
 * steps call shared_from_this, so the object has to be owned by a shared_ptr.
 */
#include "app/assistant/AssistantGetSessionData.h"

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantMessageResponseEntity.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/push/Messager.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

std::shared_ptr<AssistantGetSessionData> gSessionData;

// An item without a contact list gives an empty list, and null entries are skipped; the others
// keep their order.
std::list<ContactsStruct> contactsOf(const AssistantSessionItem& item)
{
    std::list<ContactsStruct> contacts;
    if (!item.contacts())
        return contacts;
    for (const auto& contact : *item.contacts()) {
        if (!contact)
            continue;
        ContactsStruct record;
        record.display_name = contact->display_name();
        record.phone_number = contact->phone_number();
        record.notice_type = contact->notice_type();
        record.remind_type = contact->remind_type();
        record.is_assist = contact->is_assist();
        contacts.push_back(std::move(record));
    }
    return contacts;
}

} // namespace

std::shared_ptr<AssistantGetSessionData> AssistantGetSessionData::shareAssistantGetSessionData()
{
    if (!gSessionData)
        gSessionData = std::make_shared<AssistantGetSessionData>();
    return gSessionData;
}

void AssistantGetSessionData::attemptDealloc()
{
    gSessionData.reset();
}

AssistantGetSessionData::AssistantGetSessionData()
{
    // Both handlers capture a plain this; the removal in the destructor keeps the center from
    // calling into a destroyed object.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, AssistantAdapter::kSendMessageNotification,
                       [this](const platform::Notification& notification) { sendMessageCallBack(notification); });
    center.addObserver(this, AssistantAdapter::kGiftUseNotification,
                       [this](const platform::Notification& notification) { giftUseCallBack(notification); });
}

AssistantGetSessionData::~AssistantGetSessionData()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string AssistantGetSessionData::pictureFolder()
{
    return Utility::getDocumentsDirectory() + "/" + SessionDataHandle::kPictureFolderName;
}

std::string AssistantGetSessionData::audioFolder()
{
    return Utility::getDocumentsDirectory() + "/" + SessionDataHandle::kAudioFolderName;
}

// The first rule that fits wins: an id that is listed stays, else the first assistant with status
// 2 takes the item, else makeChief decides. With assistants 7 (status 1) and 9 (status 2), an item
// for 5 goes to 9; were 9 also at status 1, makeChief would give it to 7, and without makeChief it
// would keep 5.
void AssistantGetSessionData::resolveAssistant(AssistantSessionItem& item, bool makeChief)
{
    const auto rows = AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray();
    std::vector<std::shared_ptr<AssistantEntity>> entities;
    for (const platform::Value& row : *rows) {
        if (!row.isDictionary())
            continue;
        const auto detail = row.dictionary().find("dataDetail");
        if (detail != row.dictionary().end())
            if (auto entity = detail->second.objectAs<AssistantEntity>())
                entities.push_back(std::move(entity));
    }
    // With no assistants the item keeps its id, even under makeChief; front() below needs at least
    // one entry.
    if (entities.empty())
        return;
    for (const auto& entity : entities)
        if (std::strtoll(entity->m_ua_id.c_str(), nullptr, 10) == item.ua_id())
            return;
    for (const auto& entity : entities) {
        if (entity->status() == 2) {
            item.setUa_id(static_cast<int>(std::strtoll(entity->m_ua_id.c_str(), nullptr, 10)));
            return;
        }
    }
    if (makeChief) {
        entities.front()->setM_status(2);
        item.setUa_id(static_cast<int>(std::strtoll(entities.front()->m_ua_id.c_str(), nullptr, 10)));
    }
}

// resolveAssistant has to run first, because the marker is made from the item's ua_id. For ua_id 7
// the text "7" is stored under the key "7".
void AssistantGetSessionData::storeAndAnnounce(const std::shared_ptr<AssistantSessionItem>& item,
                                               const char* notification)
{
    // The assistant list opens the conversation of a marked assistant directly.
    const std::string marker = std::to_string(item->ua_id());
    platform::UserDefaults::standard().setObjectForKey(marker, marker);
    // The row is inserted before the post, so an observer that reads the table finds the message
    // there.
    SessionDataHandle::insertWithID(*item);
    platform::NotificationCenter::defaultCenter().post(notification, { { "dataDetail", platform::Value(item) } });
}

bool AssistantGetSessionData::handleMESSAGE_10(const platform::Dictionary& userInfo)
{
    const auto message = userInfoObject<Messager>(userInfo, "kMessageContent");
    if (!message)
        return true;
    auto item = AssistantSessionItem::initTextReceiveItemWithMessage(*message);
    if (!item)
        return true;
    resolveAssistant(*item, false);
    storeAndAnnounce(item, kHandled10Notification);
    return true;
}

bool AssistantGetSessionData::isConversationAction(int actCode)
{
    // The first test takes every code up to 1005, zero and negative ones included. 1006 is left
    // out, 1007 to 1010 are in, 1011 is out again, and 1100 is the one code accepted above that.
    return actCode < 1006 || actCode == 1007 || actCode == 1008 || actCode == 1009 || actCode == 1010
        || actCode == 1100;
}

bool AssistantGetSessionData::handleMESSAGE_80(const platform::Dictionary& userInfo)
{
    ProjectTeamDatabaseHandle::insertTeamMessagesWithDictionary(userInfo);
    const auto message = userInfoObject<Messager>(userInfo, "kMessageContent");
    // Content of another type makes the cast null, and the message then goes no further than the
    // team store, which has already been given it.
    const auto action = message ? std::dynamic_pointer_cast<MessagerContent80>(message->msg_content) : nullptr;
    if (!action || !isConversationAction(action->act_code))
        return true;
    auto item = AssistantSessionItem::initWordsReceiveItemWithMessage(*message);
    if (!item)
        return true;
    resolveAssistant(*item, true);
    storeAndAnnounce(item, kHandled80Notification);
    return true;
}

void AssistantGetSessionData::sendRecord(const std::shared_ptr<AssistantSessionItem>& item)
{
    if (!item)
        return;
    AssistantAdapter* adapter = AssistantAdapter::sharedAssistantAdapter();
    switch (item->cellType()) {
    case AssistantSessionItem::kGiftKind: {
        IAssistant::GiftRequestStruct request;
        request.gift = item->filename();
        // giftUseCallBack hands the answer's gift_uuid to markFailed as a client message id, so
        // the gift has to go out under that id.
        request.uuid = item->client_mess_id();
        request.ua_id = std::to_string(item->ua_id());
        request.num = 0;
        adapter->giftUse(request);
        break;
    }
    case AssistantSessionItem::kAudioKind: {
        // A recording that cannot be read is not sent as an empty upload: the
        // message is shown as failed, so the user can send it again.
        std::optional<std::string> bytes;
        // The name is checked before it is joined to the folder, so it cannot lead the read
        // elsewhere; a name that fails leaves bytes empty and takes the failure path below.
        if (platform::isPlainFileComponent(item->filename()))
            bytes = platform::Files::read(audioFolder() + "/" + item->filename());
        if (!bytes) {
            RAVO_LOG_WARN("voice message %s not sent: its recording cannot be read", item->client_mess_id().c_str());
            item->setSuccese(0);
            SessionDataHandle::updateRecordsSendStatuByItem(*item);
            break;
        }
        IAssistant::AudiosendRequestStruct request;
        request.remind_type = item->remind_type();
        request.ua_id = item->ua_id();
        request.client_mess_id = item->client_mess_id();
        request.filename = item->filename();
        // This is a pointer into bytes, which lives until the end of this case, so the request is
        // sent inside it.
        request.data = bytes->data();
        request.length = static_cast<int>(bytes->size());
        request.contacts = contactsOf(*item);
        adapter->audiosend(request);
        break;
    }
    case AssistantSessionItem::kTextKind: {
        IAssistant::TextsendRequestStruct request;
        request.tmessage = item->tmessage();
        request.client_mess_id = item->client_mess_id();
        request.remind_type = item->remind_type();
        request.ua_id = item->ua_id();
        request.contacts = contactsOf(*item);
        adapter->textsend(request);
        break;
    }
    default:
        break;
    }
}

// Works on the record read from the table by its id; an empty id, or one without a row, changes
// nothing.
void AssistantGetSessionData::markFailed(const std::string& clientMessId)
{
    if (clientMessId.empty())
        return;
    const auto stored = SessionDataHandle::getRecordsByClient_mess_ids({ clientMessId });
    if (stored.empty() || !stored.front())
        return;
    stored.front()->setSuccese(0);
    SessionDataHandle::updateRecordsSendStatuByItem(*stored.front());
}

// Either value is enough to fail a message: code "0" with m_iCode 3 marks it, and so does code "5"
// with m_iCode 0. A success writes nothing, and without a code or an answer nothing is marked.
void AssistantGetSessionData::sendMessageCallBack(const platform::Notification& notification)
{
    const auto code = userInfoString(notification.userInfo, "iErrorCode");
    const auto answer = userInfoObject<AssistantMessageResponseEntity>(notification.userInfo, "dataDetail");
    if (!code || !answer)
        return;
    // A refusal by the service, and a send that failed on the way, alike.
    if (*code != "0" || answer->m_iCode != 0)
        markFailed(answer->m_client_mess_id);
}

// Unlike in sendMessageCallBack, a missing error code counts as a failure here: the empty optional
// is not equal to "0", so only the answer with its gift_uuid is required.
void AssistantGetSessionData::giftUseCallBack(const platform::Notification& notification)
{
    const auto code = userInfoString(notification.userInfo, "iErrorCode");
    const auto answer = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    if (!answer || !answer->gift_uuid || answer->gift_uuid->empty())
        return;
    // A refusal by the service and a use that failed on the way alike.
    if (code == "0" && answer->m_iCode == 0)
        return;
    markFailed(*answer->gift_uuid);
}

void AssistantGetSessionData::insertIntoImageDownArray(const std::shared_ptr<AssistantSessionItem>& item)
{
    if (!item)
        return;
    if (!picturecheck::mayFetch(item->url()))
        return;
    if (m_queue.add(item))
        downLoadImage();
}

// Handles only the head, one item per call; an item that cannot be fetched is popped and the rest
// is left to nextLater. Whether the file is already on disk is not asked here.
void AssistantGetSessionData::downLoadImage()
{
    if (m_queue.empty() || m_queue.busy())
        return;
    const auto item = m_queue.head();
    // pictureChecked joins this name to the picture folder without another test, so an item must
    // not get past this point with anything but a plain name.
    if (!platform::isPlainFileComponent(item->filename())) {
        RAVO_LOG_WARN("picture of message %s has no usable file name", item->message_id().c_str());
        m_queue.pop();
        m_queue.nextLater(shared_from_this());
        return;
    }
    if (!m_queue.fetch(shared_from_this(), item->url())) {
        m_queue.pop();
        m_queue.nextLater(shared_from_this());
    }
}

void AssistantGetSessionData::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    if (!m_queue.fetching(helper))
        return;
    // What does not decode is never stored, and what does is handed to the
    // conversation at the size it is drawn.
    const auto item = m_queue.head();
    // The check holds the object weakly and the item strongly: the item stays valid whatever the
    // queue does, while a result that comes after the object is gone is dropped.
    std::weak_ptr<AssistantGetSessionData> weak = weak_from_this();
    m_queue.check(data, "picture of message " + item->message_id(),
                  [weak, item](const picturecheck::Checked& checked, const platform::Data& bytes) {
                      if (auto self = weak.lock())
                          self->pictureChecked(item, bytes, checked);
                  },
                  gfx::ImageKind::Photo, kPictureBox);
}

void AssistantGetSessionData::pictureChecked(
    const std::shared_ptr<AssistantSessionItem>& item, const platform::Data& data, const picturecheck::Checked& checked)
{
    // The queue is moved on before the result is looked at, because the early returns below would
    // otherwise leave the items behind this one waiting.
    m_queue.checked(item);
    m_queue.nextLater(shared_from_this());
    if (!checked.decodes())
        return;
    const std::string path = pictureFolder() + "/" + item->filename();
    if (!picturecheck::store(path, data, item->url(), kPictureBox, checked.image)) {
        RAVO_LOG_ERROR("picture of message %s not written", item->message_id().c_str());
        return;
    }
    // The table and the observers hear of the picture only after the file is written, so whoever
    // reacts to the notification can read it from disk.
    SessionDataHandle::updateRecordsReadStatuByItem(*item);
    platform::NotificationCenter::defaultCenter().post(kPictureNotification, { { "SessionItem", platform::Value(item) } });
}

void AssistantGetSessionData::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    if (!m_queue.fetching(helper))
        return;
    // The log line reads the head, so it has to come before the pop.
    RAVO_LOG_WARN("picture of message %s not fetched: %s", m_queue.head()->message_id().c_str(), reason.c_str());
    m_queue.fetchFailed(helper);
    m_queue.pop();
    m_queue.nextLater(shared_from_this());
}
