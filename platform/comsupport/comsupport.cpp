// MinGW's comutil.h and comdef.h declare these and leave their bodies to the compiler's
// support library, which MinGW does not ship.
#include <windows.h>
#include <comdef.h>
#include <comutil.h>

#include <new>

// Throws a _com_error through _com_raise_error and does not return. The error info goes along only
// if the object says that it supports it for this interface; otherwise the exception carries the
// HRESULT alone.
void WINAPI _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid) {
    IErrorInfo* info = nullptr;
    if (object) {
        ISupportErrorInfo* support = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
            if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) != S_OK)
                info = nullptr;
            support->Release();
        }
    }
    _com_raise_error(hr, info);
}

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* source) {
    if (!source) return nullptr;
    int length = MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    if (length <= 0) _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
    // The measured length counts the terminator, while SysAllocStringLen adds its own: "abc"
    // measures 4 and allocates 3 characters plus the null, which the second conversion fills
    // exactly.
    BSTR result = SysAllocStringLen(nullptr, length - 1);
    if (!result) _com_issue_error(E_OUTOFMEMORY);
    MultiByteToWideChar(CP_ACP, 0, source, -1, result, length);
    return result;
}

char* WINAPI ConvertBSTRToString(BSTR source) {
    if (!source) return nullptr;
    // One more than the string's length, so that the terminator is converted too. The caller frees
    // the result with delete[].
    int wideLength = static_cast<int>(SysStringLen(source)) + 1;
    int length = WideCharToMultiByte(CP_ACP, 0, source, wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
    char* result = new (std::nothrow) char[length];
    if (!result) _com_issue_error(E_OUTOFMEMORY);
    WideCharToMultiByte(CP_ACP, 0, source, wideLength, result, length, nullptr, nullptr);
    return result;
}

}  // namespace _com_util
