#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rampolo::testing {

// A program a test starts and stops by its process id (never by name), with
// its standard output read line by line.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> environment; // NAME=value, over the test's own
        bool readOutput = true;               // else standard output goes to /dev/null
        std::filesystem::path errorLog;       // standard error, appended; empty: the test's own
    };

    explicit ChildProcess(const std::vector<std::string>& argv);
    ChildProcess(const std::vector<std::string>& argv, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line it wrote, without its line feed. False at the end of its
    // output, or when nothing comes for half a minute: a program that hangs
    // fails the test instead of holding it.
    bool nextLine(std::string& line);
    void signal(int number) const;
    // Sends `number` (unless it has ended already) and waits for its end:
    // its wait status.
    int stop(int number = SIGTERM);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    bool ended_ = false;
};

// Waits until `fd` is readable, at most half a minute (the same safety
// limit); false when it is not.
bool waitReadable(int fd);

} // namespace rampolo::testing
