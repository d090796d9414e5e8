// Runs a program as a child process with a changed environment and collects its exit
// code and everything it wrote to standard output and standard error.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/test_helpers.h"

namespace pelarn::test {

struct child_result {
    // The exit code, or -1 when the child did not exit normally (a signal).
    int exit_code = -1;
    std::string output;
};

// The child gets this process's environment with the variables of `set` set and
// those of `removed` taken out; both its output streams go to `output_file`.
inline child_result run_child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& set,
                              const std::vector<std::string>& removed, const std::string& output_file)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = set.count(name) > 0;
        for (const std::string& r : removed) drop = drop || r == name;
        if (!drop) environment.push_back(entry);
    }
    for (const auto& [name, value] : set) environment.push_back(name + "=" + value);

    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    child_result result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.output = read_file(output_file);
    return result;
}

} // namespace pelarn::test
