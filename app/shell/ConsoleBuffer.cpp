/*
 * Keeps log lines in a bounded queue and joins them only when read, so appending stays cheap while
 * nobody looks.
 */
#include "app/shell/ConsoleBuffer.h"

ConsoleBuffer& ConsoleBuffer::shareSingleton()
{
    static ConsoleBuffer* const console = new ConsoleBuffer; // never freed: loggers may run at exit
    return *console;
}

void ConsoleBuffer::appendMsg(std::string_view line)
{
    // Dropping comes before adding: 5000 lines become 4999, then 5000 again.
    if (m_lines.size() == kMaxLines)
        m_lines.pop_front();
    m_lines.emplace_back(line);
    m_textCurrent = false;
}

void ConsoleBuffer::clearConsole()
{
    m_lines.clear();
    m_text.clear();
    m_text.shrink_to_fit();
    // The empty text already matches the empty queue, so no rebuild is needed.
    m_textCurrent = true;
}

const std::string& ConsoleBuffer::text() const
{
    if (m_textCurrent)
        return m_text;
    std::size_t size = 0;
    for (const std::string& line : m_lines)
        size += line.size();
    m_text.clear();
    m_text.reserve(size);
    // Nothing is put between lines; each must bring its own line end.
    for (const std::string& line : m_lines)
        m_text += line;
    m_textCurrent = true;
    return m_text;
}
