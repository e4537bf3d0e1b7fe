// The registrar: a script is read into a tree of keys first, then applied to the registry.
#include "Registrar.h"

#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <optional>

namespace {

// A script that cannot be read: bad syntax, an unknown replacement, a bad number.
const HRESULT kBadScript = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Owns one opened registry key, so the early returns in Unregister still close it. The predefined
// roots are passed around as plain HKEYs and never enter it.
class RegKey {
  public:
    RegKey() = default;
    ~RegKey() {
        if (m_key) RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    HKEY get() const { return m_key; }
    // Overwrites the stored handle without closing it, so use it once, on an object that holds no
    // key yet.
    HKEY* put() { return &m_key; }

  private:
    HKEY m_key = nullptr;
};

struct Value {
    DWORD type = REG_SZ;
    std::wstring text;  // REG_SZ
    DWORD number = 0;   // REG_DWORD
};

enum class KeyMode { Plain, NoRemove, ForceRemove, Delete };

// One key of the script with everything below it. Values and children each keep the script's
// order, but Register writes all values before it goes down to the children, however the script
// mixes them.
struct KeyNode {
    KeyMode mode = KeyMode::Plain;
    std::wstring name;
    std::optional<Value> defaultValue;
    std::vector<std::pair<std::wstring, Value>> values;
    std::vector<KeyNode> children;
};

struct RootNode {
    HKEY root;
    std::vector<KeyNode> children;
};

struct Token {
    std::wstring text;
    bool quoted = false;
    // Quoting takes away a word's special meaning: Delete is a mode, 'Delete' a key of that name.
    bool Is(const wchar_t* word) const { return !quoted && _wcsicmp(text.c_str(), word) == 0; }
};

// The terminator counts as a space so that Next takes a { at the very end of the script as a
// brace. Loops over the script must therefore test for the terminator first, or they would run
// past it.
bool IsSpace(wchar_t c) { return c == 0 || iswspace(c); }

// A recursive descent parser with one token of lookahead: ParseBody reads what stands between
// braces and hands each key to ParseKey, which calls ParseBody again for nested keys. Words are
// split before they are expanded, so a replacement with spaces, quotes or braces stays inside one
// name or value.
class Parser {
  public:
    Parser(const wchar_t* script, const std::vector<std::pair<std::wstring, std::wstring>>& replacements)
        : m_pos(script), m_replacements(replacements) {}

    HRESULT ParseScript(std::vector<RootNode>& roots) {
        Token token;
        while (Next(token)) {
            RootNode root{RootKey(token), {}};
            if (!root.root || !Expect(L"{")) return kBadScript;
            HRESULT hr = ParseBody(root.children, false);
            if (FAILED(hr)) return hr;
            roots.push_back(std::move(root));
        }
        // Next returns false both at the end of the script and on an unterminated quote; m_failed
        // tells the two apart.
        return m_failed ? kBadScript : S_OK;
    }

