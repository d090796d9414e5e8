// The leak checker's exceptions and its quiet default, linked into the program and
// every test program of a build with the address or leak sanitizer, and into no other
// build. The checker asks the executable itself for them, so each one links them: a
// definition in one of our shared libraries would lose to the runtime's own empty one.
//
// Each line names memory that a library keeps to the end of the process or never
// frees, matched by its library or its pybind11 function (those libraries are built
// without frame pointers, so a report often shows only the one frame inside the
// library). Every other leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return
        // The interpreter does not free everything it allocated when it is finalised.
        "leak:libpython3.11\n"
        // pybind11 keeps the records of the classes, functions and enum values of
        // modules that outlive the interpreter's finalisation.
        "leak:pybind11::\n"
        // fontconfig's font set and pattern cache live as long as the process.
        "leak:libfontconfig\n"
        // D-Bus and GLib keep a few blocks of the toolkit's session for the process.
        "leak:libdbus-1\n"
        "leak:libglib-2.0\n"
        // Mesa's software driver never frees a buffer it makes for every context that
        // enters GL_SELECT mode, even when the context is destroyed.
        "leak:swrast_dri.so\n";
}

// The matched exceptions are not listed at exit: the program's standard error holds
// only its own lines (LSAN_OPTIONS=print_suppressions=1 brings the list back).
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
