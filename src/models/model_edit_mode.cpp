/*
 * Forwards each mode query to one shared, replaceable function object.
 */
#include "models/model_edit_mode.h"

namespace pelarn {

namespace {

boost::function<int()>& source_function()
{
    // Built on first use, so static initialisation order elsewhere does not matter.
    static boost::function<int()> source;
    return source;
}

} // namespace

int model_edit_mode::current()
{
    const boost::function<int()>& source = source_function();
    return source ? source() : models;
}

void model_edit_mode::set_source(boost::function<int()> source)
{
    source_function() = std::move(source);
}

} // namespace pelarn
