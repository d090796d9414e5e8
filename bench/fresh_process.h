// What the comparison benchmarks need to time a first run fairly: this program started
// again for one run of one side (a fresh process: no heap, page or cache left by an
// earlier run), its printed lines read back, and the medians of such rounds. A child
// that fails is an error of the whole benchmark, never a number in a median: its
// caller stops with the child's status and output.
//
// Also the page kind a side ran on, as the kernel saw it: the anonymous memory on
// transparent huge pages, read from /proc/self/smaps_rollup, beside the heap setting
// of the process.
#pragma once
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_median.h"

namespace pelarn::bench {

// This program's own file, for starting it again.
inline std::string own_program_path()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::string();
    self[length] = '\0';
    return self;
}

// The value in KiB of the line of a /proc file that starts with `key`; 0 when no line
// does.
inline long proc_kib(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Runs `program` with `args` (argv[0] excluded) and the current environment, and
// returns its standard output. A child that cannot start, is killed or exits with a
// status other than 0 ends this process with status 1 after printing what happened
// and what the child printed: a failed round must never be averaged. When `peak_kib` is
// given, it receives the child's peak resident memory (KiB) as the kernel keeps it for
// the child's own memory map (VmHWM), the measure the in-process rows read. Not
// ru_maxrss: that one is carried across execve, so a child forked from this (large)
// process would report this process's size as its own. VmHWM goes with the map when
// the child ends, so the child is traced and read at its exit stop, before the kernel
// frees its memory.
inline std::string run_child_or_die(const std::string& program, const std::vector<std::string>& args,
                                    long* peak_kib = nullptr)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        // Stops at the exec for the parent to ask for the exit stop.
        if (peak_kib && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            std::perror("ptrace");
            ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        std::perror("execv");
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The output is read beside the wait: a traced child stops until the parent lets it
    // go on, and a child that fills the pipe waits for a reader.
    std::string output;
    std::thread reader([&output, fd = pipe_ends[0]] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
    });
    int status = 0;
    long peak = 0;
    bool exit_stop_asked = false;
    for (;;) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFSTOPPED(status)) break;
        const int signal = WSTOPSIG(status);
        int pass_on = signal;
        if (signal == SIGTRAP && !exit_stop_asked) {
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
            exit_stop_asked = true;
            pass_on = 0;
        } else if (signal == SIGTRAP && status >> 16 == PTRACE_EVENT_EXIT) {
            peak = proc_kib("/proc/" + std::to_string(child) + "/status", "VmHWM:");
            pass_on = 0;
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass_on)));
    }
    reader.join();
    ::close(pipe_ends[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command = program;
        for (const std::string& a : args) command += " " + a;
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "error: child '%s' was killed by signal %d\n", command.c_str(), WTERMSIG(status));
        else
            std::fprintf(stderr, "error: child '%s' exited with status %d\n", command.c_str(), WEXITSTATUS(status));
        std::fprintf(stderr, "its output:\n%s\n", output.c_str());
        std::exit(1);
    }
    if (peak_kib) {
        if (peak <= 0) {
            std::fprintf(stderr, "error: no peak memory read at the exit of '%s'\n", program.c_str());
            std::exit(1);
        }
        *peak_kib = peak;
    }
    return output;
}

// The value after `key` on the first line of `text` that starts with it; ends the
// process when no line does (a child that printed no result failed).
inline double value_after_or_die(const std::string& text, const std::string& key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, key.size(), key) == 0) return std::atof(text.c_str() + at + key.size());
        at = end + 1;
    }
    std::fprintf(stderr, "error: no '%s' in the child's output:\n%s\n", key.c_str(), text.c_str());
    std::exit(1);
}

// The value in KiB of the line of a /proc/self file that starts with `key`; 0 when
// no line does.
inline long proc_self_kib(const char* file, const std::string& key)
{
    return proc_kib(std::string("/proc/self/") + file, key);
}

// The process's anonymous memory on transparent huge pages, in KiB.
inline long huge_page_kib()
{
    return proc_self_kib("smaps_rollup", "AnonHugePages:");
}

// The largest resident memory of this process so far, in KiB, as the kernel keeps
// it for the process's current memory map (VmHWM). Not getrusage's ru_maxrss: that
// one survives execve, so a child forked from a large parent reports the parent's
// size as its own peak.
inline long peak_resident_kib()
{
    return proc_self_kib("status", "VmHWM:");
}

// The heap setting of this process, as a benchmark prints it beside each side.
inline std::string heap_pages_setting()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb=1"))
        return "glibc heap on transparent huge pages (glibc.malloc.hugetlb=1)";
    return "glibc heap on default pages";
}

} // namespace pelarn::bench
