#pragma once
// How the notice commands report: each command calls one of these exactly
// once, on the main thread, with the answer's "code" and "msg" (0 is
// success; -1 for an unreadable answer; a transport failure's negative
// code), its response record filled as far as the answer carried it, and
// itself as the key of the request.

#include <cstdint>
#include <list>
#include <string>

class ICommand;

class INotifyCallback {
public:
    struct GetBroadcastResponseStruct {
        struct Broadcast {
            std::string id;
            std::string title;
            std::string date;
            std::string from;
            std::string kind;
            std::string link;
            std::string description;
            std::string readStatus;
        };

        std::int32_t resultCode { -1 }; // 2: the sign-in has expired
        std::string userId;
        std::string description;
        std::int32_t timestamp { 0 };
        std::list<Broadcast> broadcasts;
    };

    struct GetPublicContactsResponseStruct {
        struct cContact {
            std::string title;
            std::string desc;
            std::string phoneNumber;
            std::string phoneNumber1;
            std::string phoneNumber2;
            std::string phoneNumber3;
            std::string phoneNumber4;
            std::string mail;
        };

        std::string resultCode; // decimal text; "2": the sign-in has expired
        std::string userId;
        std::string description;
        std::string timestamp; // the answer's "timeaspn"
        std::list<cContact> contacts;
    };

    struct CommitPublicResResponseStruct {
        std::string resultCode; // decimal text
        std::string userId;
        std::string description;
    };

    virtual ~INotifyCallback() = default;

    virtual void getBroadcastCallback(const int& code, const std::string& message,
                                      const GetBroadcastResponseStruct& response, const ICommand* command) = 0;
    virtual void getPublicContactsCallback(const int& code, const std::string& message,
                                           const GetPublicContactsResponseStruct& response, const ICommand* command) = 0;
    virtual void commitPublicResCallback(const int& code, const std::string& message,
                                         const CommitPublicResResponseStruct& response, const ICommand* command) = 0;
};
