#include "python/script_reference.h"

#include <Python.h>

namespace pelarn::py {

namespace script_reference_detail {
script_reference* first_reference = nullptr;
int reference_count = 0;
} // namespace script_reference_detail

script_reference::script_reference(PyObject* object) : object_(object)
{
    Py_XINCREF(object_);
    link();
}

script_reference::script_reference(const script_reference& other) : object_(other.object_)
{
    Py_XINCREF(object_);
    link();
}

script_reference& script_reference::operator=(const script_reference& other)
{
    if (this != &other) {
        Py_XINCREF(other.object_);
        release();
        object_ = other.object_;
    }
    return *this;
}

script_reference::~script_reference()
{
    release();
    unlink();
}

void script_reference::release()
{
    PyObject* object = object_;
    object_ = nullptr;
    // After finalising, `release_all` has emptied every reference; the test only
    // guards against a reference made by mistake while Python was down.
    if (object && Py_IsInitialized()) Py_DECREF(object);
}

void script_reference::link()
{
    using namespace script_reference_detail;
    next_ = first_reference;
    if (next_) next_->previous_ = this;
    first_reference = this;
    ++reference_count;
}

void script_reference::unlink()
{
    using namespace script_reference_detail;
    if (previous_) previous_->next_ = next_;
    else first_reference = next_;
    if (next_) next_->previous_ = previous_;
    --reference_count;
}

void script_reference::release_all()
{
    // Releasing one object may run a destructor that destroys other references
    // (a namespace holding a slot's owner): walk again until a pass finds none left.
    bool released = true;
    while (released) {
        released = false;
        for (script_reference* r = script_reference_detail::first_reference; r; r = r->next_) {
            if (r->object_) {
                r->release();
                released = true;
                break;
            }
        }
    }
}

int script_reference::count() { return script_reference_detail::reference_count; }

} // namespace pelarn::py
