#pragma once
// gleanor-cli run as a program of its own, as a shell runs it: its arguments, working folder and
// environment, its standard output and error, its exit status; and a signal sent to it while a
// test holds it at a chosen point.

#include <string>
#include <vector>

namespace gleanor::test {

struct TProgramRun {
    bool exited = false;  // ended by exit(), not killed by a signal
    int status = -1;      // its exit status, or the signal that killed it
    std::string out;
    std::string err;
};

struct TProgramStart {
    std::vector<std::string> args;
    std::string folder;   // the working folder
    std::string config;   // XDG_CONFIG_HOME
    std::string outFile;  // where standard output goes instead of a pipe ("" for the pipe)
    // With a point, the program is held there (GLEANOR_CLI_HOLD) and, once it says so on
    // standard error, sent `signal`.
    std::string hold;
    int signal = 0;
};

// Runs the program to its end (killed after 60 s).
TProgramRun RunProgram(const TProgramStart& start);

}  // namespace gleanor::test
