// A reference to a Python object kept by C++ code: the callable behind a signal
// slot or a script command, a namespace of the interpreter.
//
// Rule: every such reference is one of these, never a bare pybind11 object. Slots
// and commands live in singletons and document items that are destroyed after the
// interpreter has been finalised at exit; releasing a Python object then would touch
// freed interpreter memory. All living references are linked in one list, and
// `release_all` drops them before Python is finalised; a released reference is
// empty, and calling through it does nothing.
//
// Not thread-safe: references are made, copied and destroyed on the interpreter's
// thread only. The header names no Python header, so slot types can carry it cheaply.
#pragma once

struct _object;
typedef struct _object PyObject;

namespace pelarn::py {

class script_reference {
public:
    // Every reference, empty ones included, is linked from construction to
    // destruction; assignment only changes what it holds.
    script_reference() { link(); }
    // Takes a new reference to `object` (which may be null).
    explicit script_reference(PyObject* object);
    script_reference(const script_reference& other);
    script_reference& operator=(const script_reference& other);
    ~script_reference();

    // Null when empty or released.
    PyObject* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Drops every living reference (the interpreter does it just before finalising).
    static void release_all();
    // How many references are linked: for tests of the release at exit.
    static int count();

private:
    void link();
    void unlink();
    void release();

    PyObject* object_ = nullptr;
    script_reference* previous_ = nullptr;
    script_reference* next_ = nullptr;
};

} // namespace pelarn::py
