#include "materials/picture_decoder_processes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "materials/picture_decoder.h"

extern char** environ;

namespace pelarn {

namespace {

std::atomic<std::size_t> decoders_started{0};

// The program's environment for the decoder template, with the C library's heap
// asked to back its large blocks with huge pages where the system allows them on
// request: a picture's pixels, written once by the decoder, then fault in 2 MB at a
// time rather than 4 KB, which costs more than the decoding where faults are dear
// (in a virtual machine, the 8192 x 8192 PNG's decode took 1.5 s, 0.5 s so).
std::vector<std::string> decoder_environment()
{
    const std::string tunables = "GLIBC_TUNABLES=";
    const std::string huge_pages = "glibc.malloc.hugetlb=1";
    std::vector<std::string> environment;
    bool tuned = false;
    for (char** entry = environ; entry && *entry; ++entry) {
        environment.emplace_back(*entry);
        if (environment.back().compare(0, tunables.size(), tunables) == 0) {
            environment.back() += (environment.back().size() > tunables.size() ? ":" : "") + huge_pages;
            tuned = true;
        }
    }
    if (!tuned) environment.push_back(tunables + huge_pages);
    return environment;
}

std::string seconds_text(double seconds)
{
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Reaps the child `pid`, its status into `status`.
void reap(pid_t pid, int& status)
{
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// A reaped child's status as waitpid gives it, from what waitid says of it.
int status_of(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED) return (info.si_status & 0xff) << 8;
    return (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
}

// The decoders the program has taken and not yet forgotten, each by its taking: a
// number the system gives again once its process is reaped, so a taking outlives it.
// A decoder may move itself into its template's group (or another decoder's), and be
// reaped with that group by another thread than the one holding it: that reaping
// marks it here, and whoever holds it then forgets it without a signal. Every reaping
// of a process that may be a decoder taken happens under the lock, and so does every
// signal sent to a taken decoder's number: a number signalled is one not reaped.
struct held_decoder {
    std::uint64_t taking = 0;
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
};

std::mutex held_lock;
std::vector<held_decoder> held;
std::uint64_t last_taking = 0;

held_decoder* held_entry(std::uint64_t taking)
{
    for (held_decoder& entry : held)
        if (entry.taking == taking) return &entry;
    return nullptr;
}

void forget_held(std::uint64_t taking)
{
    held.erase(std::remove_if(held.begin(), held.end(), [taking](const held_decoder& e) { return e.taking == taking; }),
               held.end());
}

// Under held_lock: ends `pid`, a child of the program's not yet reaped, with every
// process of the group it leads (what it made beside itself: the group exists only if
// it made it, as its number is still its own), and reaps it and every child of the
// program's among them, marking taken decoders reaped. Through its process descriptor
// `handle` where it has one: a descriptor that says the process is gone leaves it
// gone, not signalled and not reaped by a number that may be another's now. Its
// status into `status`; false where it was gone.
bool end_and_reap_locked(pid_t pid, int handle, int& status)
{
    status = 0;
    if (handle < 0 || ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) != 0) {
        if (handle >= 0 && errno == ESRCH) return false;
        ::kill(pid, SIGKILL);
    }
    bool leader_reaped = false;
    for (;;) {
        // Again before each wait: nothing joins the group unseen while it is reaped.
        ::kill(-pid, SIGKILL);
        siginfo_t info{};
        if (::waitid(P_PGID, static_cast<id_t>(pid), &info, WEXITED) != 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (info.si_pid == pid) {
            status = status_of(info);
            leader_reaped = true;
        }
        for (held_decoder& entry : held)
            if (!entry.reaped && entry.pid == info.si_pid) {
                entry.reaped = true;
                entry.status = status_of(info);
            }
    }
    // One that left its own group is reaped by its number, still its own.
    if (!leader_reaped) reap(pid, status);
    return true;
}

// Whether `pid` is a child of the program's not yet reaped, asked without waiting or
// reaping (another process gives ECHILD); `info.si_pid` is then `pid` where it has
// ended, else 0.
bool unreaped_child(pid_t pid, siginfo_t& info)
{
    info = siginfo_t{};
    int asked = -1;
    while ((asked = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 && errno == EINTR) {}
    return asked == 0;
}

bool unreaped_child(pid_t pid)
{
    siginfo_t info;
    return unreaped_child(pid, info);
}

// Ends a child and reaps it, with the group it leads: a template with every decoder it
// made that was not taken, a decoder with whatever it made beside itself. A decoder
// reaped already with a group is forgotten. The status of `process` into `status`.
void end_child(child_process& process, int& status)
{
    status = 0;
    if (process.pid > 0) {
        const std::lock_guard<std::mutex> hold(held_lock);
        const held_decoder* entry = process.taking ? held_entry(process.taking) : nullptr;
        if (entry && entry->reaped)
            status = entry->status;
        else if (!process.taking || entry)
            end_and_reap_locked(process.pid, process.handle, status);
        if (process.taking) forget_held(process.taking);
    }
    if (process.handle >= 0) ::close(process.handle);
    process.handle = -1;
    process.pid = -1;
    process.taking = 0;
}

// Takes process `pid`, which named itself to answer the request just sent, for a
// decoder of the template `maker`'s: only where it is a child of the program's not yet
// reaped, in the template's group and not the template. It leaves the group. False,
// with nothing signalled, where it is not; the template's end then ends it, if it is
// in the group.
bool take_decoder(pid_t pid, const child_process& maker, child_process& taken)
{
    if (pid <= 0 || pid == maker.pid) return false;
    if (!unreaped_child(pid) || ::getpgid(pid) != maker.pid || ::setpgid(pid, pid) != 0) return false;
    // Where the system refuses process descriptors (too old, or a filter of system
    // calls that predates them), the decoder is held by its number.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const std::lock_guard<std::mutex> hold(held_lock);
    held_decoder entry;
    entry.taking = ++last_taking;
    entry.pid = pid;
    held.push_back(entry);
    taken.pid = pid;
    taken.handle = handle >= 0 ? handle : -1;
    taken.taking = entry.taking;
    return true;
}

// Ends and reaps the sender `pid` of a naming that answered the request just sent and
// was not taken, where it left the group of the template `maker` (which would end it):
// a child of the program's not yet reaped that no picture holds.
void end_stray(pid_t pid, const child_process& maker)
{
    if (pid <= 0 || pid == maker.pid) return;
    const std::lock_guard<std::mutex> hold(held_lock);
    for (const held_decoder& entry : held)
        if (!entry.reaped && entry.pid == pid) return;
    if (!unreaped_child(pid) || ::getpgid(pid) == maker.pid) return;
    int status = 0;
    end_and_reap_locked(pid, -1, status);
}

// What is wrong with a template's naming of `size` bytes, as a refusal says it; empty
// where its form is right.
std::string wrong_in_naming(receipt got, std::size_t size, const message_details& details)
{
    if (got == receipt::malformed && details.descriptors > 1)
        return "its template sent " + count_text(details.descriptors) + " descriptors with a naming";
    const std::size_t sent = details.sent_size > 0 ? details.sent_size : size;
    if (got == receipt::malformed || sent != sizeof(decoder_made))
        return "its template sent a naming of " + count_text(sent) + " bytes, where a naming takes " +
               count_text(sizeof(decoder_made));
    if (details.descriptors > 0) return "its template sent a descriptor with a naming";
    return std::string();
}

// The template: one process of the decoder executable, started by the program, that
// forks decoders. Asked by one thread at a time; a copy of the program made by fork
// (a test's death test, a script's os.fork) forgets the template of the program it
// was copied from and starts its own.
class decoder_template {
public:
    ~decoder_template()
    {
        // A template whose socket closes ends by itself.
        if (socket_ >= 0 && owner_ == ::getpid()) ::close(socket_);
    }

    bool start(const std::string& program, std::string& fault)
    {
        const std::lock_guard<std::timed_mutex> hold(lock_);
        return start_locked(program, fault);
    }

    // A template that ended since it was last asked (killed from outside), or that
    // answered an earlier request, is replaced once, and asked again; one that named
    // its decoder wrongly is ended, and the picture refused; one that has not answered
    // by the deadline (stopped, or stuck) is ended and replaced for the next picture,
    // and this one is refused as late. A template is ended with every decoder it made
    // and the program did not take.
    bool make_decoder(const std::string& program, const picture_deadline& deadline, decoder_process& process,
                      std::string& fault)
    {
        std::unique_lock<std::timed_mutex> hold(lock_, std::defer_lock);
        if (!hold.try_lock_until(deadline.at)) {
            fault = deadline.late;
            return false;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!start_locked(program, fault)) return false;
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
                fault = std::string("no picture decoder could be started: ") + std::strerror(errno);
                return false;
            }
            decoder_wanted wanted;
            wanted.sequence = ++sequence_;
            const bool sent = send_message(socket_, &wanted, sizeof wanted, nullptr, 0, ends[1], deadline.at);
            ::close(ends[1]);
            std::string wrong;
            const heard got = sent ? hear_naming(wanted.sequence, ends[0], deadline.at, process, wrong)
                                   : deadline_clock::now() >= deadline.at ? heard::late : heard::ended;
            if (got == heard::taken) {
                ++decoders_started;
                process.socket = ends[0];
                process.program = program;
                return true;
            }
            ::close(ends[0]);
            int status = 0;
            end_locked(status);
            if (got == heard::late) {
                // The replacement starts now, so that the next picture finds it ready;
                // one that cannot start says so then.
                std::string unused;
                start_locked(program, unused);
                fault = deadline.late;
                return false;
            }
            if (got == heard::ended) wrong = "its template " + ending_of(status);
            fault = "the picture decoder \"" + program + "\" could not be started: " + wrong;
            // A template that misnamed its decoder would misname the next one too.
            if (got == heard::wrong) return false;
        }
        return false;
    }

private:
    // What became of a request for a decoder: its decoder taken; a naming that was
    // wrong, or answered an earlier request; the template's socket closed; the
    // deadline passed.
    enum class heard { taken, wrong, stale, ended, late };

    // Waits for the naming that answers request `sequence` on the template's socket,
    // and takes the decoder it names into `process`. Else `wrong` says what went
    // wrong, where the template or its decoder did: a naming of another form or of
    // another request, a naming of a process that is not a decoder it made, or the
    // decoder's socket closed by all that held it (the template's copy, the decoder
    // made) before the decoder named itself. Nothing a naming says is acted on but the
    // taking of the decoder that sent it.
    heard hear_naming(std::uint64_t sequence, int decoder_socket, deadline_clock::time_point deadline,
                      decoder_process& process, std::string& wrong)
    {
        // A decoder names itself within tens of microseconds: looked for awake first.
        auto spin = std::chrono::microseconds(200);
        for (;;) {
            decoder_made made;
            std::size_t size = 0;
            int carried = -1;
            message_details details;
            const receipt got =
                receive_message(socket_, &made, sizeof made, size, carried, deadline_clock::now(), spin, &details);
            spin = std::chrono::microseconds(0);
            if (carried >= 0) ::close(carried);
            if (got == receipt::ended) return heard::ended;
            if (got != receipt::late) {
                wrong = wrong_in_naming(got, size, details);
                if (!wrong.empty()) return heard::wrong;
                if (made.sequence != sequence) {
                    wrong = "its template answered out of turn";
                    return heard::stale;
                }
                if (made.pid <= 0)
                    wrong = "its template made no decoder";
                else if (made.pid != details.sender || !take_decoder(static_cast<pid_t>(made.pid), template_, process))
                    wrong = "its template named process " + std::to_string(made.pid) + ", which is not a decoder it made";
                if (wrong.empty()) return heard::taken;
                // The sender answered this request: a decoder the template made, whose
                // number is its own until the program reaps it.
                end_stray(static_cast<pid_t>(details.sender), template_);
                return heard::wrong;
            }
            const auto now = deadline_clock::now();
            if (now >= deadline) return heard::late;
            pollfd watched[2] = {{socket_, POLLIN, 0}, {decoder_socket, POLLRDHUP, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            if (::poll(watched, 2, static_cast<int>(std::min<long long>(left, 1 << 30))) > 0 && watched[0].revents == 0 &&
                watched[1].revents != 0) {
                // Looked at once more: a naming sent just before the decoder ended.
                pollfd naming{socket_, POLLIN, 0};
                if (::poll(&naming, 1, 0) != 0) continue;
                wrong = "its decoder ended before naming itself";
                return heard::wrong;
            }
        }
    }

    bool start_locked(const std::string& program, std::string& fault)
    {
        if (owner_ != ::getpid()) {
            if (socket_ >= 0) ::close(socket_);
            socket_ = -1;
            template_ = child_process();
            owner_ = ::getpid();
        }
        if (socket_ >= 0 && program == program_) return true;
        int unused = 0;
        end_locked(unused);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            fault = std::string("no picture decoder could be started: ") + std::strerror(errno);
            return false;
        }
        // Each message the template's decoders send names its sender.
        const int on = 1;
        ::setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
        // The template keeps its socket as standard input, the standard outputs, and
        // nothing else of the program's: no file, no window connection, no decoder's
        // socket. It leads a process group of its own, where its decoders start.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        std::vector<std::string> environment = decoder_environment();
        std::vector<char*> entries;
        for (std::string& entry : environment) entries.push_back(&entry[0]);
        entries.push_back(nullptr);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, entries.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (error != 0) {
            ::close(ends[0]);
            fault = "the picture decoder \"" + program + "\" could not be started: " + std::strerror(error);
            return false;
        }
        template_.pid = pid;
        socket_ = ends[0];
        program_ = program;
        return true;
    }

    // Ends the template with every decoder it made that the program did not take,
    // however far each got; the template's status into `status`.
    void end_locked(int& status)
    {
        end_child(template_, status);
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

    std::timed_mutex lock_;
    child_process template_;
    int socket_ = -1;
    std::string program_;
    std::uint64_t sequence_ = 0;
    pid_t owner_ = ::getpid();
};

decoder_template& the_template()
{
    static decoder_template running;
    return running;
}

} // namespace

picture_deadline deadline_after(double time_limit)
{
    const auto limit = std::chrono::duration_cast<deadline_clock::duration>(std::chrono::duration<double>(time_limit));
    return {deadline_clock::now() + limit,
            "the picture decoder took longer than " + seconds_text(time_limit) + " seconds reading it", limit};
}

std::string ending_of(int status)
{
    if (!WIFSIGNALED(status)) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    const char* name = ::strsignal(signal);
    return "ended with signal " + std::to_string(signal) + " (" + (name ? name : "unknown") + ")";
}

bool wait_for_end(child_process& process, deadline_clock::time_point deadline, int& status)
{
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(held_lock);
            const held_decoder* entry = process.taking ? held_entry(process.taking) : nullptr;
            bool ended = process.taking && (!entry || entry->reaped);
            if (ended) {
                status = entry ? entry->status : 0;
            } else if (siginfo_t info; unreaped_child(process.pid, info)) {
                // Ended: reaped with what it made beside itself. Signalled by its number,
                // which it keeps as a child not yet reaped.
                ended = info.si_pid == process.pid && end_and_reap_locked(process.pid, -1, status);
            } else {
                // Reaped by no one the program knows of: gone, its status unknown.
                status = 0;
                ended = true;
            }
            if (ended) {
                if (process.taking) forget_held(process.taking);
                if (process.handle >= 0) ::close(process.handle);
                process.handle = -1;
                process.pid = -1;
                process.taking = 0;
                return true;
            }
        }
        const auto now = deadline_clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // Without a process descriptor, the status is looked at every millisecond.
        pollfd watched{process.handle, POLLIN, 0};
        ::poll(process.handle >= 0 ? &watched : nullptr, process.handle >= 0 ? 1 : 0,
               process.handle >= 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 1);
    }
}

void end_process(child_process& process)
{
    int status = 0;
    end_child(process, status);
}

bool process_reaped(const child_process& process)
{
    if (!process.taking) return false;
    const std::lock_guard<std::mutex> hold(held_lock);
    const held_decoder* entry = held_entry(process.taking);
    return !entry || entry->reaped;
}

void end_decoder(decoder_process& process)
{
    if (process.socket >= 0) ::close(process.socket);
    process.socket = -1;
    end_process(process);
}

bool start_decoder_template(const std::string& program, std::string& fault)
{
    return the_template().start(program, fault);
}

bool make_decoder(const std::string& program, const picture_deadline& deadline, decoder_process& process,
                  std::string& fault)
{
    return the_template().make_decoder(program, deadline, process, fault);
}

std::size_t picture_decoders_started()
{
    return decoders_started.load();
}

} // namespace pelarn
