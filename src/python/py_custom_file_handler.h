// A document file format written in Python: every operation reads an attribute of the
// script's object (`file_type`, `file_type_for_user`, `load_supported`,
// `save_supported`) or calls one of its methods (`save(path)`, `load(path,
// importing)`), afresh on every call, so a script may change them at any time.
//
// Rule: a Python failure never escapes as a Python error. Attribute reads print it
// and give "" or false (such a handler is never picked); `save` and `load` print it
// and throw std::runtime_error "Failed to save `path`" / "Failed to load `path`".
// While the object's code runs the document counts as busy (see script_guards.h):
// the document may be walking its handler list, so the script cannot remove
// handlers or start a new document from there.
#pragma once
#include <string>

#include "io/file_handler.h"
#include "python/script_reference.h"
#include "python/scripting_modules.h"

namespace pelarn::py {

class PELARN_SCRIPT_EXPORT py_custom_file_handler : public file_handler {
public:
    explicit py_custom_file_handler(PyObject* handler);
    ~py_custom_file_handler() override;

    std::string file_type() const override;
    std::string file_type_for_user() const override;
    bool load_supported() const override;
    bool save_supported() const override;
    void save(const std::string& path) override;
    void load(const std::string& path, bool importing) override;

    // The script's object (null once released at exit).
    PyObject* handler() const { return handler_.get(); }

private:
    std::string text_attribute(const char* name) const;
    bool flag_attribute(const char* name) const;

    script_reference handler_;
};

} // namespace pelarn::py
