/*
 * Builds conversation items from three sources: the user's own actions, pushed messages and stored
 * rows. New items start from one shared set of defaults and then get their text, ids and contacts,
 * while stored rows are filled column by column so that their saved times survive. Pushed text
 * first passes through helpers that split off a picture address, derive a file name from it, or
 * turn a notice's content into readable lines. The order inside the builders matters: the client
 * id must be set before contacts are attached, and the message id before the read receipt is sent.
 */
#include "app/assistant/AssistantSessionItem.h"
#include "app/shell/SqlDabase.h"

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/shell/Utility.h"
#include "logic/push/Messager.h"
#include "logic/core/StyledJson.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/text/Utf8.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>

namespace {

// Year first and fixed width, so times in this form sort by date when compared as plain text.
constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss";
// Picture addresses longer than this lose their first part in the file name.
constexpr std::size_t kAddressKeptFrom = 30;

// Never fails: empty text or text without leading digits gives 0, and "12ab" gives 12.
int itemInteger(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

std::string itemNow() { return Utility::stringFromDateFormat(platform::Clock::now(), kTimePattern); }

// `characters` is a set, not a sequence: with "\n\t" each line feed and each tab goes, wherever it
// stands.
std::string removeCharacters(std::string text, const std::string& characters)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (characters.find(c) == std::string::npos)
            kept += c;
    return kept;
}

// A name from outside is used for a file only when it is one plain component.
std::string plainOrEmpty(const std::string& name) { return platform::isPlainFileComponent(name) ? name : std::string(); }

// Values are shown as text: a number as its digits, an object or a list as "".
std::string shownText(const Json::Value& value)
{
    // The type is checked first because asString throws on an object or a list. A null value also
    // ends up as empty text.
    switch (value.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return value.asString();
    default:
        return {};
    }
}

// Turns the JSON of a weather notice into a few lines of text. The order of the parts is fixed
// here and does not depend on the order of the keys in the JSON. Content that is not a JSON object
// is returned unchanged.
std::string weatherText(const std::string& content)
{
    Json::Value root;
    if (!logic::parseJsonObject(content, root))
        return content;

    std::string text;
    // Line feeds and tabs are taken out of the values, so the layout comes from the separators
    // alone.
    auto append = [&text](const std::string& piece, const char* separator) {
        text += removeCharacters(piece, "\n\t");
        text += separator;
    };
    // Each key comes with the separator that follows its value: city, date and week of "A", "B"
    // and "C" give "A\tB\tC\n". A key that is absent drops its separator too.
    const std::pair<const char*, const char*> plain[] = {
        { "city", "\t" }, { "date", "\t" }, { "week", "\n" }, { "weather", "\t" }, { "wind", "\t" }, { "temp", "\n" },
    };
    for (const auto& [key, separator] : plain)
        if (root.isMember(key))
            append(shownText(root[key]), separator);
    if (root.isMember("air_pollution_index"))
        append("空气污染指数:" + shownText(root["air_pollution_index"]), "\t");
    if (root.isMember("air_quality"))
        append("空气质量:" + shownText(root["air_quality"]), "\n");
    // Both parts are needed: "3" and "限行" give "尾号3,限行", and one without the other adds nothing.
    if (root.isMember("weihao") && root.isMember("limit_desc"))
        append("尾号" + shownText(root["weihao"]) + "," + shownText(root["limit_desc"]), "");
    return text;
}

// Makes the text of an action notice from its code: 1010 is laid out as weather, 1002 and 1005 get
// a closing remark, and other codes keep their content.
std::string noticeText(int code, const std::string& content)
{
    std::string text = code == 1010 ? weatherText(content) : content;
    if (code == 1002 && !text.empty())
        text += "(已接受)";
    else if (code == 1005 && !text.empty())
        text += "(已设置)";
    // A weather object with none of the known keys gives empty text; the raw content is shown then
    // rather than an empty message.
    return text.empty() ? content : text;
}

// The first "[img]" with the first "[/img]" at or after its end: the text
// before it and the address between; without both, the whole message.
std::pair<std::string, std::string> splitPicture(const std::string& message)
{
    static const std::string open = "[img]";
    static const std::string close = "[/img]";
    const auto start = message.find(open);
    if (start == std::string::npos)
        return { message, {} };
    // The search starts after the opening mark, so a closing mark that stands earlier in the text
    // is not taken for its partner.
    const auto end = message.find(close, start + open.size());
    if (end == std::string::npos)
        return { message, {} };
    // For "hi[img]a/b.png[/img]bye" the marks stand at 2 and 14, which gives "hi" and the 7
    // characters "a/b.png". Text after the closing mark is left out.
    return { message.substr(0, start), message.substr(start + open.size(), end - start - open.size()) };
}

// Derives a local file name from a picture address. Length is counted in UTF-16 units: an address
// of 45 keeps its last 15, one of exactly 30 is kept whole.
std::string pictureFileName(const std::string& address, const std::string& msgId)
{
    std::string name = address;
    if (platform::text::utf16Length(name) > kAddressKeptFrom)
        name = platform::text::substringUtf16(name, kAddressKeptFrom, std::string::npos);
    // Slashes go before the check, as a name with a slash is not one component: "img/2/a.png"
    // becomes "img2a.png".
    name = plainOrEmpty(removeCharacters(name, "/"));
    // With no usable name the message id takes over, under the same check, so the result can still
    // be empty. A message without a picture has an empty address and ends here as well.
    return name.empty() ? plainOrEmpty(msgId) : name;
}

std::string itemValueAt(const std::vector<std::string>& row, std::size_t index)
{
    return SqlDabase::columnText(row, index);
}

} // namespace

