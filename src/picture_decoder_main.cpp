// The picture decoder executable (see materials/picture_decoder.h): started by the
// program with a socket as its standard input, it runs as the template that forks a
// decoder for each one the program asks for, each decoding pictures with the
// toolkit's handlers. It ends when the socket closes, which it does when the program
// ends, however it ends. It needs no display: only the toolkit's base services start.
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"

namespace {

// The toolkit's debug checks report and the decoding goes on, as in the program.
void report_toolkit_assert(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message)
{
    wxLogDebug("%s:%d: %s: %s %s", file, line, function, condition, message);
}

} // namespace

int main()
{
    wxApp::SetInitializerFunction(nullptr);
    // The decoder takes no arguments, and the toolkit needs none: given the program's
    // path, it would warn on standard error of a folder name that is not UTF-8.
    wxInitializer base;
    if (!base.IsOk()) return 1;
    wxSetAssertHandler(&report_toolkit_assert);
    pelarn::ensure_image_handlers();
    return pelarn::run_picture_decoder_template(STDIN_FILENO, &pelarn::decode_picture_in_process);
}
