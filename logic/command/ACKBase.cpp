/*
 * Keeps the retry records of live commands: addCommand files one, ValidCommandContinue counts a
 * failure, and FixedCommand carries the record over to the command sent in its place. A request
 * copy is wiped before its entry is dropped.
 */
#include "logic/command/ACKBase.h"

#include <openssl/crypto.h>

#include <utility>

namespace {

// Uses OPENSSL_cleanse since a compiler may drop a plain memset on memory that is about to be
// freed.
void wipe(std::vector<unsigned char>& bytes)
{
    if (!bytes.empty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
}

} // namespace

ACKBase::~ACKBase()
{
    for (auto& [command, entry] : m_entries)
        wipe(entry.param);
}

bool ACKBase::containsCommand(const ICommand* command) const
{
    return command && m_entries.contains(command);
}

void ACKBase::addCommand(const ICommand* command, const void* data, std::size_t size, std::int32_t maxTries)
{
    if (maxTries <= 1 || m_entries.contains(command))
        return;
    AckParam entry;
    if (data && size > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        entry.param.assign(bytes, bytes + size);
    }
    entry.maxTries = maxTries;
    m_entries.emplace(command, std::move(entry));
}

void ACKBase::deleteCommand(const ICommand* command)
{
    if (auto entry = m_entries.find(command); entry != m_entries.end())
        erase(entry);
}

bool ACKBase::ValidCommandContinue(const ICommand* command)
{
    auto entry = m_entries.find(command);
    if (entry == m_entries.end())
        return false;
    // With maxTries 3, the first two failures raise tries to 1 and 2 and return true; the third
    // finds 2 + 1 < 3 false and drops the entry.
    if (entry->second.tries + 1 < entry->second.maxTries) {
        ++entry->second.tries;
        return true;
    }
    erase(entry);
    return false;
}

void ACKBase::FixedCommand(const ICommand* failed, const ICommand* replacement)
{
    auto entry = m_entries.find(failed);
    if (entry == m_entries.end())
        return;
    // Moving a vector keeps its buffer, so a copy handed out stays valid.
    AckParam moved = std::move(entry->second);
    // Erased before the replacement is looked up, so passing the same pointer twice keeps the
    // record. Its buffer has moved out, leaving nothing to wipe.
    m_entries.erase(entry);
    if (auto previous = m_entries.find(replacement); previous != m_entries.end())
        erase(previous);
    m_entries.emplace(replacement, std::move(moved));
}

bool ACKBase::IsNetworkError(std::int32_t code)
{
    // The -6 that HttpClient reports for a body it could not unpack does not count here.
    return code == -4 || code == -3 || code == -2;
}

void* ACKBase::getCommandParam(const ICommand* command)
{
    auto entry = m_entries.find(command);
    if (entry == m_entries.end() || entry->second.param.empty())
        return nullptr;
    // Points into the entry, so it dangles once the entry is erased.
    return entry->second.param.data();
}

void ACKBase::erase(Entries::iterator entry)
{
    wipe(entry->second.param);
    m_entries.erase(entry);
}
