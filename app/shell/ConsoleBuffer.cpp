#include "app/shell/ConsoleBuffer.h"

ConsoleBuffer& ConsoleBuffer::shareSingleton()
{
    static ConsoleBuffer* const console = new ConsoleBuffer; // never freed: loggers may run at exit
    return *console;
}

void ConsoleBuffer::appendMsg(std::string_view line)
{
    if (m_lines.size() == kMaxLines)
        m_lines.pop_front();
    m_lines.emplace_back(line);
}

void ConsoleBuffer::clearConsole()
{
    m_lines.clear();
}

std::string ConsoleBuffer::text() const
{
    std::size_t size = 0;
    for (const std::string& line : m_lines)
        size += line.size();
    std::string joined;
    joined.reserve(size);
    for (const std::string& line : m_lines)
        joined += line;
    return joined;
}
