#include "ComBoundary.h"

#include <comdef.h>

#include <exception>
#include <new>
#include <string>

#include "ComError.h"

namespace {

// The thread's error info describes the failure; the caller gets `hr` whether or not the info
// could be made.
HRESULT AnswerWithText(HRESULT hr, const wchar_t* text) noexcept {
    try {
        SetErrorInfo(0, CreateErrorInfoWithText(hr, text));
    } catch (...) {
        // No memory for the text: the HRESULT alone still tells the caller.
    }
    return hr;
}

std::wstring WidenAnsi(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

}  // namespace

HRESULT AnswerCurrentException() noexcept {
    try {
        throw;
    } catch (const _com_error& error) {
        IErrorInfo* info = error.ErrorInfo();  // a new reference, or null
        SetErrorInfo(0, info);
        if (info) info->Release();
        return error.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        std::wstring text;
        try {
            text = L"Unexpected error: " + WidenAnsi(error.what());
        } catch (...) {
            text.clear();
        }
        return AnswerWithText(E_UNEXPECTED, text.empty() ? L"Unexpected error." : text.c_str());
    } catch (...) {
        return AnswerWithText(E_UNEXPECTED, L"Unexpected error of an unknown kind.");
    }
}
