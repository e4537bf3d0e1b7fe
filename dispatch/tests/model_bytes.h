// What the model tests share: records built byte by byte, and actions stored into and read back
// from memory files.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Action.h"
#include "Archive.h"
#include "CString.h"
#include "File.h"

namespace modeltest {

// A stored record, written field by field as the archive lays it out.
class Bytes {
  public:
    Bytes() = default;
    Bytes(std::initializer_list<BYTE> raw) : bytes_(raw) {}

    Bytes& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<BYTE>(value >> shift));
        return *this;
    }
    Bytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    // The UTF-16 form of a text shorter than 255 characters: FF FE FF, the length, the units.
    Bytes& Text(const std::wstring& text) {
        bytes_.insert(bytes_.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())});
        for (wchar_t unit : text) {
            bytes_.push_back(static_cast<BYTE>(unit & 0xFF));
            bytes_.push_back(static_cast<BYTE>(unit >> 8));
        }
        return *this;
    }
    // The single-byte form of an ASCII text: the length, then the bytes.
    Bytes& Narrow(const std::string& text) {
        bytes_.push_back(static_cast<BYTE>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Append(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end());
        return *this;
    }

    const std::vector<BYTE>& Get() const { return bytes_; }
    operator const std::vector<BYTE>&() const { return bytes_; }

  private:
    std::vector<BYTE> bytes_;
};

inline std::string Hex(const std::vector<BYTE>& bytes) {
    std::ostringstream text;
    for (BYTE byte : bytes) text << std::hex << std::setw(2) << std::setfill('0') << int{byte} << ' ';
    return text.str();
}

inline std::wstring W(const CString& text) { return text.GetString(); }

// The bytes that Action::Serialize stores for the action.
inline std::vector<BYTE> Store(Action& action) {
    CMemFile file;
    CArchive archive(&file, CArchive::store);
    action.Serialize(archive, 0);
    archive.Close();
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// An action read from the bytes as a record of `version`; the class library's exceptions pass.
// *left receives how many bytes the record did not use.
inline std::unique_ptr<Action> Load(const std::vector<BYTE>& bytes, unsigned version,
                                    size_t* left = nullptr) {
    CMemFile file;
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load);
    auto action = std::make_unique<Action>();
    action->Serialize(archive, version);
    if (left) {
        size_t unread = 0;
        BYTE byte = 0;
        while (archive.Read(&byte, 1) == 1) ++unread;
        *left = unread;
    }
    return action;
}

// Reads a record that must be used up exactly.
inline std::unique_ptr<Action> LoadWhole(const std::vector<BYTE>& bytes, unsigned version) {
    size_t left = 0;
    auto action = Load(bytes, version, &left);
    EXPECT_EQ(left, 0u) << "bytes left after the version " << version << " record";
    return action;
}

// The cause of the CArchiveException that reading raises; -1 when it reads, -2 for any other
// exception.
inline int LoadFailure(const std::vector<BYTE>& bytes, unsigned version) {
    try {
        Load(bytes, version);
        return -1;
    } catch (const CArchiveException& failure) {
        return failure.m_cause;
    } catch (...) {
        return -2;
    }
}

// Fields 1 to 10 of the newest record with empty texts, activation 0, id 0 and so on.
inline Bytes EmptyHead() {
    Bytes head;
    head.U32(0).Text(L"").Text(L"").Text(L"").U32(0);  // activation, menu text, name, description, id
    head.Text(L"").Text(L"").Text(L"");                // the three path conditions
    head.U32(0).I32(0);                                // state id, lock kind
    return head;
}

}  // namespace modeltest