  private:
    static HKEY RootKey(const Token& token) {
        static const struct {
            const wchar_t* name;
            HKEY key;
        } roots[] = {{L"HKCR", HKEY_CLASSES_ROOT},  {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                     {L"HKLM", HKEY_LOCAL_MACHINE}, {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                     {L"HKCU", HKEY_CURRENT_USER},  {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER}};
        for (const auto& root : roots)
            if (token.Is(root.name)) return root.key;
        return nullptr;
    }

    // Keys and (inside a key) values up to the closing brace.
    HRESULT ParseBody(std::vector<KeyNode>& children, bool valuesAllowed, KeyNode* owner = nullptr) {
        Token token;
        while (Next(token)) {
            if (token.Is(L"}")) return S_OK;
            if (token.Is(L"val")) {
                if (!valuesAllowed) return kBadScript;  // a root holds keys only
                HRESULT hr = ParseNamedValue(*owner);
                if (FAILED(hr)) return hr;
                continue;
            }
            KeyNode key;
            HRESULT hr = ParseKey(token, key);
            if (FAILED(hr)) return hr;
            children.push_back(std::move(key));
        }
        return kBadScript;  // no closing brace
    }

    HRESULT ParseKey(Token token, KeyNode& key) {
        if (token.Is(L"NoRemove")) key.mode = KeyMode::NoRemove;
        if (token.Is(L"ForceRemove")) key.mode = KeyMode::ForceRemove;
        if (token.Is(L"Delete")) key.mode = KeyMode::Delete;
        // The mode word has used up its token, so the name is the next one: `NoRemove CLSID` gives
        // the mode NoRemove and the name CLSID.
        if (key.mode != KeyMode::Plain && !Next(token)) return kBadScript;
        if (!token.quoted && (token.text == L"{" || token.text == L"}" || token.text == L"="))
            return kBadScript;
        HRESULT hr = Expand(token.text, key.name);
        if (FAILED(hr)) return hr;
        // RegOpenKeyExW takes an empty subkey name as the parent itself, so an empty name would
        // make the parent the target.
        if (key.name.empty()) return kBadScript;
        // The word after the name may belong to the parent, as in `A B }`, so it is consumed only
        // if it is = or {. The end of the script is no error here: ParseBody reports the brace it
        // still lacks.
        if (!Peek(token)) return S_OK;
        if (token.Is(L"=")) {
            Next(token);
            Value value;
            hr = ParseTypedValue(value);
            if (FAILED(hr)) return hr;
            key.defaultValue = std::move(value);
            if (!Peek(token)) return S_OK;
        }
        if (token.Is(L"{")) {
            Next(token);
            return ParseBody(key.children, true, &key);
        }
        return S_OK;
    }

    HRESULT ParseNamedValue(KeyNode& key) {
        Token token;
        if (!Next(token)) return kBadScript;
        std::wstring name;
        HRESULT hr = Expand(token.text, name);
        if (FAILED(hr)) return hr;
        if (!Expect(L"=")) return kBadScript;
        Value value;
        hr = ParseTypedValue(value);
        if (FAILED(hr)) return hr;
        key.values.emplace_back(std::move(name), std::move(value));
        return S_OK;
    }

    // `s 'text'` or `d 'number'`.
    HRESULT ParseTypedValue(Value& value) {
        // Both words are read before the type is judged. The data needs no quotes: `d 1` reads
        // like `d '1'`.
        Token type, data;
        if (!Next(type) || !Next(data)) return kBadScript;
        std::wstring text;
        HRESULT hr = Expand(data.text, text);
        if (FAILED(hr)) return hr;
        if (type.Is(L"s")) {
            value.type = REG_SZ;
            value.text = std::move(text);
            return S_OK;
        }
        if (type.Is(L"d")) {
            value.type = REG_DWORD;
            return ParseNumber(text, value.number);
        }
        return kBadScript;
    }

    static HRESULT ParseNumber(const std::wstring& text, DWORD& number) {
        // wcstoull would skip leading spaces and turn -1 into a huge number, so both are refused
        // first.
        if (text.empty() || text[0] == L'-' || IsSpace(text[0])) return kBadScript;
        wchar_t* end = nullptr;
        // wcstoull sets errno only on failure, so an old value would look like an overflow.
        errno = 0;
        // Base 0 lets the prefix choose: 0x10 gives 16, 010 gives 8 and 10 gives 10.
        unsigned long long parsed = wcstoull(text.c_str(), &end, 0);
        // The whole text must be a number that fits a DWORD: 4294967295 passes, 4294967296 and 12x
        // are refused.
        if (errno != 0 || *end != 0 || parsed > 0xFFFFFFFFull) return kBadScript;
        number = static_cast<DWORD>(parsed);
        return S_OK;
    }

    // %NAME% becomes its replacement, %% a percent sign.
    HRESULT Expand(const std::wstring& text, std::wstring& expanded) const {
        expanded.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != L'%') {
                expanded += text[i];
                continue;
            }
            // In `a%%b`, i is 1 and close is 2. The name between them is empty, so one percent
            // sign is added and the loop goes on at b.
            size_t close = text.find(L'%', i + 1);
            if (close == std::wstring::npos) return kBadScript;
            std::wstring name = text.substr(i + 1, close - i - 1);
            i = close;
            if (name.empty()) {
                expanded += L'%';
                continue;
            }
            const std::wstring* replacement = Find(name);
            if (!replacement) return kBadScript;
            // The inserted text is not scanned again, so a percent sign in a module path stays as
            // it is.
            expanded += *replacement;
        }
        return S_OK;
    }

