#pragma once
// What a member sends to a team: a group SMS, a chat text and a chat image.
// Each sends one POST, reports exactly once to the callback it was started
// with and then has the module manager delete it. UpdateDataCommand sends
// and reports nothing. Main thread only.

#include "logic/projectteam/ProjectTeamCommand.h"

#include <memory>
#include <string>

// A body-style POST of group_id and note_content; reports through
// groupSendNoteCallback.
class GroupSendNoteCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_sendnote.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// As the group SMS; the answer also names the message's event id. Reports
// through groupSendChatCallback.
class GroupSendChatCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_sendchat.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Uploads an image as a multipart POST of "message/file.json" (parts imei,
// token, contacts, file_audio) and reports the answer with the request's
// msg_id through sendImageCallback. A request whose bytes are missing is
// reported as -4 on a later pass of the main loop.
class SendImageCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "message/file.json";
    static constexpr const char* kBoundary = "4c95fd1c-f1a3-4195-b8c1-10e7d9ce2bd5";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    std::string msg_id;
    std::shared_ptr<bool> alive { std::make_shared<bool>(true) }; // guards the deferred report
};

// Sends and reports nothing; it takes itself off the live list on the next
// pass of the main loop.
class UpdateDataCommand final : public ProjectTeamCommand {
public:
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    std::shared_ptr<bool> alive { std::make_shared<bool>(true) };
};
