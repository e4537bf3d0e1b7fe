// The class library's exceptions. They are thrown by value and caught by const reference
// (`catch (const CArchiveException& e)`), so that no handler has to delete them and a handler
// that forgets one leaks nothing. The cause numbers are the ones records and callers compare with.
#pragma once

#include <windows.h>

class CException {
  public:
    virtual ~CException() = default;

  protected:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
};

// A malformed or misused archive: the stream ended early, or the archive runs the other way.
class CArchiveException : public CException {
  public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none) : m_cause(cause) {}

    int m_cause;
};

// A failed file operation: the cause class and the Windows error code behind it (0 when the
// failure did not come from a Windows call).
class CFileException : public CException {
  public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = 0) : m_cause(cause), m_lOsError(osError) {}

    // The cause that a Windows error code stands for; genericException for codes without one.
    static int OsErrorToException(LONG osError);
    // Throws the exception for a Windows error code.
    [[noreturn]] static void ThrowOsError(LONG osError);

    int m_cause;
    LONG m_lOsError;
};

// A caller passed an argument the operation cannot take (a null name, for example).
class CInvalidArgException : public CException {
  public:
    CInvalidArgException() = default;
};
