// The test programs' shared precompiled header is built with this program, whose
// compile options equal theirs; it is never run.
int main() { return 0; }
