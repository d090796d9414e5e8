// Helpers of the renderer and effect tests: an in-memory document part to save
// into and read from, a renderer whose stop flag a test can raise, and an
// event recorder.
#pragma once
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "core/event_args.h"
#include "io/document_serializer.h"
#include "rendering/pelarn_renderer.h"
#include "util/xml_document.h"
#include "util/xml_string.h"

namespace pelarn::test {

// One element of an in-memory document: write into it, then read it back.
class memory_part {
public:
    memory_part()
        : file_("urn:pelarn:document", "pelarn-document"), element_(&append_element(file_.root(), "static-object"))
    {
    }

    document_serializer writer() const { return document_serializer(element_, nullptr, true); }
    document_serializer reader() const { return document_serializer(element_, nullptr, false); }

    // The text of the property element of that name inside `sub_object` (the part
    // itself when empty); "<absent>" when there is none.
    std::string property_text(const std::string& name, const std::string& sub_object = std::string()) const
    {
        xercesc::DOMElement* owner = element_;
        if (!sub_object.empty()) owner = reader().find_element("sub-object", sub_object);
        if (!owner) return "<absent>";
        xercesc::DOMElement* e = document_serializer(owner, nullptr, false).find_element("property", name);
        return e ? to_utf8(e->getTextContent()) : "<absent>";
    }

    // Replaces the text of an existing property element.
    void set_property_text(const std::string& name, const std::string& text)
    {
        xercesc::DOMElement* e = reader().find_element("property", name);
        if (e) e->setTextContent(xml_string(text).c_str());
    }

    void remove_property(const std::string& name)
    {
        if (xercesc::DOMElement* e = reader().find_element("property", name)) element_->removeChild(e)->release();
    }

private:
    xml_document file_;
    xercesc::DOMElement* element_;
};

// A renderer whose stop flag a test raises as a running render's `stop` would.
class stoppable_renderer : public pelarn_renderer {
public:
    using pelarn_renderer::set_stop_requested;
};

// The events of one property signal, in order.
class event_recorder {
public:
    explicit event_recorder(property_signal& signal)
        : connection_(signal.connect([this](const property_event_args& e) { events.push_back(e); }))
    {
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& e : events) result.push_back(e.name());
        return result;
    }

    std::vector<property_event_args> events;

private:
    boost::signals2::scoped_connection connection_;
};

} // namespace pelarn::test
