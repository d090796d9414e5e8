// What the connect_ methods of the scripting modules return.
//
// A plain signal connection serves the signals of objects that live as long as the
// process (history, application, commands). `document_data_event_connection` serves
// the signals of document items, which can leave the document while a script still
// holds the connection: once its item has left, it reports itself not connected and
// ignores `disconnect` (the handler stays on the item's signal, which goes with the
// item). Every copy watches the document for itself. Dropping either kind never
// cuts the handler's link.
#pragma once
#include <boost/signals2/connection.hpp>

#include "python/document_item_watch.h"

namespace pelarn::py {

class document_data_event_connection : public boost::signals2::connection {
public:
    document_data_event_connection(const boost::signals2::connection& handler, document_data* data)
        : boost::signals2::connection(handler), watch_(data)
    {
    }
    virtual ~document_data_event_connection() = default;

    // Nothing once the item has left the document.
    void disconnect() const
    {
        if (watch_.item()) boost::signals2::connection::disconnect();
    }
    // False once the item has left the document.
    bool connected() const { return watch_.item() != nullptr && boost::signals2::connection::connected(); }
    document_data* data() const { return watch_.item(); }

private:
    document_item_watch watch_;
};

} // namespace pelarn::py