    const std::wstring* Find(const std::wstring& name) const {
        for (const auto& [key, item] : m_replacements)
            if (_wcsicmp(key.c_str(), name.c_str()) == 0) return &item;
        return nullptr;
    }

    bool Expect(const wchar_t* word) {
        Token token;
        return Next(token) && token.Is(word);
    }

    bool Peek(Token& token) {
        const wchar_t* saved = m_pos;
        bool found = Next(token);
        m_pos = saved;
        return found;
    }

    // A quoted text ('' stands for a quote), a brace or equals sign, or a run of other characters.
    // A brace that starts a run ({clsid}) is part of the name.
    bool Next(Token& token) {
        while (*m_pos && IsSpace(*m_pos)) ++m_pos;
        if (!*m_pos) return false;
        token = Token{};
        if (*m_pos == L'\'') {
            token.quoted = true;
            for (++m_pos;; ++m_pos) {
                if (!*m_pos) {
                    m_failed = true;  // unterminated text
                    return false;
                }
                if (*m_pos == L'\'') {
                    // Two quotes in a row stand for one: 'it''s' gives it's. Looking one character
                    // ahead stays inside the script, because at least the terminator follows.
                    if (m_pos[1] != L'\'') break;
                    ++m_pos;
                }
                token.text += *m_pos;
            }
            ++m_pos;
            return true;
        }
        // These signs stand alone only where a token starts: `a = b` gives three tokens but `a=b`
        // one, since a run ends only at a space, a quote or the end.
        if (*m_pos == L'}' || *m_pos == L'=' || (*m_pos == L'{' && IsSpace(m_pos[1]))) {
            token.text = *m_pos++;
            return true;
        }
        while (*m_pos && !IsSpace(*m_pos) && *m_pos != L'\'') token.text += *m_pos++;
        return true;
    }

    const wchar_t* m_pos;
    const std::vector<std::pair<std::wstring, std::wstring>>& m_replacements;
    bool m_failed = false;
};

// Callers sit at COM boundaries: running out of memory is an HRESULT here, never a throw.
template <class Body>
HRESULT Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FromWin32(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

bool Missing(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

HRESULT DeleteTree(HKEY parent, const std::wstring& name) {
    LONG status = RegDeleteTreeW(parent, name.c_str());
    // A missing key is the wanted result already, so neither call treats it as a failure and the
    // deletion can be repeated.
    if (status == ERROR_SUCCESS || Missing(status)) {
        status = RegDeleteKeyW(parent, name.c_str());  // RegDeleteTree leaves the key itself
        if (Missing(status)) status = ERROR_SUCCESS;
    }
    return FromWin32(status);
}

HRESULT SetValue(HKEY key, const wchar_t* name, const Value& value) {
    if (value.type == REG_DWORD)
        return FromWin32(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                                        sizeof(value.number)));
    // REG_SZ data is counted in bytes and includes the terminator: Both takes (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
    return FromWin32(
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()), bytes));
}

// Works from the parent down, since each child needs its parent's open handle. The first failure
// ends the walk, and what was written before it stays in the registry.
HRESULT Register(HKEY parent, const KeyNode& node) {
    if (node.mode == KeyMode::Delete) return DeleteTree(parent, node.name);
    if (node.mode == KeyMode::ForceRemove) {
        HRESULT hr = DeleteTree(parent, node.name);
        if (FAILED(hr)) return hr;
    }
    RegKey key;
    HRESULT hr = FromWin32(RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                           nullptr, key.put(), nullptr));
    if (SUCCEEDED(hr) && node.defaultValue) hr = SetValue(key.get(), nullptr, *node.defaultValue);
    for (size_t i = 0; SUCCEEDED(hr) && i < node.values.size(); ++i)
        hr = SetValue(key.get(), node.values[i].first.c_str(), node.values[i].second);
    for (size_t i = 0; SUCCEEDED(hr) && i < node.children.size(); ++i)
        hr = Register(key.get(), node.children[i]);
    return hr;
}

