// ComPtr<I>: _com_ptr_t for any interface that has a __uuidof. MinGW's comdef.h defines no
// IxxxPtr typedefs under GCC, and its __uuidof is no constant expression, so the IID comes
// through a getter.
#pragma once
#include <comdef.h>
#include <comip.h>

template <class Interface>
const IID& IidOf() {
    return __uuidof(Interface);
}

template <class Interface>
using ComPtr = _com_ptr_t<_com_IIID_getter<Interface, IidOf<Interface>>>;
