/*
 * A policy notification, a server list and a single introduction can each change the stored table,
 * and reloadDataSourceArray then rebuilds the rows from it. Storing an entity also queues it for
 * its pictures. The queue works on its head: downLoadImage starts a fetch, didReceiveData hands
 * the bytes to a worker check, pictureChecked stores them and advances, and nextLater goes on with
 * the rest. m_index belongs to the head entity, so it returns to 0 whenever the head is popped.
 * Instances must be owned by a shared_ptr, because the download steps call shared_from_this.
 */
#include "app/assistant/AssistantGetAssistantData.h"

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantPortraitQueue.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace {

std::shared_ptr<AssistantGetAssistantData> gAssistantData;

// The picture's file name in "portrait": the address's last component, or
// the assistant's id with `suffix` when there is no address. None when that
// is not one plain name.
std::optional<std::string> pictureName(const std::string& address, const std::string& ua_id, const char* suffix)
{
    // An address such as "img/face.png" gives "face.png", and one without a slash is used whole.
    // With no address, id "7" and suffix "_2.png" give "7_2.png".
    std::string name;
    if (address.empty()) {
        name = ua_id + suffix;
    } else {
        const std::size_t slash = address.rfind('/');
        name = slash == std::string::npos ? address : address.substr(slash + 1);
    }
    // The name is appended to the portrait folder's path, so anything but a single component is
    // turned away here. Callers take none as "cannot be stored".
    if (!platform::isPlainFileComponent(name))
        return std::nullopt;
    return name;
}

std::optional<std::string> portraitName(const AssistantEntity& entity)
{
    return pictureName(entity.m_head_img, entity.m_ua_id, ".png");
}

std::optional<std::string> secondPictureName(const AssistantEntity& entity)
{
    return pictureName(entity.assistant_image, entity.m_ua_id, "_2.png");
}

// No name counts as no file. So does a folder of that name, since only a regular file passes.
bool portraitFileExists(const std::optional<std::string>& name)
{
    struct stat info {};
    return name && ::stat((AssistantEntity::portraitFolder() + "/" + *name).c_str(), &info) == 0
        && S_ISREG(info.st_mode);
}

// "1" is written once a server list has come without an error, "0" after a failed answer or when
// there is no network.
void setPending(const char* value)
{
    platform::UserDefaults::standard().setObjectForKey(value, AssistantGetAssistantData::kPendingDefaultsKey);
}

} // namespace

std::shared_ptr<AssistantGetAssistantData> AssistantGetAssistantData::shareAssistantGetSessionData()
{
    if (!gAssistantData)
        gAssistantData = std::make_shared<AssistantGetAssistantData>();
    return gAssistantData;
}

void AssistantGetAssistantData::attemptDealloc()
{
    // The next shareAssistantGetSessionData call builds a fresh object, whose constructor reads
    // the table again.
    gAssistantData.reset();
}

AssistantGetAssistantData::AssistantGetAssistantData()
{
    reloadDataSourceArray();
    // The callbacks registered here capture a bare `this`, so they must not outlive the object;
    // the destructor withdraws them.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kPolicyNotification, [this](const platform::Notification& notification) {
            refreshAssistantData(notification);
        });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantAdapter::kIntroduceNotification,
        [this](const platform::Notification& notification) { refreshIntroduce(notification.userInfo); });
    // A portrait that a screen finds missing is fetched through this queue.
    AssistantPortraitQueue::setQueue(
        [this](const std::shared_ptr<AssistantEntity>& entity) { insertIntoImageDownArray(entity); });
}

AssistantGetAssistantData::~AssistantGetAssistantData()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    AssistantPortraitQueue::setQueue(nullptr);
}

// The entity must not be null: the queueing step would tolerate that, but the insert dereferences
// it.
void AssistantGetAssistantData::storeEntity(const std::shared_ptr<AssistantEntity>& entity)
{
    insertIntoImageDownArray(entity);
    AssaistantDataHandle::insertWithItem(*entity);
}

