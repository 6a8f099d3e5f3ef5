// The intake of pushed team messages and pictures (ProjectTeamDatabaseHandle).

#include "app/projectteam/ProjectTeamDatabaseHandle.h"

#include "app/shell/CustomStatueBar.h"
#include "app/shell/DownloadHelper.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Utf8.h"

#include "logic/core/StyledJson.h"
#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

using H = ProjectTeamDatabaseHandle;

constexpr int kQuickReminderShared = 1006;
constexpr int kTeamNotice = 1012;
constexpr int kTeamChat = 1013;
constexpr int kChatType = 6;
constexpr std::size_t kShortestNotice = 4; // UTF-16 units
constexpr double kThumbnailSide = 100;
constexpr const char* kImageText = "[图片]";
constexpr const char* kReminderTail = " 如果您选择接受，该快捷提醒将写入您的已设提醒中。";

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

bool chatShowing() { return defaults().boolForKey("count_flag"); }

struct Arrival {
    std::string receiveTime; // seconds since 1970, "%lf"
    std::string localTime; // "yyyy-MM-dd HH:mm:ss"
};

Arrival arrivalNow()
{
    const double now = platform::Clock::now();
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%lf", now);
    return { seconds, Utility::stringFromDateFormat(now, "yyyy-MM-dd HH:mm:ss") };
}

void removeAll(std::string& text, std::string_view what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

void removeChars(std::string& text, std::string_view chars)
{
    text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return chars.find(c) != std::string_view::npos; }),
               text.end());
}

// The members of a 1006 or 1013 content; anything but a JSON object reads
// as one without members.
struct ChatContent {
    std::string content;
    long long type { 0 };
    std::string from;
};

ChatContent parseChatContent(const std::string& text)
{
    ChatContent out;
    Json::Value root;
    if (!logic::parseJsonObject(text, root))
        return out;
    if (const Json::Value& v = root["content"]; v.isString())
        out.content = v.asString();
    if (const Json::Value& v = root["from"]; v.isString())
        out.from = v.asString();
    const Json::Value& type = root["type"];
    if (type.isIntegral())
        out.type = type.isInt64() ? type.asInt64() : 0;
    else if (type.isDouble())
        out.type = static_cast<long long>(type.asDouble());
    else if (type.isString())
        out.type = std::strtoll(type.asString().c_str(), nullptr, 10);
    return out;
}

// The team's row in the signed-in user's table: its count raised by one and
// the newest message. False when the team has no row.
bool countMessage(const std::string& groupId, const std::string& message, const std::string& from)
{
    const auto teams = H::selectGroupWithGroup_id(groupId);
    if (teams.empty())
        return false;
    const auto count = teams.front().find("message_count");
    const long long current = count == teams.front().end() || !count->second.isString()
                                  ? 0
                                  : std::strtoll(count->second.string().c_str(), nullptr, 10);
    H::updateMessageCountWithGroup_idCountMessageFrom(groupId, std::to_string(current + 1), message, from);
    return true;
}

void showStatus(const std::string& text) { CustomStatueBar::shareCustomStatueBar()->showStatusMessage(text); }

// Pictures being fetched, by msg_id: a repeated push of one counts as
// stored. Main thread only.
std::set<std::string>& imagesInFlight()
{
    static std::set<std::string> ids;
    return ids;
}

// Pushes whose row is not stored yet. Main thread only.
std::size_t gPendingImages = 0;

// The downloads running, kept alive until their final callback.
std::set<std::shared_ptr<DownloadHelper>>& downloads()
{
    static std::set<std::shared_ptr<DownloadHelper>> running;
    return running;
}

// What one picture push will store.
struct ImageRow {
    std::string userId; // signed in when the push arrived
    std::string msgId;
    Arrival arrival;
    std::string groupId;
    std::string from;
    std::string sourceUrl;
    // Filled on success.
    bool stored { false };
    std::string thumbnailPath;
    std::string largePath;
    std::string thumbnailName;
};

