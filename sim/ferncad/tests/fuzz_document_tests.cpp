// The stand-in's document files, damaged: each reads as a document of a type with its defaults
// filled in, or is refused with the problem said and ERROR_INVALID_DATA.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DocumentFile.h"
#include "ReaderCampaign.h"

namespace {

using mutation::Bytes;
using mutation::Outcome;

// Binary mode keeps line ends and a byte order mark as they are on disk. A file that cannot be
// opened gives no bytes, which the caller has to check.
Bytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating keeps the tail of a longer earlier input out of a shorter one. The stream closes on
// return, so the bytes are on file before the reader opens it.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A drawing with every key a drawing takes.
const char kDrawing[] =
    "\xEF\xBB\xBF# Lid drawing\n"
    "type: drawing\nname: Lid\nsheets: Sheet1, Sheet2\nviews: Front, Top\n"
    "drawing-view: Sheet1, Front\ndrawing-view: Sheet2, Detail A\n"
    "view-text: Front, Rev B, Rev A\nview-text: Detail A, Note\n"
    "version: 33.0\nole-objects: yes\n3d-views: Exploded\n"
    "sheet-paper: Sheet1, 8, 0.42, 0.297\nsheet-paper: Sheet2, 12, 1.5e0, 0.5\n";

TEST(FuzzDocumentFiles, ReadOrRefusedWithTheProblem) {
    std::vector<mutation::Seed> seeds;
    const std::filesystem::path samples = FERNCAD_SAMPLE_FILES;
    for (const char* name : {"sample-conversion/files/Bracket.fhdprt", "sample-conversion/files/Frame.fhdasm",
                             "sample-conversion/files/FrameDrawing.fhddrw"}) {
        const Bytes bytes = FileBytes(samples / name);
        // An unreadable sample must stop the test here, or the campaign would start from an empty
        // seed.
        ASSERT_FALSE(bytes.empty()) << name;
        seeds.push_back({name, bytes, mutation::DecimalFields(bytes)});
    }
    const Bytes drawing = mutation::BytesOf(kDrawing);
    seeds.push_back({"drawing of every key", drawing, mutation::DecimalFields(drawing)});

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes that run at the same time from overwriting each other's
    // input.
    const std::filesystem::path path =
        std::filesystem::path(temp) / ("fuzz-document-" + std::to_string(GetCurrentProcessId()) + ".fhddrw");
    mutation::ReaderCampaign campaign("document files", seeds,
                                      {"\n", ":", ",", "type: part", "type: drawing", "drawing-view: ",
                                       "view-text: ", "sheet-paper: ", "\xEF\xBB\xBF", "#"});
    // Every input goes through the same file, so the real path of opening and decoding is
    // exercised, not just the parser.
    const mutation::Tally tally = campaign.Run([&](const Bytes& input) {
        WriteBytes(path, input);
        ferncad::DocumentModel model;
        std::wstring problem;
        const HRESULT hr = ferncad::ReadDocumentFile(path.wstring(), model, problem);
        if (FAILED(hr)) {
            // The file has just been written, so a refusal can only be about its content. Any
            // other error is counted as a failure, as is a refusal with no problem text.
            if (hr != HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) mutation::Fail("refused with another error");
            if (problem.empty()) mutation::Fail("refused without saying why");
            return Outcome::Refused;
        }
        if (model.type < 1 || model.type > 3) mutation::Fail("a document of no type");
        if (model.name.empty() || model.views.empty()) mutation::Fail("a document without its name or views");
        // What must be filled in depends on the type: a drawing (3) needs a sheet, a part or
        // assembly needs a configuration.
        if (model.type == 3 ? model.sheets.empty() : model.configurations.empty())
            mutation::Fail("a document without its sheets or configurations");
        return Outcome::Read;
    });
    std::error_code ignored;
    // This overload reports through the error code and does not throw, so a failed clean-up cannot
    // fail the test.
    std::filesystem::remove(path, ignored);
    // Both outcomes must occur at least once, otherwise the checks in one of the two branches
    // would never have run.
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace
