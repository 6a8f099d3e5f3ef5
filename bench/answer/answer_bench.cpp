// Reading answers as a command does (the answer reader, its logging at the
// build's log level and the module's field filling) against a bare jsoncpp
// parse of the same text: the signed-in person's detail and a 200-row public
// phone list. The styled copy of an answer is made only for a debug log.

#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "logic/account/PersonDetailCommand.h"
#include "logic/command/ManagerModule.h"
#include "logic/more/OrgPublicPhoneNumberCommand.h"
#include "platform/core/DeviceRoot.h"

#include <json/reader.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The first version of the answer, the one a command without the
// enterprise-domain flag asks for.
std::string personAnswer()
{
    std::string business, personal;
    for (int i = 0; i < 3; ++i) {
        business += std::string(i ? "," : "") + "{\"number\":\"010-6275100" + std::to_string(i) + "\"}";
        personal += std::string(i ? "," : "") + "{\"number\":\"1380013800" + std::to_string(i) + "\"}";
    }
    return "{\"code\":0,\"msg\":\"成功\",\"zumet\":{\"result_code\":0,\"userid\":\"10086\",\"desc\":\"\",\"result\":{"
           "\"person\":{\"person_id\":\"10086\",\"id_code\":\"E0042\",\"email\":\"zhangsan@example.com\","
           "\"department\":\"研发中心 / 移动平台部\",\"place\":\"北京市海淀区中关村软件园 3 号楼\",\"station\":\"高级工程师\","
           "\"name\":\"张三\",\"work_state\":\"出差\",\"work_state_start\":1700000000,\"work_state_end\":1700600000,"
           "\"work_state_desc\":\"上海客户现场支持\",\"all_calls\":{\"business_phones\":["
        + business + "],\"personal_phones\":[" + personal + "]}}}}}";
}

std::string phoneListAnswer(int rows)
{
    std::string list;
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        list += std::string(i ? "," : "") + "{\"id\":\"" + n + "\",\"title\":\"公共服务热线 " + n
                + "\",\"desc\":\"工作日 9:00-18:00 值班，节假日转接总机\",\"type\":\"" + std::to_string(i % 4)
                + "\",\"calls\":{\"call\":[{\"phone_number\":\"010-6275" + std::to_string(1000 + i)
                + "\"},{\"phone_number\":\"400-800-" + std::to_string(1000 + i)
                + "\"}]},\"mails\":{\"mail\":[{\"phone_number\":\"service" + n + "@example.com\"}]}}";
    }
    return "{\"code\":0,\"msg\":\"成功\",\"zumet\":{\"result_code\":0,\"desc\":\"\",\"result\":{\"contacts\":{"
           "\"contact\":["
        + list + "]},\"pager\":{\"total_pages\":1,\"total_count\":" + std::to_string(rows)
        + ",\"cur_page\":1}}}}";
}

const std::string& person()
{
    static const std::string text = personAnswer();
    return text;
}

const std::string& phoneList()
{
    static const std::string text = phoneListAnswer(200);
    return text;
}

// A command made as the module does it, listed with the manager, which
// deletes it when its handler has run.
template <class Command>
void answerOnce(const std::string& body)
{
    auto* command = new Command();
    ManagerModule::sharedManagerModule()->addCommand(command);
    command->onHttpResponse(HttpHeaders {}, body.data(), body.size());
}

void bareParse(benchmark::State& state, const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        Json::Value root;
        benchmark::DoNotOptimize(reader->parse(text.data(), text.data() + text.size(), &root, nullptr));
    }
}

void BM_PersonDetailAnswer(benchmark::State& state)
{
    for (auto _ : state)
        answerOnce<PersonDetailCommand>(person());
    if (ManagerModule::sharedManagerModule()->commandCount() != 0)
        state.SkipWithError("a command was left undeleted");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * person().size()));
}
BENCHMARK(BM_PersonDetailAnswer)->Unit(benchmark::kMicrosecond);

void BM_BarePersonDetailParse(benchmark::State& state)
{
    bareParse(state, person());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * person().size()));
}
BENCHMARK(BM_BarePersonDetailParse)->Unit(benchmark::kMicrosecond);

void BM_PhoneListAnswer(benchmark::State& state)
{
    for (auto _ : state)
        answerOnce<OrgPublicPhoneNumberCommand>(phoneList());
    if (ManagerModule::sharedManagerModule()->commandCount() != 0)
        state.SkipWithError("a command was left undeleted");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * phoneList().size()));
}
BENCHMARK(BM_PhoneListAnswer)->Unit(benchmark::kMicrosecond);

void BM_BarePhoneListParse(benchmark::State& state)
{
    bareParse(state, phoneList());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * phoneList().size()));
}
BENCHMARK(BM_BarePhoneListParse)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("answer");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    // The manager starts the log in the data folder, as the application's does.
    ManagerModule::sharedManagerModule();
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = bench::checkTargets("answer_bench", reporter,
                                         { { "BM_PersonDetailAnswer_median", "BM_BarePersonDetailParse_median", 1.5 },
                                           { "BM_PhoneListAnswer_median", "BM_BarePhoneListParse_median", 1.5 } });
    benchmark::Shutdown();
    return code;
}
