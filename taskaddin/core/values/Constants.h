// File extensions (without the leading dot) by which the task add-in classifies files, and the
// 3D PDF theme file name. Compare with them ignoring case: users and the CAD application write
// extensions in any case.
#pragma once

namespace fileext {

inline constexpr const wchar_t* k3dm = L"3dm";
inline constexpr const wchar_t* kAi = L"ai";
inline constexpr const wchar_t* kAsm = L"asm";
inline constexpr const wchar_t* kAsmdot = L"asmdot";
inline constexpr const wchar_t* kBdf = L"bdf";
inline constexpr const wchar_t* kBrd = L"brd";
inline constexpr const wchar_t* kKvg = L"kvg";
inline constexpr const wchar_t* kCkd = L"ckd";
inline constexpr const wchar_t* kDrw = L"drw";
inline constexpr const wchar_t* kDrwdot = L"drwdot";
inline constexpr const wchar_t* kDwg = L"dwg";
inline constexpr const wchar_t* kDxf = L"dxf";
inline constexpr const wchar_t* kEmn = L"emn";
inline constexpr const wchar_t* kIam = L"iam";
inline constexpr const wchar_t* kIdb = L"idb";
inline constexpr const wchar_t* kIges = L"iges";
inline constexpr const wchar_t* kIgs = L"igs";
inline constexpr const wchar_t* kIpt = L"ipt";
inline constexpr const wchar_t* kLfp = L"lfp";
inline constexpr const wchar_t* kPar = L"par";
inline constexpr const wchar_t* kPrtdot = L"prtdot";
inline constexpr const wchar_t* kPsd = L"psd";
inline constexpr const wchar_t* kPsm = L"psm";
inline constexpr const wchar_t* kSat = L"sat";
inline constexpr const wchar_t* kStep = L"step";
inline constexpr const wchar_t* kStl = L"stl";
inline constexpr const wchar_t* kStp = L"stp";
inline constexpr const wchar_t* kVda = L"vda";
inline constexpr const wchar_t* kXB = L"x_b";
inline constexpr const wchar_t* kXT = L"x_t";
inline constexpr const wchar_t* kXas = L"xas";
inline constexpr const wchar_t* kXmtBin = L"xmt_bin";
inline constexpr const wchar_t* kXmtTxt = L"xmt_txt";
inline constexpr const wchar_t* kXpr = L"xpr";

// The CAD application's own file types.
inline constexpr const wchar_t* kFhdasm = L"fhdasm";
inline constexpr const wchar_t* kFhddrw = L"fhddrw";
inline constexpr const wchar_t* kFhdlfp = L"fhdlfp";
inline constexpr const wchar_t* kFhdprt = L"fhdprt";

// The three native CAD documents: part, assembly, drawing.
inline constexpr const wchar_t* kCadDocuments[] = {kFhdprt, kFhdasm, kFhddrw};

}  // namespace fileext

// The 3D PDF theme file in a theme folder.
inline constexpr const wchar_t* kThemeFileName = L"theme.xml";
