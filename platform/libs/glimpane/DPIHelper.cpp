/*
 * Reads the display's resolution once per CDPIHelper and scales lengths, image sizes and font
 * heights from it. One shared instance is made by get and dropped by deleteInstance under the same
 * lock. The lock does not cover use of the returned pointer, which is invalid after
 * deleteInstance.
 */
#include <memory>
#include <mutex>

#include "Glimpane.h"
#include "LibOwners.h"

namespace {

constexpr int kDesignDpi = 96;

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<CDPIHelper>& Instance() {
    static std::unique_ptr<CDPIHelper> instance;
    return instance;
}

// Falls back to 96 when there is no device context or no positive value, so that scaling then
// leaves lengths unchanged.
int ScreenCaps(int index) {
    libs::WindowDC screen(nullptr);
    int value = screen.get() ? GetDeviceCaps(screen.get(), index) : 0;
    return value > 0 ? value : kDesignDpi;
}

// GetDpiForSystem exists from Windows 10 on; before, the screen's resolution is the system's.
int SystemReportedDpi() {
    using DpiForSystem = UINT(WINAPI*)();
    // Looked up at run time, since a direct import would keep the library from loading where
    // user32 lacks the function.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto query = user32 ? reinterpret_cast<DpiForSystem>(
                              reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem")))
                        : nullptr;
    UINT dpi = query ? query() : 0;
    return dpi > 0 ? static_cast<int>(dpi) : ScreenCaps(LOGPIXELSX);
}

int UseSize(int use) {
    switch (use) {
        case 1: case 2: case 3: return 16;
        case 4: return 32;
        case 5: return 48;
        default: return 0;
    }
}

}  // namespace

CDPIHelper* CDPIHelper::get() {
    std::lock_guard<std::mutex> guard(InstanceLock());
    if (!Instance()) Instance() = std::make_unique<CDPIHelper>();
    return Instance().get();
}

void CDPIHelper::deleteInstance() {
    std::lock_guard<std::mutex> guard(InstanceLock());
    Instance().reset();
}

CDPIHelper::CDPIHelper()
    : m_dpiOS(SystemReportedDpi()), m_dpiX(ScreenCaps(LOGPIXELSX)), m_dpiY(ScreenCaps(LOGPIXELSY)) {}

// MulDiv rounds to the nearest integer: at 120 dots per inch, 10 becomes 12.5 and so 13.
int CDPIHelper::scaleX(int length) const { return MulDiv(length, m_dpiX, kDesignDpi); }

int CDPIHelper::scaleY(int length) const { return MulDiv(length, m_dpiY, kDesignDpi); }

SIZE CDPIHelper::getDesiredBitmapImageSz(int use) const {
    int size = UseSize(use);
    return {scaleX(size), scaleY(size)};
}

SIZE CDPIHelper::getDesiredBitmapImageSize(int use, SIZE size) const {
    // One side of zero or less is enough to fall back to the use's size.
    if (size.cx <= 0 || size.cy <= 0) return getDesiredBitmapImageSz(use);
    return {scaleX(size.cx), scaleY(size.cy)};
}

// A point is 1/72 inch: 8 points at 96 dots per inch are 10.67, rounded to 11 and returned as -11.
int CDPIHelper::getOrvxLogFontHeight(int points) const { return -MulDiv(points, m_dpiY, 72); }
