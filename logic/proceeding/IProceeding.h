#pragma once
// The event (proceeding) service: one operation per server request. Each
// operation makes one new command and returns it as a key only (see
// ICommand.h); the answer comes back exactly once, on a later pass of the
// main run loop, through the IProceedingCallback operation of the same name.
// A command reads its request record during the operation only; the caller
// may drop it afterwards. Main thread only.
//
// Records are plain values: texts are UTF-8 and start empty, numbers start
// at 0, lists start empty.

#include <list>
#include <string>

class ICommand;
class IProceedingCallback;

class IProceeding {
public:
    // The fields an add and an update carry, in their order on the wire.
    // The numeric fields are texts as the server takes them and travel
    // unchanged.
    struct EventWriteFields {
        std::string title;
        std::string position; // the place
        std::string type;
        std::string repeat;
        std::string remind;
        std::string start_time;
        std::string end_time;
        std::string desc_text; // notes
        std::string create_uid; // the creator's user id
        std::string eid_group;
        std::string event_uuid;
        std::string require_push;
        std::string notice_type;
        std::string remind_type;
        std::string repeat_count;
        std::string shortcut_id;
    };

    // A new event.
    struct EvnetAddRequestStruct : EventWriteFields {};

    // A change of the event named by `event_uuid`; it carries no server id.
    struct EvnetUpdateRequestStruct : EventWriteFields {};

    struct EvnetDeleteRequestStruct {
        std::string event_id; // the server's event id
    };

    struct GetDetailByUmidRequestStruct {
        std::string umid; // the identifier the detail is asked for by
    };

    struct EvnetReadRequestStruct {
        int since_id { 0 };
        int count { 0 };
        int is_read { 0 };
    };

    // One event of a backup.
    struct EvnetBackupRequestStruct {
        std::string event_uuid;
        std::string title;
        std::string position;
        std::string type;
        std::string repeat;
        std::string remind;
        std::string start_time;
        std::string end_time;
        std::string desc_text;
        std::string extra_info;
    };

    struct EvnetBackupListRequestStruct {
        std::list<EvnetBackupRequestStruct> events;
    };

    struct EvnetRestoreRequestStruct {
        std::string from_time;
        std::string to_time;
        int count { 0 };
        int since_id { 0 };
    };

    // The event that was read: its server id, uuid and the client's own id.
    struct EvnetSureReadRequestStruct {
        std::string event_id;
        std::string event_uuid;
        std::string c_event_id;
    };

    struct EvnetConfirmAcceptRequestStruct {
        std::string event_id;
        int accept { 0 };
    };

    struct AppDownloadAppRequestStruct {
        std::string token;
        std::string timestamp;
    };

    virtual ICommand* eventAdd(IProceedingCallback* callback, const EvnetAddRequestStruct& request) = 0;
    virtual ICommand* evnetUpdate(IProceedingCallback* callback, const EvnetUpdateRequestStruct& request) = 0;
    virtual ICommand* evnetDelete(IProceedingCallback* callback, const EvnetDeleteRequestStruct& request) = 0;
    virtual ICommand* getDetailByUmid(IProceedingCallback* callback, const GetDetailByUmidRequestStruct& request) = 0;
    virtual ICommand* eventRead(IProceedingCallback* callback, const EvnetReadRequestStruct& request) = 0;
    virtual ICommand* eventBackup(IProceedingCallback* callback, const EvnetBackupListRequestStruct& request) = 0;
    virtual ICommand* eventRestore(IProceedingCallback* callback, const EvnetRestoreRequestStruct& request) = 0;
    virtual ICommand* evnetSureRead(IProceedingCallback* callback, const EvnetSureReadRequestStruct& request) = 0;
    virtual ICommand* evnetConfirmAccept(IProceedingCallback* callback,
                                         const EvnetConfirmAcceptRequestStruct& request) = 0;
    virtual ICommand* appDownloadApp(IProceedingCallback* callback, const AppDownloadAppRequestStruct& request) = 0;

    virtual ~IProceeding() = default;
};

// Receives every answer of the event service. Each operation runs inside the
// command's answer handler on the main thread; the code, the message and the
// record are gone once it returns, so a receiver copies what it keeps.
// `code`: the server's "code" (0 on success), -1 for an unreadable answer, or
// a transport code (-2 not 200, -3 timeout, -4 no exchange, -6 gzip). The
// record is filled only when the code is 0 and the answer has its payload;
// otherwise it is the new one.
class IProceedingCallback {
public:
    // One event as the server holds it (answer of an add or an update).
    struct EventsResponseStruct {
        std::string event_id;
        std::string event_uuid;
        std::string imei; // the device that created it
        std::string title;
        std::string position;
        std::string type;
        std::string repeat;
        std::string remind;
        std::string start_time;
        std::string end_time;
        std::string desc_text;
        std::string last_read_time;
        std::string last_modify_time;
        int is_read { 0 };
    };

