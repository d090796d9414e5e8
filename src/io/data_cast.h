// The cast of a resolved reference to the class its reader asks for, without
// needing the full document_data class for the plain case.
#pragma once
#include <type_traits>

namespace pelarn {

class document_data;

// Null when the object is of another class.
template <class T>
T* data_cast(document_data* data)
{
    if constexpr (std::is_same_v<T, document_data>)
        return data;
    else
        return dynamic_cast<T*>(data);
}

} // namespace pelarn
