#pragma once
// The answers a module's recording callback got, in arrival order. `Answer`
// holds at least operation, code and msg; when it also has liveCommands, the
// number of commands still alive at the answer is kept there.

#include "logic/command/ManagerModule.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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

// The one answer of a one-request step: clears `answers`, sends, and runs the
// loop until an answer came, then `settleSeconds` more, in which a second
// answer that must not come would show.
template <class Answer>
std::optional<Answer> oneAnswer(std::vector<Answer>& answers, const std::function<void()>& send,
                                double settleSeconds = 0.05)
{
    answers.clear();
    send();
    if (!test::pumpUntil([&] { return !answers.empty(); }))
        return std::nullopt;
    if (settleSeconds > 0)
        test::pumpUntil([] { return false; }, settleSeconds);
    EXPECT_EQ(answers.size(), 1u);
    return answers.front();
}

} // namespace commandtest
