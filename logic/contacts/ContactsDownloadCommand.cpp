/*
 * Downloads the caller-data package, unpacks it and hands the callback a database or an error.
 * excuteCommand notes the current enterprise and sets the size limit before sending. onResponse
 * tries to inflate the body, falls back to the body as sent if that fails, and then applies the
 * same enterprise and header checks to either result. The code starts as -1 and turns 0 only after
 * both checks pass.
 */
#include "logic/contacts/ContactsDownloadCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/LogMask.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/contacts/DecompressGZip.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/LogSupport.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The length is given because the header ends in a zero byte that counts: 15 characters and the
// zero make 16.
constexpr std::string_view kSqliteHeader { "SQLite format 3\0", 16 };
// What the log may show of a package that did not inflate.
constexpr std::size_t kLoggedBodyBytes = 256;

std::size_t g_wireCap = logic::contacts::kMaxPackageWireBytes;
std::size_t g_inflatedCap = logic::contacts::kMaxInflatedPackageBytes;

bool isSqliteDatabase(const char* bytes, std::size_t length)
{
    // The length test comes before the comparison, so a 10-byte body is refused without memcmp
    // reading past its end.
    return bytes && length >= kSqliteHeader.size() && std::memcmp(bytes, kSqliteHeader.data(), kSqliteHeader.size()) == 0;
}

} // namespace

void ContactsDownloadCommand::setPackageCapsForTesting(std::size_t wireBytes, std::size_t inflatedBytes)
{
    g_wireCap = wireBytes ? wireBytes : logic::contacts::kMaxPackageWireBytes;
    g_inflatedCap = inflatedBytes ? inflatedBytes : logic::contacts::kMaxInflatedPackageBytes;
}

std::size_t ContactsDownloadCommand::wireCap()
{
    return g_wireCap;
}

std::size_t ContactsDownloadCommand::inflatedCap()
{
    return g_inflatedCap;
}

void ContactsDownloadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    enterpriseId = currentEnterpriseId();
    const auto* request = static_cast<const IContacts::ContactsDownloadRequestStruct*>(requestArg);
    // Without an address the transport reports a request that cannot be made.
    const std::string url = request ? request->file_url : std::string();
    setMaxAnswerBytes(g_wireCap);
    logRequestUrl(url);
    httpRequest(url, GET, formHeaders(), nullptr, 0, nullptr);
}

void ContactsDownloadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::contacts::InflatedBytes answer;
    if (logic::contacts::decompressGZip(body, length, answer, g_inflatedCap) != 0) {
        RAVO_LOG_ERROR("dezip failed!!!!");
        // Drops whatever a failed inflation left, so the buffer stays empty unless the raw body is
        // itself a database.
        answer.release();
        const std::size_t shown = body ? std::min(length, kLoggedBodyBytes) : 0;
        logic::logWholeBody("pstrBody:%s", body, shown);
        // Only a database is worth its copy (the record promises a zero byte after it).
        if (isSqliteDatabase(body, length) && !answer.assign(body, length))
            RAVO_LOG_ERROR("no memory for a package of %zu bytes", length);
    }

    IContactsCallback::ContactsDownloadContactsResponseStruct response;
    int code = -1;
    if (enterpriseId != currentEnterpriseId()) {
        RAVO_LOG_WARN("the package arrived after the enterprise changed; dropped");
    } else if (!isSqliteDatabase(answer.data(), answer.size())) {
        RAVO_LOG_ERROR("the package is no SQLite database (%zu bytes)", answer.size());
    } else {
        code = 0;
        response.length = static_cast<long>(answer.size());
        // Points into the local answer, so the bytes are gone once this method returns; a receiver
        // that needs them longer has to copy them during the callback.
        response.bytes = answer.data();
    }
    if (callback)
        callback->ContactsDownloadContactsCallback(code, code == 0 ? std::string() : kDataErrorMessage, response);
    // Comes last because the command may be deleted through it; no member may be touched
    // afterwards.
    logic::finishCommand(this);
}
