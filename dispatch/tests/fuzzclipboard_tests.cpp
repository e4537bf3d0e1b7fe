// Clipboard payloads of copied actions, damaged, and whatever memory another program puts on the
// clipboard under the format: each pastes whole or is refused, and a refused one adds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ActionClipboard.h"
#include "ActionSeeds.h"
#include "FuzzSeeds.h"
#include "HexStringFile.h"
#include "TestActions.h"

namespace {

using namespace dispatchtest;
using mutation::Bytes;
using mutation::Outcome;

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

CString PayloadHex() {
    auto every = ActionOfEveryCommand(102);
    auto plain = MakeAction(103, L"Plain");
    return WriteActionPayload({every.get(), plain.get()});
}

Bytes PayloadBytes() {
    HexStringFile file;
    EXPECT_TRUE(file.FromHexString(PayloadHex()));
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

std::wstring HexText(const Bytes& bytes) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (BYTE byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// What a read appended, checked against the list it was given (one action before).
Outcome Judge(bool read, const ActionList& actions, const Action* prior) {
    if (actions.front().get() != prior) mutation::Fail("the actions already in the list were replaced");
    if (read) return Outcome::Read;
    if (actions.size() != 1) mutation::Fail("a refused payload added actions");
    return Outcome::Refused;
}

TEST(FuzzActionClipboard, PayloadReadsWholeOrAddsNothing) {
    mutation::ReaderCampaign campaign("clipboard payload", {ArchiveSeed("payload", PayloadBytes())});
    ExpectNoFailures(campaign.Run([](const Bytes& input) {
        ActionList actions;
        actions.push_back(MakeAction(101, L"Prior"));
        const Action* prior = actions.front().get();
        const bool read = ReadActionPayload(HexText(input).c_str(), actions);
        return Judge(read, actions, prior);
    }));
}

// The memory is the clipboard's as another program may leave it: any size, any bytes, no
// terminator.
TEST(FuzzActionClipboard, AnyMemoryUnderTheFormatPastesWholeOrIsRefused) {
    UniqueWindow owner(CreateWindowExW(0, L"STATIC", L"clipboard owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(owner);
    const UINT format = ActionClipboardFormat();
    ASSERT_NE(format, 0u);
    const CString hex = PayloadHex();
    const auto* units = reinterpret_cast<const BYTE*>(hex.GetString());
    const Bytes memory(units, units + (hex.GetLength() + 1) * sizeof(wchar_t));
    mutation::ReaderCampaign campaign("clipboard memory", {{"payload text", memory, {}}}, {"0", "F", "\0\0"});

    ExpectNoFailures(campaign.Run([&](const Bytes& input) {
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, input.size());
        if (!global) mutation::Fail("no memory for the clipboard");
        if (!input.empty()) {
            std::memcpy(GlobalLock(global), input.data(), input.size());
            GlobalUnlock(global);
        }
        if (!OpenClipboard(owner.get())) {
            GlobalFree(global);
            mutation::Fail("the clipboard cannot be opened");
        }
        EmptyClipboard();
        // Memory of no size is no data the clipboard takes: nothing is there to paste.
        const bool set = SetClipboardData(format, global) != nullptr;
        if (!set) GlobalFree(global);
        CloseClipboard();

        ActionList actions;
        actions.push_back(MakeAction(101, L"Prior"));
        const Action* prior = actions.front().get();
        const ClipboardStatus status = PasteActionsFromClipboard(owner.get(), actions);
        if (!set && status == ClipboardStatus::NoActions) return Outcome::Refused;
        if (status != ClipboardStatus::Ok && status != ClipboardStatus::Unreadable &&
            status != ClipboardStatus::NoData)
            mutation::Fail("pasting gave status " + std::to_string(static_cast<int>(status)));
        return Judge(status == ClipboardStatus::Ok, actions, prior);
    }));
}

}  // namespace
