// The root of every class that must be known, or created, by its class name at run
// time, and the process-wide registry of those names.
#pragma once
#include <string>

namespace pelarn {

class object;

struct type_record {
    const char* name;           // the literal given to the initializer; never copied
    object* (*factory)();       // null for an abstract class
};

// Inserts the record under its name; a name already present keeps its first record.
void register_type(const type_record* record);

// The registered record of a class name (case-sensitive), or null.
const type_record* find_type(const std::string& name);

class object {
public:
    virtual ~object() = default;
    virtual const type_record* type() const;
};

namespace detail {
class type_initializer_base {
public:
    type_initializer_base(const char* name, object* (*factory)());
    virtual ~type_initializer_base() = default;
    type_initializer_base(const type_initializer_base&) = delete;
    type_initializer_base& operator=(const type_initializer_base&) = delete;

    const type_record* record() const { return &record_; }

private:
    type_record record_;
};
} // namespace detail

// One static instance per registered class, constructed with the class's own name.
template <class T>
class type_initializer : public detail::type_initializer_base {
public:
    explicit type_initializer(const char* name) : type_initializer_base(name, &create) {}

private:
    static object* create() { return new T; }
};

template <class T>
class abstract_type_initializer : public detail::type_initializer_base {
public:
    explicit abstract_type_initializer(const char* name) : type_initializer_base(name, nullptr) {}
};

} // namespace pelarn

// Declares the `type` override of a registered class; pair with PELARN_REGISTER_TYPE
// or PELARN_REGISTER_ABSTRACT_TYPE in the class's .cpp file.
#define PELARN_DECLARE_TYPE() const ::pelarn::type_record* type() const override

#define PELARN_REGISTER_TYPE(cls)                                                         \
    namespace {                                                                          \
    const ::pelarn::type_initializer<cls> cls##_type_initializer(#cls);                  \
    }                                                                                    \
    const ::pelarn::type_record* cls::type() const { return cls##_type_initializer.record(); }

#define PELARN_REGISTER_ABSTRACT_TYPE(cls)                                                \
    namespace {                                                                          \
    const ::pelarn::abstract_type_initializer<cls> cls##_type_initializer(#cls);         \
    }                                                                                    \
    const ::pelarn::type_record* cls::type() const { return cls##_type_initializer.record(); }