// The kind goes into both the stored and the drawn field, which have to agree. The item counts as
// successful at first, while the client id, the read and own-message flags and the contacts are
// left for the caller.
std::shared_ptr<AssistantSessionItem> AssistantSessionItem::made(int ua_id, int kind)
{
    auto item = std::make_shared<AssistantSessionItem>();
    item->m_ua_id = ua_id;
    item->m_filesize = kind;
    item->m_cellType = kind;
    item->m_recorde_time = itemNow();
    item->m_sendDate = itemNow();
    item->m_succese = 1;
    item->m_selfNo = Utility::getSelfPhoneNo();
    return item;
}

// Needs the client id to be set already, because each contact is stamped with it;
// initWithSessionItemDataValue later finds the contacts of the user's own messages by that id.
void AssistantSessionItem::takeContacts(const std::optional<ContactDicts>& contents)
{
    m_contacts = ContactList {};
    if (!contents)
        return;
    for (const platform::Dictionary& dict : *contents) {
        auto contact = AssistantContactItem::initWithDict(dict);
        contact->setClient_mess_id(m_client_mess_id);
        m_contacts->push_back(std::move(contact));
    }
}

void AssistantSessionItem::sendReadReceipt() const
{
    // Nothing to acknowledge without an id: a frame without one and one with
    // an empty id arrive alike.
    if (m_message_id.empty())
        return;
    IAssistant::ImSureReadRequestStruct request;
    request.msg_id = m_message_id;
    AssistantAdapter::sharedAssistantAdapter()->imSureRead(request);
}

