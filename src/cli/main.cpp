// The command-line program: gleanor-cli COMMAND [OPTIONS]. It needs no display and loads no
// window system.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    gleanor::cli::TCliIo io{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, {}, {}};
    return gleanor::cli::RunCli(args, io);
}
