#include "Events.h"

#include <algorithm>

namespace ferncad {

void FireEvent(const CComDynamicUnkArray& sinks, DISPID id, std::vector<_variant_t> args) {
    // DISPPARAMS take the arguments last to first; _variant_t is laid out as a VARIANT.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANT*>(args.data()), nullptr,
                      static_cast<UINT>(args.size()), 0};
    for (int i = 0; i < sinks.GetSize(); ++i) {
        // A sink advised for a dispinterface is an IDispatch; held while it is called.
        DispatchPtr sink(reinterpret_cast<IDispatch*>(sinks.GetAt(i)));
        if (!sink) continue;
        _variant_t result;
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    }
}

}  // namespace ferncad
