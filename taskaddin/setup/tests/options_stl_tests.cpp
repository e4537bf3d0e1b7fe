// The STL options: the tolerances' up-down steps, the angle's refusal at OK, "Reset All".
#include "TaskText.h"
#include "options_fixture.h"

namespace optionstest {
namespace {

using mfctest::GetText;
using mfctest::IsChecked;
using mfctest::IsEnabled;

// What the up-down control sends before its position changes; delta -1 is the up arrow.
LRESULT Spin(HWND options, int spinId, int delta) {
    // The position field stays zero, so the handler can't take the current value from the message;
    // it has to read the edit.
    NMUPDOWN change{};
    change.hdr.hwndFrom = GetDlgItem(options, spinId);
    change.hdr.idFrom = static_cast<UINT_PTR>(spinId);
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = delta;
    // The message goes to the dialog, the control's parent, as the control itself would send it.
    // The result is the handler's answer, where nonzero would forbid the change of position.
    return SendMessageW(options, WM_NOTIFY, static_cast<WPARAM>(spinId), reinterpret_cast<LPARAM>(&change));
}

constexpr int kUp = -1;
constexpr int kDown = 1;

TEST_F(OptionsTest, StlTolerancesStepOnTheirGrids) {
    struct Case {
        int edit;
        int spin;
        const wchar_t* text;
        int delta;
        const wchar_t* stepped;
    };
    // Angles step on twelfths of a degree: 5 is 60/12, so up gives 61/12, or 5.08333333. A value
    // between two steps moves to the next one in that direction: 7.3 is 87.6/12, so down gives
    // 87/12, or 7.25. At 0.5 and 30 the angle stays put, and text without a number counts as 0,
    // which a step up raises to the lower limit 0.5. Deviations step by 0.1 between 0.0 and 100.0,
    // so 0.04 goes down to 0.0. The unit may be missing or mistyped, but the result is shown in
    // the full form.
    const Case cases[] = {
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"5.00000000 deg", kUp, L"5.08333333 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"5.00000000 deg", kDown, L"4.91666667 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"30.00000000 deg", kUp, L"30.00000000 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"0.50000000 deg", kDown, L"0.50000000 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"0.5", kUp, L"0.58333333 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"7.3", kDown, L"7.25000000 deg"},
        {IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN, L"abc", kUp, L"0.50000000 deg"},
        {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_DEVIATION_SPIN, L"100.0 %", kUp, L"100.0 %"},
        {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_DEVIATION_SPIN, L"50.0 %", kDown, L"49.9 %"},
        {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_DEVIATION_SPIN, L"50.0%%", kUp, L"50.1 %"},
        {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_DEVIATION_SPIN, L"0.04", kDown, L"0.0 %"},
    };
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND, HWND options) {
                            // A new task shows the default tolerances, one decimal for the
                            // deviation and eight for the angle.
                            EXPECT_EQ(L"100.0 %", GetText(options, IDC_CONVOP_STL_DEVIATION));
                            EXPECT_EQ(L"5.00000000 deg", GetText(options, IDC_CONVOP_STL_ANGLE));
                            for (const Case& c : cases) {
                                // Each case sets its own text, so no case depends on the result of
                                // the one before it.
                                mfctest::SetText(options, c.edit, c.text);
                                EXPECT_EQ(0, Spin(options, c.spin, c.delta));
                                EXPECT_EQ(std::wstring(c.stepped), GetText(options, c.edit))
                                    << setuptest::Narrow(c.text) << (c.delta < 0 ? " up" : " down");
                            }
                        }),
                        IDCANCEL);
    EXPECT_EQ(IDCANCEL, RunFrame(script, 19));
    EXPECT_TRUE(script.Verify());
    // Steps change only the edits; a cancelled dialog leaves the task untouched.
    EXPECT_EQ(0u, Writes());
}

// OK with the angle out of range: message 197, nothing written, the frame stays open.
TEST_F(OptionsTest, StlAngleOutOfRangeKeepsTheFrameOpen) {
    const CString refusal =
        TaskText(197,
                 L"Please enter angle tolerance value greater than or equal to 0.49999943 "
                 L"and less than or equal to 30.0000057");
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND frame, HWND options) {
                            // The custom quality comes first because the tolerance edits are
                            // disabled under the default one.
                            mfctest::ChooseRadio(options, IDC_CONVOP_STL_CUSTOM);
                            // This is 0.00000003 below the lower limit. Rounded to the grid or to
                            // fewer decimals it would pass, so the check must use the number as
                            // typed.
                            mfctest::SetText(options, IDC_CONVOP_STL_ANGLE, L"0.4999994 deg");
                            // The click returns once the refusal has been answered, so the lines
                            // below see the frame as the refusal left it.
                            mfctest::Click(frame, IDOK);
                            EXPECT_TRUE(IsWindow(frame));
                            EXPECT_TRUE(IsWindowVisible(frame));
                            EXPECT_TRUE(IsWindowVisible(options));
                            EXPECT_EQ(0u, Writes());
                        }),
                        IDCANCEL);
    // The box opens while the frame is still up, so it is scripted after the frame although it
    // closes first.
    script.ExpectMessageBox(IDOK, L"", static_cast<const wchar_t*>(refusal));
    // IDCANCEL comes from the scripted end of the dialog. Had the OK closed the frame, the result
    // would be IDOK.
    EXPECT_EQ(IDCANCEL, RunFrame(script, 19));
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(0u, Writes());
}

