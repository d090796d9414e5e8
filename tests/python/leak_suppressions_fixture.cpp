// Under LeakSanitizer: Python does not free everything it allocated when it is
// finalised, and pybind11 keeps the records of the classes and functions registered
// in modules that outlive that point. Neither is the program's to free; every other
// leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3.11\n"
           "leak:pybind11::\n";
}
