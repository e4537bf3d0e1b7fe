// A stand-in for Iconvale that answers every call with a handle naming the export that got it
// and keeps the arguments of the last call, so that tests see which export a loader chose.
#include "IconvaleRecorder.h"

namespace {

IconvaleRecordedCall g_last;

HANDLE Record(int exportNumber, int id, int imageType, UINT loadFlags, int a, int b) {
    g_last = {exportNumber, id, imageType, loadFlags, a, b};
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(kIconvaleRecorderHandleBase + exportNumber));
}

}  // namespace

HBITMAP ghLoadQVPNGImageAsPerDPI(const wchar_t*, int sizeClass) {
    return static_cast<HBITMAP>(Record(kRecordedPngImage, 0, 0, 0, sizeClass, 0));
}

HICON ghLoadQVPngImageIconAsPerDPI(const wchar_t*, int sizeClass) {
    return static_cast<HICON>(Record(kRecordedPngIcon, 0, 0, 0, sizeClass, 0));
}

HANDLE ghLoadQvIconImpl(int id, int imageType, UINT loadFlags, int a, int b) {
    return Record(kRecordedIcon, id, imageType, loadFlags, a, b);
}

HICON ghLoadQvPNGImageIconImpl(int id, UINT loadFlags, int a, int b) {
    return static_cast<HICON>(Record(kRecordedPngIconById, id, 0, loadFlags, a, b));
}

HBITMAP ghLoadQvPNGImageImpl(int id, UINT loadFlags, int a, int b) {
    return static_cast<HBITMAP>(Record(kRecordedPngImageById, id, 0, loadFlags, a, b));
}

IconvaleRecordedCall IconvaleLastCall() { return g_last; }
