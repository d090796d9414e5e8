// The program without windows: `pelarn DOCUMENT --render` opens the document, renders
// it with its own renderer settings and camera, and writes the image beside it as the
// renderer's own file (the document's path followed by ".exr"). It needs no display,
// asks nothing, and leaves "config.xml" and the recent files as they were.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace pelarn {

// Exit codes of the command-line render.
constexpr int render_succeeded = 0;
constexpr int render_failed = 1;
// Ctrl-C, SIGTERM or SIGHUP (the shells' code of a run ended by SIGINT): the workers stop,
// "interrupted" is printed, and the image beside the document is left as it was.
// A second signal ends the process at once.
constexpr int render_interrupted = 130;

// From here on Ctrl-C, SIGTERM and SIGHUP are noted, not the end of the process: the
// render that follows ends with render_interrupted, and a second signal ends the
// process at once, the temporary file of a picture being written removed first. A
// signal the program was started with ignored stays ignored (`nohup` keeps a render
// going after its user logs out). The program entry calls it first on the --render
// road, so that a signal while the program starts ends the run as one during the
// render does; the render calls it too. Once per process.
void catch_render_interrupts();

// `arguments` is the whole command line, the program path first; the document must be
// the first argument. Progress lines and any failure ("error: " and the text) go to
// `messages`. The toolkit's base services must be initialised (no application window
// object); the XML library is initialised here.
int render_from_command_line(const std::vector<std::string>& arguments, std::ostream& messages);

} // namespace pelarn