    struct EventDeleteResponseStruct {
        std::string event_id;
        int return_code { 0 };
        std::string mess;
    };

    // One invited person of a detailed event.
    struct PartnerResponseStruct {
        std::string display_name;
        std::string status; // the server's integer status in decimal
    };

    // One event of a detail answer. `type` is part of the record but no
    // answer fills it.
    struct DetailEventResponseStruct {
        std::string event_id;
        std::string imei;
        std::string title;
        std::string position;
        std::string type;
        std::string repeat;
        std::string remind;
        std::string start_time;
        std::string end_time;
        std::string desc_text;
        std::string last_modify_time;
        std::string status;
        std::list<PartnerResponseStruct> partners; // in answer order
    };

    struct GetDetailByUmidResponseStruct {
        std::list<DetailEventResponseStruct> events; // in answer order
    };

    // One person of an event.
    struct EventMemberResponseStruct {
        std::string number; // phone number
        std::string display_name;
    };

    struct MultiPersonsResponseStruct {
        EventMemberResponseStruct sponsor; // who set the event up
        std::list<EventMemberResponseStruct> members; // the invited, in answer order
    };

    // One event as the read and the restore answers carry it. Times are the
    // server's texts ("yyyy-MM-dd HH:mm:ss").
    struct EventReadResponseStruct {
        std::string event_id; // the server's id, a decimal number
        std::string event_uuid;
        std::string imei;
        std::string title;
        std::string position; // the place
        std::string type;
        std::string repeat;
        std::string remind;
        int repeate_count { 0 };
        std::string start_time;
        std::string end_time;
        std::string desc_text; // notes
        std::string last_read_time;
        std::string last_modify_time;
        std::string c_event_id; // the client's own id
        std::string client_mess_id;
        int is_read { 0 };
        std::string status;
        MultiPersonsResponseStruct multi_persons;
    };

    // One page of a restore; `count` is how many events the date range holds
    // on the server, not how many this page brings.
    struct EventRestoreResponseStruct {
        int result_code { -1 };
        std::string desc;
        int count { 0 };
        std::list<EventReadResponseStruct> event; // in answer order
    };

    struct EventBackupResponseStruct {
        int return_code { 0 };
        int succ_num { 0 }; // how many events the server took
        std::string desc;
    };

    struct EvnetSureReadResponseStruct {
        std::string event_id;
        int return_code { 0 };
        std::string mess;
    };

    struct EventConfirmAcceptResponseStruct {
        int return_code { 0 };
        std::string mess;
    };

    // What the About screen shows about the application's distribution.
    struct AppDownloadAppResponseStruct {
        int result_code { -1 };
        int timeaspn { 0 };
        int uid { 0 };
        std::string desc;
        std::string downloadversion; // version of this information
        std::string downloadimg; // picture address
        std::string downloadurl;
        std::string downloadphone; // Base64 of the UTF-8 service number
        std::string downloademail; // Base64 of the UTF-8 service address
    };

    virtual void eventAddCallback(const int& code, const std::string& msg, const EventsResponseStruct& response) = 0;
    virtual void eventUpdateCallback(const int& code, const std::string& msg,
                                     const EventsResponseStruct& response) = 0;
    virtual void eventDeleteCallback(const int& code, const std::string& msg,
                                     const EventDeleteResponseStruct& response) = 0;
    virtual void getDetailByUmidCallback(const int& code, const std::string& msg,
                                         const GetDetailByUmidResponseStruct& response) = 0;
    virtual void eventReadCallback(const int& code, const std::string& msg,
                                   const std::list<EventReadResponseStruct>& events) = 0;
    virtual void eventBackupCallback(const int& code, const std::string& msg,
                                     const EventBackupResponseStruct& response) = 0;
    virtual void eventRestoreCallback(const int& code, const std::string& msg,
                                      const EventRestoreResponseStruct& response) = 0;
    virtual void evnetSureReadCallback(const int& code, const std::string& msg,
                                       const EvnetSureReadResponseStruct& response) = 0;
    virtual void confirmAcceptCallback(const int& code, const std::string& msg,
                                       const EventConfirmAcceptResponseStruct& response) = 0;
    virtual void appDownloadAppCallback(const int& code, const std::string& msg,
                                        const AppDownloadAppResponseStruct& response) = 0;

    virtual ~IProceedingCallback() = default;
};
