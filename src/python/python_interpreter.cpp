#include "python/python_interpreter.h"

namespace pelarn {

python_interpreter& python_interpreter::instance()
{
    static python_interpreter interpreter;
    return interpreter;
}

} // namespace pelarn
