// (to be written)
#include "PathPatterns.h"

void AddStandardPatterns(Blob&) {}
void AddTodayPatterns(Blob&) {}
void GetVaultVariableNames(IVdxVault5*, std::vector<CString>& names) { names.clear(); }
void AddVariablePatterns(Blob&, const std::vector<CString>&) {}
CString BuildOutputPathExample(Blob&, IVdxVault5*, long) { return CString(); }
CString BuildPathExample(Blob&, IVdxVault5*) { return CString(); }
void UpdatePathExample(Blob&, IVdxVault5*) {}
CString CollectUsedVariables(const std::vector<CString>&, std::initializer_list<CString>, std::vector<CString>&) {
    return CString();
}
