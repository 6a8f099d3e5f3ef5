// The answers of the address-book backup and restore, the contacts restore,
// the colleague look-up and the service list, each through its command's own
// answer handler. The first byte picks the command; the rest is the body.
// The commands were never sent, so no callback hears of them and the
// module manager has none to delete.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/invite/InviteBackupCommands.h"

#include <memory>

namespace {

template <class Command>
void answer(const char* body, std::size_t length)
{
    Command command;
    command.onHttpResponse(HttpHeaders {}, body, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::uint8_t pick = fuzz::takeByte(data, size);
    const char* body = reinterpret_cast<const char*>(data);
    switch (pick % 5) {
    case 0:
        answer<AddressBookCommand>(body, size);
        break;
    case 1:
        answer<AddressBookRestoreCommand>(body, size);
        break;
    case 2:
        answer<ContactsRestoreCommand>(body, size);
        break;
    case 3:
        answer<GetZumetContanctsCommand>(body, size);
        break;
    default:
        answer<ServiceListCommand>(body, size);
        break;
    }
    return 0;
}
