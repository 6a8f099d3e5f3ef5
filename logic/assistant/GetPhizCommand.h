#pragma once
// Fetches one emoticon by its code: a form POST of "phiz/read.json" with the
// code and the device id in the query and an empty body, no token. The
// answer lies under "phizs", the emoticon under its "phiz" with the frames
// directly in "gif_images". Calls getPhizCallback exactly once, then has the
// module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class GetPhizCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "phiz/read.json";

    GetPhizCommand() = default;
    ~GetPhizCommand() override = default;

    // REQUIRES: `request` points to a std::string (the emoticon code).
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
