// Under LeakSanitizer: Python does not free everything it allocated when it is
// finalised, pybind11 keeps the records of the classes and functions registered in
// modules that outlive that point, and the toolkit's libraries (fontconfig, D-Bus,
// GLib) keep caches for the process. None is the program's to free; every other leak
// is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3.11\n"
           "leak:pybind11::\n"
           "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n";
}