// True when nothing but a default value is left in the key.
bool IsEmpty(HKEY key) {
    DWORD subkeys = 0, values = 0;
    // A key that cannot be queried counts as not empty, so Unregister keeps it.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    if (subkeys != 0) return false;
    if (values == 0) return true;
    // The one value left may be a named one, so the default is asked for: if only ThreadingModel
    // is left, the query fails and the key stays.
    return values == 1 && RegQueryValueExW(key, L"", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Children go before their key is tested, so a branch of plain keys collapses from the leaves
// upward. A key that is already gone counts as success, so removal can run twice.
HRESULT Unregister(HKEY parent, const KeyNode& node) {
    if (node.mode == KeyMode::Delete) return S_OK;
    if (node.mode == KeyMode::ForceRemove) return DeleteTree(parent, node.name);
    // Decided inside the block but used after it: the block closes the key first, because Windows
    // keeps a deleted key until its last handle is closed.
    bool empty = false;
    {
        RegKey key;
        LONG status = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_READ | KEY_WRITE, key.put());
        if (Missing(status)) return S_OK;
        if (status != ERROR_SUCCESS) return FromWin32(status);
        for (const KeyNode& child : node.children) {
            HRESULT hr = Unregister(key.get(), child);
            if (FAILED(hr)) return hr;
        }
        for (const auto& [name, value] : node.values) {
            status = RegDeleteValueW(key.get(), name.c_str());
            if (status != ERROR_SUCCESS && !Missing(status)) return FromWin32(status);
        }
        empty = node.mode == KeyMode::Plain && IsEmpty(key.get());
    }
    if (!empty) return S_OK;
    LONG status = RegDeleteKeyW(parent, node.name.c_str());
    return Missing(status) ? S_OK : FromWin32(status);
}

}  // namespace

HRESULT CRegObject::AddReplacement(LPCOLESTR key, LPCOLESTR item) {
    if (!key || !item) return E_POINTER;
    if (!*key) return E_INVALIDARG;
    return Guarded([&] {
        // Names compare without regard to case, as in Parser::Find, and a later text replaces the
        // earlier one.
        for (auto& [name, text] : m_replacements) {
            if (_wcsicmp(name.c_str(), key) == 0) {
                text = item;
                return S_OK;
            }
        }
        m_replacements.emplace_back(key, item);
        return S_OK;
    });
}

HRESULT CRegObject::ClearReplacements() {
    m_replacements.clear();
    return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR script) { return Run(script, true); }

HRESULT CRegObject::StringUnregister(LPCOLESTR script) { return Run(script, false); }

HRESULT CRegObject::ResourceRegister(HINSTANCE module, LPCOLESTR name, LPCOLESTR type) {
    return RunResource(module, name, type, true);
}

HRESULT CRegObject::ResourceUnregister(HINSTANCE module, LPCOLESTR name, LPCOLESTR type) {
    return RunResource(module, name, type, false);
}

HRESULT CRegObject::Run(LPCOLESTR script, bool bRegister) {
    if (!script) return E_POINTER;
    return Guarded([&] {
        std::vector<RootNode> roots;
        // The parser is a temporary that only borrows the script and the replacements. The tree
        // holds its own copies, so the loops below need neither.
        HRESULT hr = Parser(script, m_replacements).ParseScript(roots);
        for (size_t r = 0; SUCCEEDED(hr) && r < roots.size(); ++r) {
            for (size_t k = 0; SUCCEEDED(hr) && k < roots[r].children.size(); ++k) {
                hr = bRegister ? Register(roots[r].root, roots[r].children[k])
                               : Unregister(roots[r].root, roots[r].children[k]);
            }
        }
        return hr;
    });
}

HRESULT CRegObject::RunResource(HINSTANCE module, LPCOLESTR name, LPCOLESTR type, bool bRegister) {
    HRSRC resource = FindResourceW(module, name, type);
    if (!resource) return HRESULT_FROM_WIN32(GetLastError());
    HGLOBAL loaded = LoadResource(module, resource);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data) return HRESULT_FROM_WIN32(GetLastError());
    // Resource data has no promised terminator, so its size goes along and the wide string
    // supplies one. An empty resource becomes an empty script, which succeeds and changes nothing.
    int size = static_cast<int>(SizeofResource(module, resource));
    return Guarded([&] {
        int length = size ? MultiByteToWideChar(CP_ACP, 0, data, size, nullptr, 0) : 0;
        std::wstring script(static_cast<size_t>(length), L'\0');
        if (length) MultiByteToWideChar(CP_ACP, 0, data, size, script.data(), length);
        return Run(script.c_str(), bRegister);
    });
}
