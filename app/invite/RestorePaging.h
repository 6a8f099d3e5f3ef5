#pragma once
// The paging of a contacts restore, shared by the screens that restore: a
// page that adds no contact not gathered yet (same name and number) ends
// it, as do the page cap and the server's total (which counts every contact
// it stores, repeats too), so a server that repeats a page or names a total
// it never reaches cannot keep the restore asking; a contact sent twice is
// gathered, and so written, once. What is gathered is capped in contacts
// and in bytes whatever the total says: a contact over a cap is not
// gathered, and the restore ends as at the page cap. Main thread.

#include <cstddef>
#include <set>
#include <string>
#include <utility>

class RestorePaging {
public:
    // 20,000 contacts at the server's 20 a page.
    static constexpr int kMaxPages = 1000;
    // A server that sends new contacts on every page cannot make the
    // restore gather, and write, without bound.
    static constexpr std::size_t kMaxContacts = 100'000;
    static constexpr std::size_t kMaxBytes = 64u * 1024 * 1024; // names and numbers

    // Forgets what was gathered, for a new restore.
    void reset()
    {
        m_gathered.clear();
        m_bytes = 0;
        m_full = false;
        m_received = 0;
        m_pages = 0;
        m_addedThisPage = 0;
    }
    // Starts counting the contacts of a new page.
    void beginPage()
    {
        ++m_pages;
        m_addedThisPage = 0;
    }
    // True when the contact is new to this restore, which then gathers it.
    bool add(const std::string& name, const std::string& phone)
    {
        ++m_received;
        const std::size_t bytes = name.size() + phone.size();
        if (m_full || m_gathered.size() >= kMaxContacts || bytes > kMaxBytes - m_bytes) {
            m_full = true;
            return false;
        }
        if (!m_gathered.emplace(name, phone).second)
            return false;
        m_bytes += bytes;
        ++m_addedThisPage;
        return true;
    }
    // Whether to ask for the next page after this one.
    bool asksForMore(long long total) const
    {
        return !m_full && m_addedThisPage > 0 && m_pages < kMaxPages && static_cast<long long>(m_received) < total;
    }
    int pages() const { return m_pages; }
    std::size_t gathered() const { return m_gathered.size(); }
    std::size_t gatheredBytes() const { return m_bytes; }

private:
    std::set<std::pair<std::string, std::string>> m_gathered;
    std::size_t m_bytes { 0 }; // of the gathered names and numbers
    bool m_full { false }; // a cap was reached
    int m_pages { 0 };
    std::size_t m_addedThisPage { 0 };
    std::size_t m_received { 0 }; // every contact of every page
};
