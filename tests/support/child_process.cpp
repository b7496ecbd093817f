/*
 * Starts a program with fork and exec, hands its output to the test as lines, and waits for its
 * end. The constructor leaves the read end of a pipe in output_; nextLine fills pending_ from it
 * and cuts lines off the front. Only stop() waits for the process, and ended_ then keeps later
 * calls from signalling its id. The destructor calls stop() before it closes the pipe.
 */
#include "child_process.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace rampolo::testing {

namespace {

// Only a program that hangs reaches it; nothing is measured against it.
constexpr int kSafetyMilliseconds = 30'000;

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Options options)
{
    int fds[2] = {-1, -1};
    if (options.readOutput && pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int out = options.readOutput ? fds[1] : open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        if (!options.errorLog.empty()) {
            const int log = open(options.errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, STDERR_FILENO);
        }
        for (const std::string& setting : options.environment)
            putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers the child
        // copied from the test process.
        _exit(127);
    }
    if (options.readOutput) {
        // While the parent held a write end, read would never report the end of the output.
        close(fds[1]);
        output_ = fds[0];
    }
}

ChildProcess::~ChildProcess()
{
    stop();
    if (output_ >= 0)
        close(output_);
}

// What follows the line feed stays in pending_: after reading "ab\ncd" the call gives ab, and cd
// waits for more. Text left at the end without a line feed is not returned.
bool ChildProcess::nextLine(std::string& line)
{
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        if (output_ < 0 || !waitReadable(output_))
            return false;
        std::array<char, 65536> chunk;
        const ssize_t n = read(output_, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending_.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

void ChildProcess::signal(int number) const
{
    if (!ended_)
        kill(pid_, number);
}

int ChildProcess::stop(int number)
{
    if (ended_ || pid_ <= 0)
        return 0;
    kill(pid_, number);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    ended_ = true;
    return status;
}

bool waitReadable(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&ready, 1, kSafetyMilliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        // A hang-up counts as ready too, so nextLine goes on to read and finds the end of the
        // output there.
        return n > 0;
    }
}

} // namespace rampolo::testing
