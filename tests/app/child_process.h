// Runs a program as a child process with a changed environment and collects its exit
// code and everything it wrote to standard output and standard error.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn::test {

struct child_result {
    // The exit code, or -1 when the child did not exit by itself in time.
    int exit_code = -1;
    std::string output;
};

// Starts `arguments[0]` with this process's environment, the variables of `set` set
// and those of `removed` taken out; both its output streams go to `output_file`.
// Files the child writes cannot grow past `file_size_limit` bytes (as under a quota).
// The child starts with the termination signals of `ignored` ignored (as `nohup`
// starts a program, or a shell a script's background job) and the others at their
// default actions. `traced`: the child is traced by this process and stops at its
// exec, for hold_at_first_process. Returns the child's process id (-1 when it could
// not be started).
inline pid_t start_child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& set,
                         const std::vector<std::string>& removed, const std::string& output_file,
                         rlim_t file_size_limit = RLIM_INFINITY, const std::vector<int>& ignored = {},
                         bool traced = false)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // A child is never a shard of this run: a test program started with this one's
        // shard settings would run only its share of the tests it was asked for.
        bool drop = set.count(name) > 0 || name == "GTEST_TOTAL_SHARDS" || name == "GTEST_SHARD_INDEX" ||
                    name == "GTEST_SHARD_STATUS_FILE";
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
        if (file_size_limit != RLIM_INFINITY) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = file_size_limit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        set_termination_actions(ignored);
        if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Lets a child that start_child started traced run until it starts a process of its
// own (a fork, or the vfork of posix_spawn; threads are not followed), and holds it
// inside that call: `at_hold` runs while nothing the child does after the call can
// have happened. Then the child and its new process go on, no longer traced. False,
// with a failure added, when the child ended first, or could not be traced.
inline bool hold_at_first_process(pid_t pid, const std::function<void()>& at_hold)
{
    const auto wait_for = [](pid_t process, int& status, int flags) {
        pid_t got = -1;
        while ((got = ::waitpid(process, &status, flags)) < 0 && errno == EINTR) {}
        return got;
    };
    int status = 0;
    // The stop at the exec.
    if (wait_for(pid, status, 0) != pid || !WIFSTOPPED(status)) {
        ADD_FAILURE() << "the child did not stop at its exec ("
                      << (WIFEXITED(status) && WEXITSTATUS(status) == 125 ? "it could not be traced"
                                                                           : "status " + std::to_string(status))
                      << ")";
        return false;
    }
    const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options));
    long pass_on = 0;
    for (;;) {
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(pass_on));
        if (wait_for(pid, status, 0) != pid || !WIFSTOPPED(status)) {
            ADD_FAILURE() << "the child ended before it started a process (status " << status << ")";
            return false;
        }
        const int event = status >> 16;
        if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) break;
        // A signal the child was sent goes on to it.
        pass_on = WSTOPSIG(status);
    }
    unsigned long started = 0;
    ::ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &started);
    const auto process = static_cast<pid_t>(started);
    // The new process is traced as well, from a stop of its own.
    wait_for(process, status, __WALL);
    at_hold();
    ::ptrace(PTRACE_DETACH, process, nullptr, nullptr);
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return true;
}

// Waits up to `timeout_ms` for the child to end; kills it when it is still running
// then. The exit code, or -1 when the child did not exit by itself; where a signal
// ended it before the time was up, that signal into `*ended_by` (else 0).
inline int wait_child(pid_t pid, int timeout_ms, int* ended_by = nullptr)
{
    if (ended_by) *ended_by = 0;
    if (pid <= 0) return -1;
    int status = 0;
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (ended_by && WIFSIGNALED(status)) *ended_by = WTERMSIG(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(50 * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Runs the child to its end (at most `timeout_ms`) and collects what it wrote.
inline child_result run_child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& set,
                              const std::vector<std::string>& removed, const std::string& output_file,
                              int timeout_ms = 120000, rlim_t file_size_limit = RLIM_INFINITY)
{
    child_result result;
    result.exit_code = wait_child(start_child(arguments, set, removed, output_file, file_size_limit), timeout_ms);
    result.output = read_file(output_file);
    return result;
}

// Runs test `name` ("suite.test") of this test program alone, in a fresh process of
// it with the environment changed as for start_child, and expects it to pass there:
// for a test that changes what the toolkit or a library keeps for the rest of a
// process. The program is this one, also where a build has replaced its file since.
inline child_result run_test_alone(const std::string& name, const std::map<std::string, std::string>& set,
                                   const std::vector<std::string>& removed, const std::string& output_file,
                                   int timeout_ms = 120000)
{
    const child_result r = run_child({"/proc/self/exe", "--gtest_filter=" + name}, set, removed, output_file, timeout_ms);
    EXPECT_TRUE(r.exit_code == 0 && r.output.find("[  PASSED  ] 1 test.") != std::string::npos)
        << name << " in a process of its own (exit code " << r.exit_code << "):\n"
        << r.output;
    return r;
}

} // namespace pelarn::test
