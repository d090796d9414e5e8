// A named document-wide singleton: saved with every document, reset when a new
// document starts, found by name through the application's registry.
#pragma once
#include <string>

namespace pelarn {

class document_serializer;

class static_object {
public:
    virtual ~static_object() = default;
    virtual std::string name() const = 0;
    virtual void serialize(document_serializer& s) = 0;
    virtual void reset() = 0;
};

} // namespace pelarn