// On a worker: decodes once, scales and writes both files. False when the
// bytes are no picture (or too large a one) or a file could not be written;
// nothing is left behind then.
bool storePicture(ImageRow& row, const platform::Data& bytes)
{
    const std::vector<std::uint8_t> jpeg
        = picturecheck::thumbnailJpeg(bytes, "picture of team message " + row.msgId, kThumbnailSide);
    if (jpeg.empty())
        return false;
    const std::string folder = platform::DeviceRoot::temporaryDirectory();
    const std::string name = row.arrival.receiveTime + ".jpg";
    const std::string large = folder + "/" + row.arrival.receiveTime + "_l.jpg";
    const std::string small = folder + "/" + name;
    const bool written
        = platform::Files::writeAtomically(large, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
          && platform::Files::writeAtomically(small,
                                              std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
    if (!written) {
        std::remove(large.c_str());
        std::remove(small.c_str());
        return false;
    }
    row.stored = true;
    row.thumbnailPath = small;
    row.largePath = large;
    row.thumbnailName = name;
    return true;
}

// On the main thread, once the picture was handled.
void finishImage(const ImageRow& row)
{
    if (!row.msgId.empty())
        imagesInFlight().erase(row.msgId);
    --gPendingImages;
    if (row.stored) {
        picturecheck::stored(row.sourceUrl);
        NSLOGEX("大图片路径 = %s", row.largePath.c_str());
        NSLOGEX("小图片路径 = %s", row.thumbnailPath.c_str());
    }
    // A failed row keeps its address and id, by which the chat screen fetches
    // it again.
    H::insertTeamMessageForUser(row.userId, "", "", row.stored ? "" : row.msgId, row.arrival.receiveTime,
                                row.arrival.localTime, row.msgId, "", "0", "2", row.groupId, row.from,
                                row.stored ? "1" : "2", row.stored ? row.thumbnailPath : row.sourceUrl,
                                row.stored ? row.largePath : "", row.stored ? row.thumbnailName : "");
    // Another user signed in meanwhile: the row is theirs to see, not this
    // user's to count.
    if (Utility::getUserID() != row.userId)
        return;
    post(H::kRefreshChatMessagesNotification);
    if (chatShowing())
        return;
    if (H::selectGroupWithGroup_id(row.groupId).empty()) {
        RAVO_LOG_ERROR("lost msg, cant't find groud in db");
        return;
    }
    showStatus(row.from + ": " + kImageText);
    countMessage(row.groupId, kImageText, row.from);
    post(H::kRefreshGroupNotification);
}

class ImageDownload : public DownloadHelperDelegate {
public:
    explicit ImageDownload(ImageRow row) : m_row(std::move(row)) { }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data) override
    {
        auto row = std::make_shared<ImageRow>(m_row);
        auto bytes = std::make_shared<platform::Data>(data);
        platform::RunLoop::main().runOnWorker([row, bytes] { storePicture(*row, *bytes); },
                                              [row] { finishImage(*row); });
        release(helper);
    }

    void dataDownloadFailed(DownloadHelper& helper, const std::string&) override
    {
        picturecheck::fetchFailed(m_row.sourceUrl, helper.answerTooLarge(), helper.bytesBrought());
        finishImage(m_row);
        release(helper);
    }

private:
    static void release(DownloadHelper& helper)
    {
        auto& running = downloads();
        for (auto it = running.begin(); it != running.end(); ++it)
            if (it->get() == &helper) {
                // Dropped on a later pass: the helper is still inside its
                // callback.
                platform::RunLoop::main().post([keep = *it] { });
                running.erase(it);
                return;
            }
    }

    ImageRow m_row;
};

} // namespace

