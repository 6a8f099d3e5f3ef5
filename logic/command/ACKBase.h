#pragma once
// The outstanding-command table of an adapter that repeats requests after a
// network failure: per live command, a private copy of its request record and
// the attempts allowed and made. It never touches the commands themselves;
// their pointers are only keys. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class ICommand;

class ACKBase {
public:
    struct AckParam {
        std::vector<unsigned char> param; // the request copy; empty when none
        std::int32_t maxTries { 0 };      // attempts in all, the first included
        std::int32_t tries { 0 };         // failed attempts so far
    };

    ACKBase() = default;
    virtual ~ACKBase();
    ACKBase(const ACKBase&) = delete;
    ACKBase& operator=(const ACKBase&) = delete;

    bool containsCommand(const ICommand* command) const;
    // Records a copy of `size` bytes at `data` (none when size is 0 or data
    // null) unless maxTries is below 2 or the command has an entry already.
    void addCommand(const ICommand* command, const void* data, std::size_t size, std::int32_t maxTries);
    void deleteCommand(const ICommand* command);
    // Counts a failed attempt: true while another one is allowed; otherwise
    // the entry is removed and the result is false.
    bool ValidCommandContinue(const ICommand* command);
    // Moves the failed command's entry (copy and counts) to the new command.
    void FixedCommand(const ICommand* failed, const ICommand* replacement);
    // Disconnection, timeout or an HTTP status other than 200 (-4, -3, -2).
    static bool IsNetworkError(std::int32_t code);
    // The command's request copy, or null.
    void* getCommandParam(const ICommand* command);

private:
    using Entries = std::map<const ICommand*, AckParam>;

    // Copies may hold passwords: they are wiped before they are freed.
    void erase(Entries::iterator entry);

    Entries m_entries;
};
