#include "ComError.h"

ComPtr<IErrorInfo> CreateErrorInfoWithText(HRESULT, const wchar_t* text) {
    ComPtr<ICreateErrorInfo> creator;
    if (FAILED(CreateErrorInfo(&creator))) return nullptr;
    // The object copies the text; failing to do so (out of memory) is raised, not hidden.
    const HRESULT described = creator->SetDescription(const_cast<LPOLESTR>(text));
    if (FAILED(described)) _com_issue_error(described);
    // "No GUID" is GUID_NULL; Wine leaves a new object's GUID uninitialised.
    creator->SetGUID(GUID_NULL);
    IErrorInfo* info = nullptr;
    if (FAILED(creator.QueryInterface(IID_IErrorInfo, &info))) return nullptr;
    return ComPtr<IErrorInfo>(info, false);
}

void ThrowComError(HRESULT hr, const wchar_t* text) {
    // The exception takes over our reference.
    throw _com_error(hr, CreateErrorInfoWithText(hr, text).Detach());
}
