// The command-line program: gleanor-cli COMMAND [OPTIONS]. It needs no display and loads no
// window system.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    gleanor::cli::TCliIo io{std::cout, std::cerr};
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (io.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        io.errColumns = size.ws_col;
    }
    // Tests of stopping hold the program at a point of its work and send it a signal there.
    if (const char* point = std::getenv("GLEANOR_CLI_HOLD")) gleanor::cli::HoldAt(point, io);
    return gleanor::cli::RunCli(args, io);
}
