#include "io/reflist_serializer.h"

#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "io/dom_nodes.h"
#include "util/error.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

void reflist_writer_base::add_data(const document_data* item)
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    set_text(append_element(*list_, document_file::refitem_tag), document_serializer::reference_text(item));
}

bool reflist_reader_base::has_more() const
{
    return list_ && dom_nodes::node_after(list_, current_);
}

document_data* reflist_reader_base::next_data()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    DOMNode* n = dom_nodes::node_after(list_, current_);
    if (!n) PELARN_THROW(std::logic_error, "no more item");
    if (n->getNodeType() != DOMNode::ELEMENT_NODE)
        PELARN_THROW(std::runtime_error, "not a element node found in <reflist>");
    auto* e = static_cast<DOMElement*>(n);
    if (!dom_nodes::has_tag(*e, xml_string(document_file::refitem_tag).c_str()))
        PELARN_THROW(std::runtime_error, "invalid element found");
    const std::string text = text_of(*e);
    // The position moves only once the item has been read, also when loading the
    // object it names fails.
    document_data* result = nullptr;
    if (text != document_file::null_text && handler_) result = handler_->resolve_id(text);
    current_ = e;
    return result;
}

} // namespace pelarn
