#include "app/shell/ConsoleBuffer.h"

ConsoleBuffer& ConsoleBuffer::shareSingleton()
{
    static ConsoleBuffer* const console = new ConsoleBuffer; // never freed: loggers may run at exit
    return *console;
}

void ConsoleBuffer::appendMsg(std::string_view line)
{
    m_msg.append(line);
}

void ConsoleBuffer::clearConsole()
{
    m_msg.clear();
}
