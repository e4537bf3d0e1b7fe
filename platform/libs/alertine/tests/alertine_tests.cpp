/*
 * Tests which id giMessageBox returns and what the box shows. A DialogDriver is given the answer
 * for a caption before the call, because the call does not return until the box has been answered.
 * What the driver recorded in Seen and Unexpected is then compared with the list passed in, which
 * Buttons builds from pairs of text and id.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Alertine.h"
#include "TestWindows.h"

namespace {

// Sets only the text and the id; the other fields keep the record's defaults.
AlertineButtonList Buttons(std::initializer_list<std::pair<const wchar_t*, int>> list) {
    AlertineButtonList buttons;
    for (const auto& [text, id] : list) {
        AlertineButton button;
        button.moText = text;
        button.miId = id;
        buttons.push_back(button);
    }
    return buttons;
}

TEST(AlertineButtonRecord, StartsWithTheClientsDefaults) {
    AlertineButton button;
    EXPECT_FALSE(button.mbReserved1);
    EXPECT_TRUE(button.moText.empty());
    EXPECT_TRUE(button.moSecondText.empty());
    EXPECT_EQ(0, button.mlReserved2);
    EXPECT_EQ(2, button.miId);
    EXPECT_FALSE(button.mbReserved3);
    EXPECT_EQ(0, button.mlReserved4);
}

// The two close rows differ in their lists. Without IDCANCEL (2) closing gives the first id, 1;
// with Retry (4) first and Cancel second it gives 2, not 4.
TEST(AlertineBox, ReturnsTheIdOfTheButtonPressed) {
    const struct {
        const char* name;
        AlertineButtonList buttons;
        int answer;  // a button id, or DialogDriver::kClose
        int expected;
    } cases[] = {
        {"OK", Buttons({{L"OK", 1}, {L"OK to All", 101}}), 1, 1},
        {"OK to All", Buttons({{L"OK", 1}, {L"OK to All", 101}}), 101, 101},
        {"closed without a Cancel button", Buttons({{L"OK", 1}, {L"OK to All", 101}}), testwin::DialogDriver::kClose, 1},
        {"closed with a Cancel button", Buttons({{L"Retry", 4}, {L"Cancel", IDCANCEL}}), testwin::DialogDriver::kClose,
         IDCANCEL},
        {"empty list", AlertineButtonList{}, IDOK, IDOK},
    };
    for (const auto& c : cases) {
        // A new driver for each row, so that Seen holds this row's box alone.
        testwin::DialogDriver driver;
        driver.Answer(L"Dispatch", c.answer);
        int pressed = giMessageBox(nullptr, L"Dispatch", L"Cannot set card variables.", nullptr, c.buttons);
        EXPECT_EQ(c.expected, pressed) << c.name;
        EXPECT_TRUE(driver.Unexpected().empty()) << c.name;
        // Stops the test on a wrong count, since the next check indexes Seen()[0].
        ASSERT_EQ(1u, driver.Seen().size()) << c.name;
        EXPECT_EQ(std::vector<std::wstring>{L"Cannot set card variables."}, driver.Seen()[0].texts) << c.name;
    }
}

TEST(AlertineBox, ShowsTheListedButtonsInOrderWithTheIconAndDefault) {
    testwin::DialogDriver driver;
    driver.Answer(L"Dispatch", 101);
    HICON icon = LoadIconW(nullptr, IDI_ERROR);
    // The default id is 1. A help button, help texts and the value 6 are passed too, yet the
    // checks below expect just the two listed buttons.
    int pressed = giMessageBox(nullptr, L"Dispatch", L"Action: Deploy\r\nNo file.", icon,
                               Buttons({{L"OK", 1}, {L"OK to All", 101}}), nullptr, nullptr, 1, true, L"Help",
                               L"\x00a4Help\nDisplay help for this message box.", nullptr, nullptr, nullptr, nullptr, 6,
                               nullptr, 0, nullptr);
    EXPECT_EQ(101, pressed);
    ASSERT_EQ(1u, driver.Seen().size());
    const auto& seen = driver.Seen()[0];
    EXPECT_EQ(L"Dispatch", seen.caption);
    std::vector<std::pair<int, std::wstring>> expected{{1, L"OK"}, {101, L"OK to All"}};
    EXPECT_EQ(expected, seen.buttons);
    EXPECT_EQ(1, seen.defaultId);
    EXPECT_TRUE(seen.hasIcon);
}

// 42 is not a listed id, so the default falls to the first button, Yes (6). The driver presses No
// (7), which keeps the default and the returned id apart.
TEST(AlertineBox, DefaultIsTheFirstButtonWhenTheNamedOneIsMissing) {
    testwin::DialogDriver driver;
    driver.Answer(L"Question", 7);
    int pressed = giMessageBox(nullptr, L"Question", L"Go on?", nullptr, Buttons({{L"Yes", 6}, {L"No", 7}}), nullptr,
                               nullptr, 42);
    EXPECT_EQ(7, pressed);
    ASSERT_EQ(1u, driver.Seen().size());
    EXPECT_EQ(6, driver.Seen()[0].defaultId);
    EXPECT_FALSE(driver.Seen()[0].hasIcon);
}

}  // namespace
