// The processes of picture_decoder (see picture_decoder.h): the decoder template and
// the decoders it makes, how the program takes a decoder for its own, and the one
// way it signals and reaps them.
//
// The rule: the program signals a process only while it knows it for one it made.
// - The template is spawned by the program, the leader of a process group of its own;
//   every decoder it forks starts in that group and is the program's child. The group
//   is the template's until the program reaps the template, which it does only when
//   it ends them together: so ending the template's group ends every decoder it made
//   that the program has not taken, whatever the template or its decoders said or did
//   not say (named themselves wrongly, twice, late, never), and reaping the group
//   reaps them all. No other process is in the group.
// - A naming is acted on only where it answers the request just sent: a decoder named
//   by a naming that came late or twice may have been reaped since, and its number
//   given to another process. A naming of another request is the template's fault: it
//   is ended, with its group.
// - The program takes a decoder only where the naming's sender, as the system says,
//   is the process it names, a child of the program's not yet reaped, in the
//   template's group and not the template, and not already taken; it then leaves the
//   group, so that the template's end no longer ends it. From then on it is signalled
//   through its process descriptor where the system gives one, else by its number:
//   a child not yet reaped keeps its number, and it is reaped by the one who took it,
//   or with the template's group, if it went back into it (as only a decoder taken
//   over by a picture would): the program then forgets it, and no number of it is
//   signalled again. A process descriptor that says its process is gone is believed.
// - Every decoder the program hears of is reaped: one that named itself for the
//   request just sent but had left the template's group (setpgid, setsid) is ended
//   and reaped on the spot, and a decoder is ended with the group it leads, so what
//   it made beside itself (children of the program's too) goes with it.
#pragma once
#include <cstdint>
#include <string>

#include <sys/types.h>

#include "materials/picture_decoder_protocol.h"

namespace pelarn {

// A child process of the program's: the template, or a decoder taken.
struct child_process {
    pid_t pid = -1;
    // Its process descriptor; -1 where the system gives none (refused, or too old).
    int handle = -1;
    // For a decoder, which taking of a decoder it is (0 for the template): the program
    // knows whether it has been reaped by that, not by its number.
    std::uint64_t taking = 0;
};

// A decoder the program took, with the socket it serves requests on.
struct decoder_process : child_process {
    int socket = -1;
    std::string program;
    std::uint64_t sequence = 0;
};

// When a picture's time runs out, and what its refusal then says. Every wait for it,
// for the template's decoder as for the decoder's answer, ends by then.
struct picture_deadline {
    deadline_clock::time_point at;
    std::string late;
    deadline_clock::duration limit{};
};

picture_deadline deadline_after(double time_limit);

// How a process ended, as the refusals say it: "ended with signal 11 (Segmentation
// fault)", "ended with exit code 7".
std::string ending_of(int status);

// Waits until `process` has ended, at most until the deadline, and reaps it, its
// status into `status`; false when it still runs.
bool wait_for_end(child_process& process, deadline_clock::time_point deadline, int& status);

// Ends `process` (killed, stopped or not) and reaps it, unless it has been reaped.
void end_process(child_process& process);

// Whether the decoder `process` has been reaped already (with its template's group):
// it is gone, and ending it only forgets it.
bool process_reaped(const child_process& process);

// Closes the decoder's socket, ends it and reaps it.
void end_decoder(decoder_process& process);

// Starts the decoder template of `program` if none runs, in the background; false
// with `fault` when it cannot be started.
bool start_decoder_template(const std::string& program, std::string& fault);

// A fresh decoder of `program`, its process the program's child, made by the
// picture's deadline; false with `fault` saying why not.
bool make_decoder(const std::string& program, const picture_deadline& deadline, decoder_process& process,
                  std::string& fault);

} // namespace pelarn