void AssistantGetAssistantData::refreshAssistantData(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find("assistants");
    // This test stands before removeAll, so a policy with no list, an empty one or a value of
    // another type leaves the table as it was.
    if (found != notification.userInfo.end() && found->second.isArray() && !found->second.array().empty()) {
        AssaistantDataHandle::removeAll();
        bool first = true;
        for (const platform::Value& entry : found->second.array()) {
            if (!entry.isDictionary())
                continue;
            auto entity = AssistantEntity::initEnterPriseAssistantWithDict(entry.dictionary());
            // The status is set before storeEntity, which writes the entity to the table. `first`
            // falls only after a dictionary entry: in a list of a string, A and B, it is A that
            // gets status 2.
            if (first)
                entity->setM_status(2);
            first = false;
            storeEntity(entity);
            // atoi gives 0 for text that does not start with a number, so no introduction is
            // requested for such an id. The answer arrives later, through refreshIntroduce.
            if (entity->m_introduce.empty() && std::atoi(entity->m_ua_id.c_str()) > 0)
                AssistantAdapter::sharedAssistantAdapter()->assistantIntroduce({ std::atoi(entity->m_ua_id.c_str()) });
        }
    }
    reloadDataSourceArray();
}

void AssistantGetAssistantData::refreshIntroduce(const platform::Dictionary& userInfo)
{
    if (userInfoString(userInfo, "iErrorCode") != "0")
        return;
    const auto detail = userInfo.find("dataDetail");
    if (detail == userInfo.end() || !detail->second.isDictionary())
        return;
    const std::string ua_id = detail->second["ua_id"].isString() ? detail->second["ua_id"].string() : std::string();
    const std::string introduce
        = detail->second["introduce"].isString() ? detail->second["introduce"].string() : std::string();
    const int id = std::atoi(ua_id.c_str());
    // Stopping on an empty introduction keeps it from wiping one that is already stored.
    if (id <= 0 || introduce.empty())
        return;
    bool stored = false;
    for (const auto& entity : AssaistantDataHandle::getAssaistantWithUa_id(id)) {
        // A row that already has this text is neither written nor counted, so a repeated answer
        // causes no reload.
        if (entity->m_introduce == introduce)
            continue;
        entity->m_introduce = introduce;
        AssaistantDataHandle::updateWithUa_item(*entity);
        stored = true;
    }
    if (stored)
        reloadDataSourceArray();
}

void AssistantGetAssistantData::refreshData(const platform::Dictionary& userInfo)
{
    // A failed answer keeps the stored assistants and only rebuilds the rows from them.
    if (userInfoString(userInfo, "iErrorCode") != "0") {
        setPending("0");
        reloadDataSourceArray();
        return;
    }
    setPending("1");
    // Unlike the policy path, the table is emptied before the list is looked at, so a successful
    // answer with a missing or empty "dataList" leaves no assistants.
    AssaistantDataHandle::removeAll();
    const auto list = userInfo.find("dataList");
    if (list != userInfo.end() && list->second.isArray()) {
        for (const platform::Value& entry : list->second.array())
            if (auto entity = entry.objectAs<AssistantEntity>())
                storeEntity(entity);
    }
    reloadDataSourceArray();
}

// With a network, the only effect is that an idle queue starts its head entity again from the
// portrait.
void AssistantGetAssistantData::requestAssistantData()
{
    if (!checkNewWork(false)) {
        setPending("0");
        return;
    }
    // Starting over mid-download, or while its bytes are checked, would file
    // the second picture's bytes as the portrait.
    if (!m_queue.busy())
        m_index = 0;
}

int AssistantGetAssistantData::reloadDataSourceArray()
{
    // The array is emptied rather than replaced, because holders of m_dataSourceArray would
    // otherwise keep the old rows.
    m_rows->clear();
    int unread = 0;
    int position = 0;
    for (const auto& entity : AssaistantDataHandle::getAssaistants()) {
        platform::Dictionary row;
        row["display_name"] = entity->m_name;
        // Numbered by place in the list, not by id: the first row gets "assistanceImage0.png", the
        // second "assistanceImage1.png".
        row["imagePath"] = "assistanceImage" + std::to_string(position++) + ".png";
        // The message fields get the same fixed values in each row. The returned total is built
        // from m_num instead: entities with 3, 0 and 2 give 5.
        row["msgNum"] = "2";
        row["lastMsg"] = "";
        row["lastMsgDate"] = "09:13";
        row["dataDetail"] = platform::Value(entity);
        m_rows->push_back(std::move(row));
        unread += entity->m_num;
    }
    return unread;
}

void AssistantGetAssistantData::insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity)
{
    if (!entity)
        return;
    // Neither picture may be fetched again.
    if (!picturecheck::mayFetch(entity->m_head_img)
        && (entity->assistant_image.empty() || !picturecheck::mayFetch(entity->assistant_image)))
        return;
    // One fetchable picture is enough to get here. If the other may not be fetched, downLoadImage
    // steps past it as soon as fetch answers false.
    if (m_queue.add(entity))
        downLoadImage();
}

