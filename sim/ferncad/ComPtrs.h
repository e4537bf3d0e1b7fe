// Owners of the system interfaces the stand-in holds (MinGW's comdef.h declares none under GCC).
#pragma once
#include <comdef.h>
#include <windows.h>

namespace ferncad {

using UnknownPtr = _com_ptr_t<_com_IIID<IUnknown, &IID_IUnknown>>;
using DispatchPtr = _com_ptr_t<_com_IIID<IDispatch, &IID_IDispatch>>;
using RunningObjectTablePtr = _com_ptr_t<_com_IIID<IRunningObjectTable, &IID_IRunningObjectTable>>;
using MonikerPtr = _com_ptr_t<_com_IIID<IMoniker, &IID_IMoniker>>;
using ConnectionPointContainerPtr =
    _com_ptr_t<_com_IIID<IConnectionPointContainer, &IID_IConnectionPointContainer>>;
using ConnectionPointPtr = _com_ptr_t<_com_IIID<IConnectionPoint, &IID_IConnectionPoint>>;

}  // namespace ferncad
