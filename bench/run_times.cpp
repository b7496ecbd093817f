// Times commands that each run once per question, side by side: RUNS turns,
// each running every command once in order, and prints per command the
// median of its runs in milliseconds with the first and third quartiles
// (one slow turn, when the machine is busy elsewhere, moves neither).
// Children are started with posix_spawn, which does not copy the parent's
// page tables as a shell's fork does: on a virtual machine where every
// page-table change is a call to the host, a shell's fork costs more than
// the programs measured, the same for each, which would flatten any ratio
// between them. Output and errors go to /dev/null; a command that fails
// stops the run. Usage: run_times RUNS -- NAME PROGRAM [ARG...] [-- NAME ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string name;
    std::vector<char*> argv; // null-terminated
    std::vector<double> msPerRun;
};

bool runOnce(const Command& c, const posix_spawn_file_actions_t& quiet)
{
    pid_t child = 0;
    if (posix_spawnp(&child, c.argv[0], &quiet, nullptr, c.argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: run_times RUNS -- NAME PROGRAM [ARG...] [-- NAME PROGRAM ...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1)
        return 2;
    std::vector<Command> commands;
    for (int k = 2; k < argc; ++k) {
        if (std::strcmp(argv[k], "--") == 0) {
            if (k + 2 >= argc)
                return 2;
            commands.push_back({argv[++k], {}, {}});
        } else {
            commands.back().argv.push_back(argv[k]);
        }
    }
    for (Command& c : commands)
        c.argv.push_back(nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    for (int r = 0; r < runs; ++r) {
        for (Command& c : commands) {
            const auto start = std::chrono::steady_clock::now();
            if (!runOnce(c, quiet)) {
                std::fprintf(stderr, "run_times: %s failed\n", c.name.c_str());
                return 1;
            }
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            c.msPerRun.push_back(spent.count());
        }
    }
    for (Command& c : commands) {
        std::vector<double>& v = c.msPerRun;
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
        std::printf("%s %.3f %.3f %.3f\n", c.name.c_str(), at(0.5), at(0.25), at(0.75));
    }
    return 0;
}
