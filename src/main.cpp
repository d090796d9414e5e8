// Program entry. The application object takes over once the shell is built; until
// then the program only reports what it is.
#include <cstdio>

int main(int, char**)
{
    std::printf("pelarn 0.1: the application shell is not built yet; run the tests with scripts/build.sh test\n");
    return 0;
}