// Runs until a fetch has started, the head is dropped or the queue is empty. While the queue is
// busy it does nothing, so it may be called after each add.
void AssistantGetAssistantData::downLoadImage()
{
    if (m_queue.busy())
        return;
    while (!m_queue.empty()) {
        const std::shared_ptr<AssistantEntity> entity = m_queue.head();
        std::string url;
        if (m_index == 0) {
            // An unusable portrait name drops the whole entity, its second picture included.
            if (!portraitName(*entity)) {
                dropHeadAndContinueLater();
                return;
            }
            url = entity->m_head_img;
        } else {
            // The second picture may lie on disk under either name: for id "7" and address
            // "img/b.png", both "7_2.png" and "b.png" count as present. The entity is then
            // finished without a fetch.
            const bool haveSecond = portraitFileExists(pictureName({}, entity->m_ua_id, "_2.png"))
                || portraitFileExists(secondPictureName(*entity));
            if (haveSecond && !entity->assistant_image.empty()) {
                m_queue.pop();
                m_index = 0;
                continue;
            }
            if (!secondPictureName(*entity)) {
                dropHeadAndContinueLater();
                return;
            }
            url = entity->assistant_image;
        }
        if (m_queue.fetch(shared_from_this(), url))
            return;
        // Nothing was started for this address, so the loop moves on at once to the second picture
        // or the next entity.
        advance(entity);
    }
}

void AssistantGetAssistantData::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    // Bytes from a helper that is not the queue's current fetch are ignored; they would be filed
    // under the wrong entity.
    if (!m_queue.fetching(helper))
        return;
    const std::shared_ptr<AssistantEntity> entity = m_queue.head();
    const int index = m_index;
    // The check ends later, when the cache may be gone or the head may have changed. The weak
    // pointer covers the first case; the captured entity and index let pictureChecked detect the
    // second.
    std::weak_ptr<AssistantGetAssistantData> weak = weak_from_this();
    const std::string what = (index == 0 ? "portrait of assistant " : "second picture of assistant ") + entity->m_ua_id;
    m_queue.check(data, what,
                  [weak, entity, index](const picturecheck::Checked& checked, const platform::Data& bytes) {
                      if (auto self = weak.lock())
                          self->pictureChecked(entity, index, bytes, checked.decodes());
                  },
                  gfx::ImageKind::Small);
}

void AssistantGetAssistantData::pictureChecked(const std::shared_ptr<AssistantEntity>& entity, int index,
                                               const platform::Data& data, bool decodes)
{
    // endCheck stands first so that it runs whatever the index is. On a mismatch the bytes are
    // discarded and m_index stays untouched, as it now describes other work.
    if (!m_queue.endCheck(entity) || m_index != index) {
        m_queue.nextLater(shared_from_this());
        return;
    }
    const auto name = index == 0 ? portraitName(*entity) : secondPictureName(*entity);
    if (decodes && name) {
        if (!picturecheck::store(AssistantEntity::portraitFolder() + "/" + *name, data,
                                 index == 0 ? entity->m_head_img : entity->assistant_image))
            RAVO_LOG_ERROR("portrait not written: %s", name->c_str());
    }
    // Reached even when the picture did not decode or could not be written, so a bad portrait does
    // not cost the entity its second picture. It must precede nextLater, so that the next pass
    // sees the new position.
    advance(entity);
    m_queue.nextLater(shared_from_this());
}

// With a second picture the index goes from 0 to 1, then from 1 to 2, which pops the entity.
// Without one, the entity is popped right after its portrait.
void AssistantGetAssistantData::advance(const std::shared_ptr<AssistantEntity>& entity)
{
    ++m_index;
    if (m_index >= 2 || entity->assistant_image.empty()) {
        m_queue.pop();
        m_index = 0;
    }
}

void AssistantGetAssistantData::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    if (!m_queue.fetching(helper))
        return;
    RAVO_LOG_WARN("assistant picture %s not fetched: %s", helper.urlString().c_str(), reason.c_str());
    m_queue.fetchFailed(helper);
    // A failed transfer gives up the entire entity: if the portrait fails, the second picture is
    // not tried in this round.
    dropHeadAndContinueLater();
}

void AssistantGetAssistantData::dropHeadAndContinueLater()
{
    m_queue.pop();
    m_index = 0;
    m_queue.nextLater(shared_from_this());
}
