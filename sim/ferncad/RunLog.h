// The record that the stand-in's processes leave for tests (Knobs.h, step 4): UTF-8 lines
// "<program> <pid>: <what>" appended to the Log file. Several processes append to one file, so
// the file is opened for every line and shared while open.
#pragma once

#include <string>

namespace ferncad {

// Names the record file of this process; an empty path records nothing.
void SetRecordFile(const std::wstring& path);

void Record(const std::wstring& line);

// Appends "<program> <pid>: <line>" to `path`, as Record does to the record file.
void AppendRecord(const std::wstring& path, const std::wstring& line);

}  // namespace ferncad
