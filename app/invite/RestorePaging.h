#pragma once
// The paging of a contacts restore, shared by the screens that restore: a
// page that adds no contact not gathered yet (same name and number) ends
// it, as do the page cap and the server's total (which counts every contact
// it stores, repeats too), so a server that repeats a page or names a total
// it never reaches cannot keep the restore asking; a contact sent twice is
// gathered, and so written, once. Main thread.

#include <cstddef>
#include <set>
#include <string>
#include <utility>

class RestorePaging {
public:
    // 20,000 contacts at the server's 20 a page.
    static constexpr int kMaxPages = 1000;

    // Forgets what was gathered, for a new restore.
    void reset()
    {
        m_gathered.clear();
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
        if (!m_gathered.emplace(name, phone).second)
            return false;
        ++m_addedThisPage;
        return true;
    }
    // Whether to ask for the next page after this one.
    bool asksForMore(long long total) const
    {
        return m_addedThisPage > 0 && m_pages < kMaxPages && static_cast<long long>(m_received) < total;
    }
    int pages() const { return m_pages; }

private:
    std::set<std::pair<std::string, std::string>> m_gathered;
    int m_pages { 0 };
    std::size_t m_addedThisPage { 0 };
    std::size_t m_received { 0 }; // every contact of every page
};
