#include "Output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ComPtr.h"

namespace vaultsim {

namespace {

// The text in UTF-8, as terminals and the tests read it: the C runtime's own conversion of wide
// output knows nothing beyond ASCII in its start-up locale, so "§" would come out as a stray byte.
void WriteUtf8(FILE* stream, const wchar_t* format, va_list args) {
    va_list counting;
    va_copy(counting, args);
    const int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length <= 0) return;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    _vsnwprintf(text.data(), text.size(), format, args);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), stream);
}

void WriteUtf8(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteUtf8(stream, format, args);
    va_end(args);
}

}  // namespace

void Say(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteUtf8(stdout, format, args);
    va_end(args);
}

int Fail(int code, const wchar_t* format, ...) {
    fflush(stdout);  // what was printed before comes before the message
    WriteUtf8(stderr, L"vaultsim: ");
    va_list args;
    va_start(args, format);
    WriteUtf8(stderr, format, args);
    va_end(args);
    WriteUtf8(stderr, L"\n");
    return code;
}

std::wstring HresultText(HRESULT hr) {
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    // The system's messages of a success code other than S_OK belong to the Win32 error of the
    // same number ("Invalid function." for S_FALSE), which would mislead.
    if (hr == S_FALSE) return std::wstring(code) + L" (S_FALSE)";
    if (SUCCEEDED(hr) && hr != S_OK) return std::wstring(code) + L" (a success code)";
    wchar_t message[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(hr), 0, message, 512, nullptr);
    while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r')) --length;
    std::wstring text = code;
    text += L" (";
    text += length > 0 ? std::wstring(message, length) : std::wstring(L"no system message");
    return text + L")";
}

std::wstring CallFailureText(HRESULT hr) {
    std::wstring text = HresultText(hr);
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        _bstr_t description;
        if (SUCCEEDED(info->GetDescription(description.GetAddress())) && description.length() > 0)
            text += L": " + Text(description);
    }
    return text;
}

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

}  // namespace vaultsim