void H::insertTeamMessagesWithDictionary(const platform::Dictionary& userInfo)
{
    const auto message = userInfoObject<Messager>(userInfo, "kMessageContent");
    const auto action = message ? std::dynamic_pointer_cast<MessagerContent80>(message->msg_content) : nullptr;
    if (!action)
        return;
    const Arrival arrival = arrivalNow();
    const ChatContent json = parseChatContent(action->act_content);
    const int code = action->act_code;
    NSLOGEX("Code = %d", code);

    std::string groupId;
    std::string content;
    std::string from;
    std::string showType;
    bool notice = false;
    switch (code) {
    case kQuickReminderShared:
        // A reminder set for the user alone names no team: the reminder
        // service takes it, and a team row without a team would only show
        // an empty message.
        if (action->group_id.empty())
            return;
        groupId = action->group_id;
        showType = "1";
        content = json.content;
        from = json.from;
        break;
    case kTeamChat:
        groupId = action->act_extra;
        notice = json.type != kChatType;
        showType = notice ? "0" : "1";
        content = json.content;
        from = notice ? "" : json.from;
        break;
    case kTeamNotice:
        if (platform::text::utf16Length(action->act_content) < kShortestNotice) {
            RAVO_LOG_DETRC("Receive null <80msg:1012>, ignore");
            return;
        }
        content = action->act_content;
        groupId = action->act_extra;
        showType = "0";
        notice = true;
        break;
    default:
        return;
    }

    // Chat texts and 1012 notices lose tabs and newlines first; a 1013
    // notice keeps its tabs.
    const bool teamNotice = code == kTeamChat && notice;
    if (!teamNotice) {
        removeChars(content, "\t\n");
        removeChars(from, "\t\n");
    }
    if (content.find("已经接受您的快捷提醒") != std::string::npos
        || content.find("已经拒绝您的快捷提醒") != std::string::npos)
        return;
    removeChars(content, "\n\"");
    std::replace(content.begin(), content.end(), '\'', ' ');
    removeAll(content, kReminderTail);
    removeChars(groupId, "\n\"");

    createTeamMessagesTable();
    const bool duplicate = !message->msg_id.empty() && selectMessagesWithMessageID(message->msg_id) > 0;
    if (duplicate) {
        NSLOGEX("消息重复。");
    } else {
        insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            std::to_string(code), content, "", arrival.receiveTime, arrival.localTime, message->msg_id,
            std::to_string(message->msg_type), "", showType, groupId, from, "", "", "", "");
        post(kRefreshChatMessagesNotification);
        const bool counting = !chatShowing();
        if (counting)
            showStatus(notice ? content : from + ": " + content);
        if (code == kTeamNotice) {
            defaults().setObjectForKey(true, "isAddGroup");
            defaults().setObjectForKey(groupId, "group_id");
            defaults().setObjectForKey(content, "content");
            defaults().setObjectForKey(from, "from");
        } else {
            defaults().setObjectForKey(false, "isAddGroup");
            if (counting)
                countMessage(groupId, content, from);
            post(kRefreshGroupNotification);
        }
    }
    if (notice)
        post(kAddGroupRefreshNotification);
}

void H::imageHandle(const platform::Dictionary& userInfo)
{
    const auto message = userInfoObject<Messager>(userInfo, "kMessageContent");
    const auto file = message ? std::dynamic_pointer_cast<MessagerContent90>(message->msg_content) : nullptr;
    if (!file)
        return;
    // A pushed file may come before the sign-in has made the user's tables.
    createTeamMessagesTable();
    const std::string& msgId = message->msg_id;
    // An empty id matches nothing: such pushes are stored each time.
    if (!msgId.empty() && (imagesInFlight().count(msgId) || selectMessagesWithMessageID(msgId) > 0))
        return;

    ImageRow row;
    row.userId = Utility::getUserID();
    row.msgId = msgId;
    row.arrival = arrivalNow();
    row.groupId = file->file_group_id;
    row.from = file->file_from;
    row.sourceUrl = file->file_source_url;
    NSLOGEX("服务器时间: %s", row.arrival.receiveTime.c_str());
    NSLOGEX("图片地址: %s %s", Utility::stringFromDateFormat(file->create_time, "yyyy-MM-dd HH:mm:ss").c_str(),
            row.sourceUrl.c_str());
    if (!msgId.empty())
        imagesInFlight().insert(msgId);
    ++gPendingImages;

    // An address that brought no picture twice, or rests after a failure, is
    // stored as failed at once.
    if (!picturecheck::beginFetch(row.sourceUrl, picturecheck::Asker::Application)) {
        finishImage(row);
        return;
    }
    auto helper = DownloadHelper::initWithUrl(row.sourceUrl);
    helper->setDelegate(std::make_shared<ImageDownload>(std::move(row)));
    downloads().insert(helper);
    // A URL that cannot be fetched fails inside start().
    helper->start();
}

std::size_t H::imagesInFlightForTesting() { return gPendingImages; }
