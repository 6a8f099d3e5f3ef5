#pragma once
// The answers a module's recording callback got, in arrival order. `Answer`
// holds at least operation, code and msg; when it also has liveCommands, the
// number of commands still alive at the answer is kept there.

#include "logic/command/ManagerModule.h"

#include <string>
#include <vector>

namespace commandtest {

template <class Answer>
class AnswerLog {
public:
    std::vector<Answer> answers;

protected:
    Answer& record(const char* operation, int code, const std::string& msg)
    {
        Answer& answer = answers.emplace_back();
        answer.operation = operation;
        answer.code = code;
        answer.msg = msg;
        if constexpr (requires { answer.liveCommands; })
            answer.liveCommands = ManagerModule::sharedManagerModule()->commandCount();
        return answer;
    }
};

} // namespace commandtest