// The tolerances are read from the edits' leading numbers; the check boxes go with them.
TEST_F(OptionsTest, StlSavesWhatTheEditsAndBoxesShow) {
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND, HWND options) {
                            // The default quality is 1, not custom, so the tolerances start out
                            // disabled. The interference box waits for the one-file box, which is
                            // cleared by default.
                            EXPECT_FALSE(IsEnabled(options, IDC_CONVOP_STL_DEVIATION));
                            EXPECT_FALSE(IsEnabled(options, IDC_CONVOP_STL_INTERFERENCES));
                            mfctest::ChooseRadio(options, IDC_CONVOP_STL_CUSTOM);
                            for (int id : {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_ANGLE,
                                           IDC_CONVOP_STL_DEVIATION_SPIN, IDC_CONVOP_STL_ANGLE_SPIN})
                                EXPECT_TRUE(IsEnabled(options, id)) << "control " << id;
                            // Both tolerances are typed without a unit, which the save must
                            // accept.
                            mfctest::SetText(options, IDC_CONVOP_STL_DEVIATION, L"2.5");
                            mfctest::SetText(options, IDC_CONVOP_STL_ANGLE, L"12");
                            mfctest::ChooseRadio(options, IDC_CONVOP_STL_ASCII);
                            mfctest::SetCheck(options, IDC_CONVOP_STL_DONT_TRANSLATE, true);
                            mfctest::SetCheck(options, IDC_CONVOP_STL_ONE_FILE, true);
                            // Checking the one-file box is what enables this box, so the order of
                            // these steps matters.
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_STL_INTERFERENCES));
                            mfctest::SetCheck(options, IDC_CONVOP_STL_INTERFERENCES, true);
                            mfctest::SelectCombo(options, IDC_CONVOP_STL_UNIT, 3);
                        }),
                        IDOK);
    EXPECT_EQ(IDOK, RunFrame(script, 19));
    EXPECT_TRUE(Stored(L"StlCustomDeviation", R8(2.5)));
    EXPECT_TRUE(Stored(L"StlCustomAngle", R8(12.0)));
    // The three quality buttons store one number: custom is 3, and coarse, the default, is 1.
    EXPECT_TRUE(Stored(L"StlQuality", I4(3)));
    // StlOutputAs is true for binary and false for ASCII.
    EXPECT_TRUE(Stored(L"StlOutputAs", Bool(false)));
    EXPECT_TRUE(Stored(L"StlOutputAsUnit", I4(3)));
    EXPECT_TRUE(Stored(L"StlDontTranslatePositive", Bool(true)));
    EXPECT_TRUE(Stored(L"StlComponentsIntoOneFile", Bool(true)));
    EXPECT_TRUE(Stored(L"StlCheckForInterferences", Bool(true)));
    // Opened again, the edits show the values in their forms.
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND, HWND options) {
                            // The numbers were typed bare; loading adds the unit and the fixed
                            // number of decimals.
                            EXPECT_EQ(L"2.5 %", GetText(options, IDC_CONVOP_STL_DEVIATION));
                            EXPECT_EQ(L"12.00000000 deg", GetText(options, IDC_CONVOP_STL_ANGLE));
                            EXPECT_TRUE(IsChecked(options, IDC_CONVOP_STL_CUSTOM));
                            // The enabled states follow from the stored values at load, without a
                            // click on the custom button or the one-file box.
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_STL_ANGLE));
                            EXPECT_TRUE(IsChecked(options, IDC_CONVOP_STL_ASCII));
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_STL_INTERFERENCES));
                        }),
                        IDCANCEL);
    EXPECT_EQ(IDCANCEL, RunFrame(script, 19));
    EXPECT_TRUE(script.Verify());
}

// "Reset All" resets all but the tolerances, which keep what the edits show.
TEST_F(OptionsTest, StlResetAllKeepsTheTolerances) {
    // Quality and output start away from their defaults, so the reset has something to change. The
    // angle is seeded off its default of 5.0 to show that it is kept.
    Seed(L"StlQuality", I4(3));
    Seed(L"StlOutputAs", Bool(false));
    Seed(L"StlCustomAngle", R8(10.0));
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND frame, HWND options) {
                            // This value is only in the edit and not yet stored, so a reset that
                            // reloaded the stored or default deviation would lose it.
                            mfctest::SetText(options, IDC_CONVOP_STL_DEVIATION, L"3.5 %");
                            // From 10, or 120/12, one step up gives 121/12, shown as 10.08333333.
                            Spin(options, IDC_CONVOP_STL_ANGLE_SPIN, kUp);
                            mfctest::Click(frame, IDC_ADVCONVOP_RESET_ALL);
                            EXPECT_TRUE(IsChecked(options, IDC_CONVOP_STL_COARSE));
                            EXPECT_FALSE(IsChecked(options, IDC_CONVOP_STL_CUSTOM));
                            EXPECT_TRUE(IsChecked(options, IDC_CONVOP_STL_BINARY));
                            EXPECT_EQ(L"3.5 %", GetText(options, IDC_CONVOP_STL_DEVIATION));
                            EXPECT_EQ(L"10.08333333 deg", GetText(options, IDC_CONVOP_STL_ANGLE));
                            // The edits keep their enabled state until a quality button is clicked.
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_STL_DEVIATION));
                        }),
                        IDOK);
    // The reset changes only the dialog's state; it takes this OK to store it.
    EXPECT_EQ(IDOK, RunFrame(script, 19));
    EXPECT_TRUE(script.Verify());
    EXPECT_TRUE(Stored(L"StlQuality", I4(1)));
    EXPECT_TRUE(Stored(L"StlOutputAs", Bool(true)));
    EXPECT_TRUE(Stored(L"StlCustomDeviation", R8(3.5)));
    // The angle is read back from the edit's eight decimals, so the expected number is the shown
    // one and not the exact 121/12.
    EXPECT_TRUE(Stored(L"StlCustomAngle", R8(10.08333333)));
}

}  // namespace
}  // namespace optionstest
