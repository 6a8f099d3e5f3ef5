// The caller-data database as the download hands it on: the bytes must
// pass the package check (an SQLite database with both caller tables) before
// they replace the stored one; then a caller is looked up through the phone
// rows and the sealed record they point at, as an incoming call does. The
// keys are the ones the seeds were sealed with; the first byte picks the
// number looked up.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/contacts/ContactDBHandle.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kHashKey = "fuzz-phone-hash-key";
constexpr const char* kInfoKey = "fuzz-info-key";
// The numbers of the seed databases, and one they do not hold.
constexpr const char* kNumbers[] = { "13800000001", "+8613800000002", "13900000003", "13900000004",
                                     "13900000005", "10086" };

template <std::size_t N>
bool terminated(const char (&text)[N])
{
    return ::strnlen(text, N) < N;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static const bool keyed = [] {
        setEnterpriseName("fuzz");
        return setHashKeyValue(kHashKey) && setInfoKeyValue(kInfoKey);
    }();
    if (!keyed)
        std::abort();

    const std::uint8_t pick = fuzz::takeByte(data, size);
    if (!writeDB(static_cast<long>(size), data))
        return 0;
    const ContactBrief brief = queryEContactsByPhone(kNumbers[pick % std::size(kNumbers)]);
    if (!terminated(brief.vem_code) || !terminated(brief.department) || !terminated(brief.station)
        || !terminated(brief.name))
        std::abort();
    if (!brief.found && (brief.name[0] || brief.vem_code[0] || brief.possible_assistant))
        std::abort();
    return 0;
}
