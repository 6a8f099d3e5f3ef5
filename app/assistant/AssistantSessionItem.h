#pragma once
// One message of the conversation between the user and an assistant: the
// in-memory form of a row of the per-user message table. Made when the user
// sends a text, a voice recording, a gift or an invitation, for a typed item,
// when the push connection delivers an assistant message (type 10) or an
// action notice (type 80), and when a row is read back. The kind (`cellType`,
// stored as `filesize`) chooses how the conversation draws the item.
// Items built from pushed content with a message id acknowledge it to the
// server at once. Main thread only.

#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AssistantContactItem;
class AssistantEntity;
class AssistantGiftItem;
struct Messager;

class AssistantSessionItem : public platform::Object {
public:
    using ContactList = std::vector<std::shared_ptr<AssistantContactItem>>;
    using ContactDicts = std::vector<platform::Dictionary>;

    static constexpr int kTextKind = 1;
    static constexpr int kAudioKind = 3;
    static constexpr int kInviteKind = 10;
    static constexpr int kGiftKind = 11;
    static constexpr int kPictureKind = 12;
    // A to-do invitation whose event id is in `act_extra`.
    static constexpr int kTodoInviteKind = 9996;
    static constexpr const char* kAudioText = "[音频]";

    // The user's own messages. No dictionaries gives an empty (present)
    // contact list and `isContacts` 0.
    static std::shared_ptr<AssistantSessionItem> initTextSendItem(const std::string& text,
                                                                  const std::optional<ContactDicts>& contents,
                                                                  const AssistantEntity& assistant);
    static std::shared_ptr<AssistantSessionItem> initSendAudioItem(const std::string& fileName,
                                                                   const std::optional<ContactDicts>& contents,
                                                                   const AssistantEntity& assistant);
    static std::shared_ptr<AssistantSessionItem> initGiftItem(const AssistantGiftItem& gift,
                                                              const AssistantEntity& assistant);
    // The notice listing the invited contacts; its `message_id` is a second
    // new UUID.
    static std::shared_ptr<AssistantSessionItem> initWithInvite(const ContactDicts& contents,
                                                                const AssistantEntity& assistant);
    // A typed item (9991 to 9998): text, address and file name are `text`.
    static std::shared_ptr<AssistantSessionItem> initWithType(const std::string& text,
                                                              const AssistantEntity& assistant, int type);
    // Pushed type 10 and type 80; both acknowledge a non-empty `msg_id`.
    static std::shared_ptr<AssistantSessionItem> initTextReceiveItemWithMessage(const Messager& message);
    static std::shared_ptr<AssistantSessionItem> initWordsReceiveItemWithMessage(const Messager& message);
    // A row read with the store's field list (17 values; older rows may have
    // 14 to 16). An accepted to-do invitation becomes a text and its row is
    // rewritten; the user's own messages get their contacts from the table.
    static std::shared_ptr<AssistantSessionItem> initWithSessionItemDataValue(const std::vector<std::string>& row);

    // The text without the line feeds at its start and its end.
    static std::string removeSpecialWords(const std::string& text);

    AssistantSessionItem() = default;

    int session_id() const { return m_session_id; }
    void setSession_id(int value) { m_session_id = value; }
    const std::string& client_mess_id() const { return m_client_mess_id; }
    void setClient_mess_id(std::string value) { m_client_mess_id = std::move(value); }
    const std::string& tmessage() const { return m_tmessage; }
    void setTmessage(std::string value) { m_tmessage = std::move(value); }
    int ua_id() const { return m_ua_id; }
    void setUa_id(int value) { m_ua_id = value; }
    int remind_type() const { return m_remind_type; }
    void setRemind_type(int value) { m_remind_type = value; }
    int isSelf() const { return m_isSelf; }
    void setIsSelf(int value) { m_isSelf = value; }
    int isRead() const { return m_isRead; }
    void setIsRead(int value) { m_isRead = value; }
    int isContacts() const { return m_isContacts; }
    void setIsContacts(int value) { m_isContacts = value; }
    // Absent for gifts, typed and received items.
    const std::optional<ContactList>& contacts() const { return m_contacts; }
    void setContacts(std::optional<ContactList> value) { m_contacts = std::move(value); }
    const std::string& sendDate() const { return m_sendDate; }
    void setSendDate(std::string value) { m_sendDate = std::move(value); }
    const std::string& message_id() const { return m_message_id; }
    void setMessage_id(std::string value) { m_message_id = std::move(value); }
    const std::string& recorde_time() const { return m_recorde_time; }
    void setRecorde_time(std::string value) { m_recorde_time = std::move(value); }
    const std::string& deal_time() const { return m_deal_time; }
    void setDeal_time(std::string value) { m_deal_time = std::move(value); }
    const std::string& url() const { return m_url; }
    void setUrl(std::string value) { m_url = std::move(value); }
    const std::string& filename() const { return m_filename; }
    void setFilename(std::string value) { m_filename = std::move(value); }
    int filesize() const { return m_filesize; }
    void setFilesize(int value) { m_filesize = value; }
    int cellType() const { return m_cellType; }
    void setCellType(int value) { m_cellType = value; }
    const std::string& act_extra() const { return m_act_extra; }
    void setAct_extra(std::string value) { m_act_extra = std::move(value); }
    int isShowDate() const { return m_isShowDate; }
    void setIsShowDate(int value) { m_isShowDate = value; }
    int succese() const { return m_succese; }
    void setSuccese(int value) { m_succese = value; }
    const std::string& selfNo() const { return m_selfNo; }
    void setSelfNo(std::string value) { m_selfNo = std::move(value); }

private:
    // The fields every constructor but the row reader sets alike.
    static std::shared_ptr<AssistantSessionItem> made(int ua_id, int kind);
    void takeContacts(const std::optional<ContactDicts>& contents);
    void sendReadReceipt() const;

    int m_session_id { 0 };
    std::string m_client_mess_id;
    std::string m_tmessage;
    int m_ua_id { 0 };
    int m_remind_type { 0 };
    int m_isSelf { 0 };
    int m_isRead { 0 };
    int m_isContacts { 0 };
    std::optional<ContactList> m_contacts;
    std::string m_sendDate;
    std::string m_message_id;
    std::string m_recorde_time;
    std::string m_deal_time;
    std::string m_url;
    std::string m_filename;
    int m_filesize { 0 };
    int m_cellType { 0 };
    std::string m_act_extra;
    int m_isShowDate { 0 };
    int m_succese { 0 };
    std::string m_selfNo;
};
