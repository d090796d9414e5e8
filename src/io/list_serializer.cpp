#include "io/list_serializer.h"

#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "io/dom_nodes.h"
#include "util/error.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

void list_serializer_base::add_text(const std::string& text)
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    set_text(append_element(*list_, document_file::item_tag), text);
}

int list_serializer_base::count() const
{
    if (!list_) PELARN_THROW(std::logic_error, "no items");
    return static_cast<int>(list_->getChildNodes()->getLength());
}

bool list_serializer_base::has_more() const
{
    return list_ && dom_nodes::element_from(dom_nodes::node_after(list_, current_));
}

std::string list_serializer_base::next()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    DOMElement* e = dom_nodes::element_from(dom_nodes::node_after(list_, current_));
    if (!e) PELARN_THROW(std::logic_error, "no more item");
    if (!dom_nodes::has_tag(*e, xml_string(document_file::item_tag).c_str()))
        PELARN_THROW(std::runtime_error, "invalid element found");
    current_ = e;
    return text_of(*e);
}

} // namespace pelarn