// The text loses its outer line feeds before it is stored. The item is marked as read from the
// start, since the user wrote it.
std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initTextSendItem(const std::string& text,
                                                                             const std::optional<ContactDicts>& contents,
                                                                             const AssistantEntity& assistant)
{
    auto item = made(itemInteger(assistant.m_ua_id), kTextKind);
    item->m_client_mess_id = Utility::generateUuidString();
    item->m_tmessage = removeSpecialWords(text);
    item->m_isSelf = 1;
    item->m_isRead = 1;
    // The flag tells whether there are contacts, whereas the list is present even when empty.
    item->m_isContacts = contents && !contents->empty() ? 1 : 0;
    item->takeContacts(contents);
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initSendAudioItem(
    const std::string& fileName, const std::optional<ContactDicts>& contents, const AssistantEntity& assistant)
{
    auto item = made(itemInteger(assistant.m_ua_id), kAudioKind);
    item->m_client_mess_id = Utility::generateUuidString();
    // The message text is a fixed label; the recording itself is known only by its file name.
    item->m_tmessage = kAudioText;
    item->m_filename = fileName;
    item->m_isSelf = 1;
    item->m_isRead = 1;
    item->m_isContacts = contents && !contents->empty() ? 1 : 0;
    item->takeContacts(contents);
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initGiftItem(const AssistantGiftItem& gift,
                                                                         const AssistantEntity& assistant)
{
    auto item = made(itemInteger(assistant.m_ua_id), kGiftKind);
    item->m_client_mess_id = Utility::generateUuidString();
    item->m_tmessage = "[" + gift.m_giftName + "]";
    // A gift has no address, so this field carries its number of pictures as text, "8" for eight,
    // and the file name field carries the gift code.
    item->m_url = std::to_string(gift.m_images.size());
    item->m_filename = gift.m_giftCode;
    item->m_isSelf = 1;
    item->m_isRead = 1;
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initWithInvite(const ContactDicts& contents,
                                                                           const AssistantEntity& assistant)
{
    auto item = made(itemInteger(assistant.m_ua_id), kInviteKind);
    item->m_client_mess_id = Utility::generateUuidString();
    std::string text = "您已经邀请了";
    // Each name is followed by a comma, the last one too, so two guests give
    // "您已经邀请了A，B，现在可以发送邀请了。". A contact without a name adds just the comma.
    for (const platform::Dictionary& dict : contents) {
        const auto name = dict.find("user_name");
        text += (name == dict.end() ? std::string() : name->second.string()) + "，";
    }
    item->m_tmessage = text + "现在可以发送邀请了。";
    item->m_isRead = 1;
    item->m_isContacts = 1;
    item->m_message_id = Utility::generateUuidString();
    item->takeContacts(contents);
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initWithType(const std::string& text,
                                                                         const AssistantEntity& assistant, int type)
{
    // The caller's type becomes the kind unchecked, so it must be one the conversation can draw.
    auto item = made(itemInteger(assistant.m_ua_id), type);
    item->m_client_mess_id = Utility::generateUuidString();
    item->m_tmessage = text;
    item->m_url = text;
    item->m_filename = text;
    item->m_isRead = 1;
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initTextReceiveItemWithMessage(const Messager& message)
{
    const auto content = std::dynamic_pointer_cast<MessagerContent10>(message.msg_content);
    const MessagerContent10 none;
    const MessagerContent10& pushed = content ? *content : none;

    const auto [text, address] = splitPicture(pushed.message);
    // The address alone decides the kind. An empty pair "[img][/img]" has no address and so stays
    // a text message.
    auto item = made(itemInteger(pushed.ua_id), address.empty() ? kTextKind : kPictureKind);
    item->m_client_mess_id = pushed.client_mess_id;
    item->m_tmessage = text;
    item->m_url = address;
    item->m_filename = pictureFileName(address, message.msg_id);
    // Must come before sendReadReceipt, which reads the id from the item and sends nothing while
    // it is empty.
    item->m_message_id = message.msg_id;
    item->sendReadReceipt();
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initWordsReceiveItemWithMessage(const Messager& message)
{
    const auto content = std::dynamic_pointer_cast<MessagerContent80>(message.msg_content);
    const MessagerContent80 none;
    const MessagerContent80& pushed = content ? *content : none;

    // The action code is used directly as the kind, so a notice with code 9996 becomes a to-do
    // invitation.
    auto item = made(itemInteger(pushed.ua_id), pushed.act_code);
    item->m_tmessage = noticeText(pushed.act_code, pushed.act_content);
    // Kept as received; for a to-do invitation initWithSessionItemDataValue later reads the event
    // id from it.
    item->m_act_extra = pushed.act_extra;
    item->m_message_id = message.msg_id;
    item->sendReadReceipt();
    return item;
}

std::shared_ptr<AssistantSessionItem> AssistantSessionItem::initWithSessionItemDataValue(
    const std::vector<std::string>& row)
{
    auto item = std::make_shared<AssistantSessionItem>();
    // The indexes follow the store's field list, so a change in the order of its columns must be
    // made here as well.
    item->m_session_id = itemInteger(itemValueAt(row, 0));
    item->m_ua_id = itemInteger(itemValueAt(row, 1));
    item->m_client_mess_id = itemValueAt(row, 2);
    item->m_tmessage = removeSpecialWords(itemValueAt(row, 3));
    item->m_sendDate = itemValueAt(row, 4);
    item->m_isSelf = itemInteger(itemValueAt(row, 5));
    item->m_isRead = itemInteger(itemValueAt(row, 6));
    item->m_url = itemValueAt(row, 7);
    item->m_filename = itemValueAt(row, 8);
    item->m_isContacts = itemInteger(itemValueAt(row, 9));
    item->m_filesize = itemInteger(itemValueAt(row, 10));
    item->m_deal_time = itemValueAt(row, 11);
    item->m_recorde_time = itemValueAt(row, 12);
    item->m_message_id = itemValueAt(row, 13);
    // Rows stored before the later columns existed.
    item->m_act_extra = row.size() < 15 ? std::string() : row[14];
    // A row from before this column counts as successful. A row of 15 values, for instance, keeps
    // its own extra text, gets 1 here and takes the current user's number below.
    item->m_succese = row.size() < 16 ? 1 : itemInteger(row[15]);
    item->m_selfNo = row.size() < 17 ? Utility::getSelfPhoneNo() : row[16];

    // Any answer but 0 means the invitation has been dealt with. The kind is changed before the
    // update so that the row is stored as text, and later reads skip this branch.
    if (item->m_filesize == kTodoInviteKind
        && ProceedingDataHandle::getAcceptwithEvent_id(itemInteger(item->m_act_extra)) != 0) {
        item->m_filesize = kTextKind;
        SessionDataHandle::updateRecordsReadStatuByItem(*item);
    }
    // Set only after the possible change of kind above, so that an accepted invitation is drawn as
    // text on this very read.
    item->m_cellType = item->m_filesize;
    // For other rows the contacts stay absent, which differs from an empty list.
    if (item->m_isSelf == 1 && !item->m_client_mess_id.empty())
        item->m_contacts = SessionDataHandle::getContactsByClient_mess_id(item->m_client_mess_id);
    return item;
}

std::string AssistantSessionItem::removeSpecialWords(const std::string& text)
{
    // Text made only of line feeds has no first character to keep. It must return here, as substr
    // throws when it starts at npos.
    const auto first = text.find_first_not_of('\n');
    if (first == std::string::npos)
        return {};
    // For "\n\nab\ncd\n" the first kept position is 2 and the last is 6, so 5 characters remain:
    // "ab\ncd". Line feeds inside the text are kept.
    return text.substr(first, text.find_last_not_of('\n') - first + 1);
}
