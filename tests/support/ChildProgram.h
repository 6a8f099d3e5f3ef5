#pragma once
// Runs one of the tests' small programs in a process of its own: started with
// posix_spawn (a fork of the multi-threaded test process is never safe), its
// standard output read through a pipe. For what only a whole process shows:
// ending by a signal, what reaches a file before the end.

#include <string>
#include <vector>

namespace test {

struct ChildRun {
    bool ready = false; // it wrote "ready\n" before it was signalled
    int status = -1;    // the wait status; -1 when it hung or did not start
    std::string output; // all it wrote to its standard output
};

// Runs `arguments` (the program's path first). With `signalNumber`, waits for
// the program to write "ready\n" and then sends it that signal. A program
// that has not ended ten seconds later is killed and reads as hung.
ChildRun runChildProgram(const std::vector<std::string>& arguments, int signalNumber = 0);

} // namespace test
