#include "io/sub_object_list_serializer.h"

#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "io/document_serializer.h"
#include "io/dom_nodes.h"
#include "util/error.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

document_serializer sub_object_list_serializer::add()
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    return document_serializer(&append_element(*list_, document_file::sub_object_tag), handler_, true);
}

int sub_object_list_serializer::count() const
{
    if (!list_) PELARN_THROW(std::logic_error, "no items");
    return static_cast<int>(list_->getChildNodes()->getLength());
}

bool sub_object_list_serializer::has_more() const
{
    return list_ && dom_nodes::element_from(dom_nodes::node_after(list_, current_));
}

document_serializer sub_object_list_serializer::next()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    DOMElement* e = dom_nodes::element_from(dom_nodes::node_after(list_, current_));
    if (!e) PELARN_THROW(std::logic_error, "no more item");
    if (!dom_nodes::has_tag(*e, xml_string(document_file::sub_object_tag).c_str()))
        PELARN_THROW(std::runtime_error, "invalid element found");
    current_ = e;
    return document_serializer(e, handler_, false);
}

} // namespace pelarn
