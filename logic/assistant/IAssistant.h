#pragma once
// The assistant service: one operation per server request. Each operation
// makes one new command and returns it as a key only (see ICommand.h); the
// answer comes back exactly once, on a later pass of the main run loop,
// through the IAssistantCallback operation of the same name. A command reads
// its request record during the operation only; the caller may drop it
// afterwards. Main thread only.
//
// Records are plain values: texts are UTF-8 and start empty, numbers start
// at 0, lists start empty.

#include "logic/assistant/ContactsStruct.h"

#include <list>
#include <string>

class ICommand;
class IAssistantCallback;

class IAssistant {
public:
    // A text message to an assistant.
    struct TextsendRequestStruct {
        std::string tmessage; // plain text; the command encodes it
        std::string client_mess_id; // the client's id of the message
        int remind_type { 0 };
        int ua_id { 0 }; // the assistant's id
        std::list<ContactsStruct> contacts; // recipients attached to the message
    };

    // A recorded voice message to an assistant.
    struct AudiosendRequestStruct {
        const void* data { nullptr }; // the voice file's bytes; not owned, read during the call only
        std::string filename; // the file's name in the local voice folder
        int length { 0 }; // bytes at `data`
        std::string client_mess_id;
        int remind_type { 0 };
        int ua_id { 0 };
        std::list<ContactsStruct> contacts;
    };

    // The read receipt of one pushed message.
    struct ImSureReadRequestStruct {
        std::string msg_id; // the server's id of the pushed message
    };

    struct UpdateAssistantRequestStruct {
        int ua_id { 0 };
        std::string status; // "0" off, "1" on, "2" the chief assistant
    };

    struct AssistantIntroduceRequestStruct {
        int ua_id { 0 };
    };

    // A gift purchase or use.
    struct GiftRequestStruct {
        std::string gift; // the gift's code
        int num { 0 };
        std::string ua_id; // the assistant's id in decimal digits
        std::string uuid; // ties the request to its local record: the purchase id, or the gift message's id
    };

    // The records after `since_id`; each field may be empty and is then not sent.
    struct MessageReadRequestStruct {
        std::string since_id;
        std::string count;
        std::string read_deal;
    };

    virtual ICommand* textsend(IAssistantCallback* callback, const TextsendRequestStruct& request) = 0;
    // REQUIRES: `request.data` holds `request.length` bytes.
    virtual ICommand* audiosend(IAssistantCallback* callback, const AudiosendRequestStruct& request) = 0;
    virtual ICommand* imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request) = 0;
    virtual ICommand* getAssistant(IAssistantCallback* callback) = 0;
    virtual ICommand* updateAssistant(IAssistantCallback* callback, const UpdateAssistantRequestStruct& request) = 0;
    virtual ICommand* assistantIntroduce(IAssistantCallback* callback,
                                         const AssistantIntroduceRequestStruct& request) = 0;
    // `request.uuid` is sent as it is: a repeated purchase must carry the same id.
    virtual ICommand* giftBuy(IAssistantCallback* callback, const GiftRequestStruct& request) = 0;
    virtual ICommand* giftUse(IAssistantCallback* callback, const GiftRequestStruct& request) = 0;
    virtual ICommand* giftRestore(IAssistantCallback* callback) = 0;
    // `phizCode` is the bracketed word, e.g. "[zhayan]".
    virtual ICommand* getPhiz(IAssistantCallback* callback, const std::string& phizCode) = 0;
    virtual ICommand* telsend(IAssistantCallback* callback) = 0;
    virtual ICommand* messageRead(IAssistantCallback* callback, const MessageReadRequestStruct& request) = 0;

    virtual ~IAssistant() = default;
};

// Receives every answer of the assistant service. Each operation runs inside
// the command's answer handler on the main thread; the code, the message and
// the record are gone once it returns, so a receiver copies what it keeps.
// `code`: the server's "code" (0 on success), -1 for an unreadable answer, or
// a transport code (-2 not 200, -3 timeout, -4 no exchange, -6 gzip). The
// record is filled only when the code is 0 and the answer has its payload;
// otherwise it is the new one (empty texts, zero numbers).
//
// The text and voice sends also name their command (the key their operation
// returned), on success and on every failure alike, so that a receiver can
// tell which message an answer belongs to even when the answer carries none.
class IAssistantCallback {
public:
    // The answer of a text or voice send. The sends leave `content` and
    // `audio_url` empty.
    struct MessageResponseStruct {
        std::string message_id; // the server's id of the stored message
        std::string imei;
        std::string content;
        std::string recorde_time;
        std::string deal_time;
        std::string audio_url;
        std::string client_mess_id; // the request's id, as the server echoes it
        int result_code { -1 };
        std::string desc;
    };

