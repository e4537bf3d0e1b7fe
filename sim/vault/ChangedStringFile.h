// ChangedStringFile: an English string file of the installed client ("Omvar" gives Omvar.GB.ini)
// with texts changed for the life of the object; its bytes are put back afterwards. A test that
// changes a text tells one looked up in the string file from one built into the add-in.
//
//     standin::ChangedStringFile strings(L"Omvar");
//     ASSERT_TRUE(strings.Change(L"TS", 157, L"Blocks do not pair: %d starts, %d ends.")) << ...;
//
// Only for programs that install the client (the string-file folder is its "LanFileDir").
#pragma once
#include <string>

namespace standin {

class ChangedStringFile {
  public:
    explicit ChangedStringFile(const wchar_t* file);
    ~ChangedStringFile();
    ChangedStringFile(const ChangedStringFile&) = delete;
    ChangedStringFile& operator=(const ChangedStringFile&) = delete;

    // False when there is no installed file or it cannot be written.
    bool Change(const wchar_t* section, int id, const std::wstring& text);
    const std::wstring& Path() const { return path_; }

  private:
    std::wstring path_;
    std::string original_;
};

}  // namespace standin
