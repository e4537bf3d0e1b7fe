// The bases of the commands whose stored fields are paths, written in the list text as they are:
// one path (create folder, check out file), or a source and a target stored in that order and
// joined by a separator (copy file " => ", move file and move folder " -> ").
#pragma once
#include <utility>

#include "Cmd.h"

class PathCmd : public Cmd {
  public:
    PathCmd(unsigned type, Action* owner, CString name) : Cmd(type, owner, std::move(name), CString()) {}

    void Serialize(CArchive& archive) override;

    // Sets the path (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* path);
    CString GetPath() const { return path_; }
    // The path.
    CString BuildText() const { return path_; }

  private:
    CString path_;
};

class SourceTargetCmd : public Cmd {
  public:
    SourceTargetCmd(unsigned type, Action* owner, CString name, const wchar_t* separator)
        : Cmd(type, owner, std::move(name), CString()), separator_(separator) {}

    void Serialize(CArchive& archive) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* source, const wchar_t* target);
    CString GetSource() const { return source_; }
    CString GetTarget() const { return target_; }
    // source + separator + target.
    CString BuildText() const { return source_ + separator_ + target_; }

  private:
    CString source_;
    CString target_;
    const wchar_t* separator_;
};