    struct ImSureReadResponseStruct {
        int result_code { -1 };
        std::string desc;
    };

    // The answer of a phone relay.
    struct TelsendeResponseStruct {
        std::string message_id;
        std::string recorde_time;
        std::string deal_time;
        std::string imei;
        std::string client_mess_id;
        int result_code { -1 };
        std::string desc;
    };

    // One record of a message read. `result_code` and `desc` repeat the
    // service's result in every item, as texts.
    struct MessageReadItemStruct {
        std::string name;
        std::string file_url;
        std::string memo;
        std::string alias;
        std::string num;
        std::string price;
        std::string remark; // the answer has no member of its own for it: "memo" again
        std::string result_code;
        std::string desc;
    };

    struct MessageReadResponseStruct {
        std::list<MessageReadItemStruct> items; // in answer order
    };

    // One assistant of the assistant list; every field is a text of the
    // answer member of the same name.
    struct AssistantResponseStruct {
        std::string ua_id;
        std::string name;
        std::string status; // "0" off, "1" on, "2" the chief assistant
        std::string chinese_name;
        std::string head_img; // address of the portrait
        std::string introduce;
        std::string skills;
        std::string personality;
        std::string speciality;
        std::string tall;
        std::string weight;
        std::string blood;
        std::string constellation;
        std::string hobby;
        std::string favorites;
        std::string bwh;
        std::string photo_img; // address of the large picture
    };

    struct UpdateAssistantResponseStruct {
        int result_code { -1 };
        std::string desc;
        // What the update asked for, as sent: the answer names neither.
        int ua_id { 0 };
        std::string status;
    };

    struct AssistantIntroduceResponseStruct {
        std::string ua_id; // as the server echoes it
        std::string introduce;
    };

    // The answer of a gift purchase or use; a purchase leaves `gift_uuid` empty.
    struct GiftResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::string gift_uuid;
    };

    // One gift of the gift list with the user's holding.
    struct GiftRestoreResponseStruct {
        std::string name;
        std::string alias; // the gift's code, as purchases and uses send it
        std::string num; // how many the user holds, decimal digits
        std::string price;
        std::string file_url; // address of the gift's picture
        std::list<std::string> gif_images; // frames of its animation, in answer order
        std::string memo;
    };

    // One emoticon.
    struct GetPhizResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::string phiz_code; // the bracketed word that stands for it in texts
        std::string phiz_desc;
        std::string phiz_url;
        std::list<std::string> gif_images;
    };

    virtual void textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& response,
                                  const ICommand* command) = 0;
    virtual void audiosendCallback(const int& code, const std::string& msg, const MessageResponseStruct& response,
                                   const ICommand* command) = 0;
    virtual void imSureReadCallback(const int& code, const std::string& msg,
                                    const ImSureReadResponseStruct& response) = 0;
    virtual void getAssistantCallback(const int& code, const std::string& msg,
                                      const std::list<AssistantResponseStruct>& response) = 0;
    virtual void updateAssistantCallback(const int& code, const std::string& msg,
                                         const UpdateAssistantResponseStruct& response) = 0;
    virtual void assistantIntroduceCallback(const int& code, const std::string& msg,
                                            const AssistantIntroduceResponseStruct& response) = 0;
    // `command` is the key the operation returned, so that an answer without
    // ids of its own can be tied to the request it answers.
    virtual void giftBuyCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                                 const ICommand* command) = 0;
    virtual void giftUseCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                                 const ICommand* command) = 0;
    virtual void giftRestoreCallback(const int& code, const std::string& msg,
                                     const std::list<GiftRestoreResponseStruct>& response) = 0;
    virtual void getPhizCallback(const int& code, const std::string& msg, const GetPhizResponseStruct& response) = 0;
    virtual void telsendCallback(const int& code, const std::string& msg, const TelsendeResponseStruct& response) = 0;
    virtual void messageReadCallback(const int& code, const std::string& msg,
                                     const MessageReadResponseStruct& response) = 0;

    virtual ~IAssistantCallback() = default;
};
