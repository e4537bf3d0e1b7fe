// The user preferences by number that the automation interface sets and reads back (switches,
// numbers, doubles and texts), kept for the life of the process. A preference never set reads
// as off, 0, 0.0 or empty.
#pragma once

#include <map>
#include <string>

namespace ferncad {

class Preferences {
  public:
    bool Switch(long preference) const { return Find(m_switches, preference, false); }
    long Number(long preference) const { return Find(m_numbers, preference, 0L); }
    double Double(long preference) const { return Find(m_doubles, preference, 0.0); }
    std::wstring Text(long preference) const { return Find(m_texts, preference, std::wstring()); }

    void SetSwitch(long preference, bool value) { m_switches[preference] = value; }
    void SetNumber(long preference, long value) { m_numbers[preference] = value; }
    void SetDouble(long preference, double value) { m_doubles[preference] = value; }
    void SetText(long preference, const std::wstring& value) { m_texts[preference] = value; }

  private:
    template <class Value>
    static Value Find(const std::map<long, Value>& values, long preference, Value otherwise) {
        auto found = values.find(preference);
        return found == values.end() ? otherwise : found->second;
    }

    std::map<long, bool> m_switches;
    std::map<long, long> m_numbers;
    std::map<long, double> m_doubles;
    std::map<long, std::wstring> m_texts;
};

// The preferences that the export of a format reads.
namespace preference {
constexpr long kViewerContent = 1811;  // 1 the active sheet or configuration, 2 all, 3 those listed
constexpr long kViewerContentNames = 1812;
constexpr long kDxfSheets = 1908;  // 1 the active sheet, 2 all
constexpr long kStepProtocol = 1301;
constexpr long kContentAll = 2;
constexpr long kContentListed = 3;
}  // namespace preference

}  // namespace ferncad
