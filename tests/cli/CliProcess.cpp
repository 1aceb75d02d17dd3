/*
 * Starts the program in a forked child with its output on pipes, collects both streams until they
 * close or the time is up, and then reaps the child for its status. If a hold point is given, the
 * signal goes out once the program's standard error reports being held there.
 */
#include "cli/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace gleanor::test {

TProgramRun RunProgram(const TProgramStart& start) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    std::vector<std::string> argv = {GLEANOR_CLI_PATH};
    argv.insert(argv.end(), start.args.begin(), start.args.end());
    std::vector<char*> pointers;
    // Taken only after `argv` is complete, since growing the vector could move the strings these
    // pointers refer to.
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    // The environment is made before the fork: the child of a process with threads may only
    // make calls that take no lock until it runs the program.
    std::vector<std::string> environment;
    // Inherited values of both variables are dropped, so the program sees only what `start` asks
    // for.
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("GLEANOR_CLI_HOLD=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.push_back("XDG_CONFIG_HOME=" + start.config);
    if (!start.hold.empty()) environment.push_back("GLEANOR_CLI_HOLD=" + start.hold);
    std::vector<char*> variables;
    for (std::string& entry : environment) variables.push_back(entry.data());
    variables.push_back(nullptr);

    // Opened without O_CREAT or O_TRUNC: the file must already exist and keeps its content until
    // written over.
    const int outFile =
        start.outFile.empty() ? -1 : ::open(start.outFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (!start.outFile.empty() && outFile < 0)
        throw std::runtime_error("cannot open " + start.outFile);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("no child");
    // The copies made by dup2 lose the close-on-exec flag and so survive execve. Failures leave
    // through _exit, which skips the exit handlers and buffers copied from the parent: 120 for the
    // folder, 121 for the program.
    if (pid == 0) {
        ::dup2(outFile >= 0 ? outFile : outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        if (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0) ::_exit(120);
        ::execve(pointers[0], pointers.data(), variables.data());
        ::_exit(121);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent must keep no write end of the pipes, or the reads below would never meet end of
    // file.
    if (outFile >= 0) ::close(outFile);

    // Both pipes are read as the program writes, so that neither fills up and stops it.
    TProgramRun run;
    const std::string held = "gleanor-cli: held at " + start.hold + "\n";
    // Without a hold point this starts as true, so no signal is ever sent.
    bool signalled = start.hold.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with nothing left in it may report POLLHUP alone; the read then
            // returns 0 and ends that stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
        // Searches all the text so far, as the message may arrive split over two reads.
        if (!signalled && run.err.find(held) != std::string::npos) {
            ::kill(pid, start.signal);
            signalled = true;
        }
    }
    // Only a run stopped by the deadline still has descriptors open here.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // After the deadline's SIGKILL, for example, `exited` is false and `status` is 9.
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

}  // namespace gleanor::test
