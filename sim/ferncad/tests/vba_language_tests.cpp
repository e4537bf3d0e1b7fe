// The macro engine's language: expressions, statements, errors and compile errors.
#include <gtest/gtest.h>

#include "vba/Interpreter.h"
#include "vba/Parser.h"

namespace {

using ferncad::vba::CompileError;
using ferncad::vba::RuntimeError;

// Compiles `body` inside "Function f() ... End Function" (after `module`) and runs f.
std::wstring Eval(const std::wstring& body, const std::wstring& module = L"") {
    std::wstring text = L"Option Explicit\n" + module + L"\nFunction f()\n" + body + L"\nEnd Function\n";
    try {
        auto compiled = ferncad::vba::Compile(text);
        // The null application means bodies run through Eval must get by on the language and its
        // builtins; RunWith in the objects tests is the variant that passes an object.
        ferncad::vba::Interpreter interpreter(*compiled, nullptr);
        // The result is compared as text, so a numeric 7 and the string "7" look the same to a
        // test. Rows that care about the type have to show it some other way, as Not 0 giving -1
        // and Not True giving False do.
        return ferncad::vba::ToText(interpreter.Call(L"f"));
    } catch (const CompileError& e) {
        // Both kinds of failure come back as ordinary text, which lets a table row expect an error
        // in the same column as a value.
        return L"compile error " + std::to_wstring(e.line) + L": " + e.reason;
    } catch (const RuntimeError& e) {
        return L"error " + std::to_wstring(e.number) + L": " + e.description;
    }
}

TEST(VbaLanguage, Expressions) {
    // Several rows pin precedence. Power binds tighter than the minus sign, so -2 ^ 2 is -(2 ^ 2)
    // = -4, and Not 1 = 2 And 2 = 2 reads as (Not (1 = 2)) And (2 = 2). Others pin the width of
    // literals: 32767 is a 16-bit Integer, so adding 1 overflows instead of widening to Long,
    // while &HFF + 1 stays in range at 256.
    const struct {
        const wchar_t* expression;
        const wchar_t* value;
    } cases[] = {
        {L"1 + 2 * 3", L"7"},
        {L"(1 + 2) * 3", L"9"},
        {L"-2 ^ 2", L"-4"},
        {L"7 / 2", L"3.5"},
        {L"\"a\" & 1 & True", L"a1True"},
        {L"\"a\" + \"b\"", L"ab"},
        {L"\"2\" + 3", L"5"},
        {L"1 < 2 And 3 > 2", L"True"},
        {L"Not 0", L"-1"},
        {L"Not True", L"False"},
        {L"6 And 3", L"2"},
        {L"4 Or 1", L"5"},
        {L"True + 0", L"-1"},
        {L"1 + 2 = 3", L"True"},
        {L"\"B\" < \"a\"", L"True"},
        {L"\"a\" = \"A\"", L"False"},
        {L"Not 1 = 2 And 2 = 2", L"True"},
        {L"2147483647 + 1", L"error 6: Overflow"},
        {L"32767 + 1", L"error 6: Overflow"},
        {L"1 / 0", L"error 11: Division by zero"},
        {L"\"x\" + 1", L"error 13: Type mismatch"},
        {L"&HFF + 1", L"256"},
    };
    // The prefix supplies the assignment, so in the row 1 + 2 = 3 the first equals sign of the
    // finished line assigns and the second compares, giving True.
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.value), Eval(std::wstring(L"f = ") + c.expression)) << c.expression;
}

TEST(VbaLanguage, Like) {
    // A pattern has to cover the whole text, so "ab" does not match "a", and letters compare
    // case-sensitively. Brackets turn a wildcard into a plain character: x[*]y matches only a real
    // star between x and y.
    const struct {
        const wchar_t* text;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"Sheet1", L"Sheet*", true},   {L"Sheet1", L"sheet*", false}, {L"abc", L"a?c", true},
        {L"a1c", L"a#c", true},         {L"abc", L"a#c", false},       {L"abc", L"a[a-c]c", true},
        {L"adc", L"a[!a-c]c", true},    {L"abc", L"a[!a-c]c", false},  {L"", L"*", true},
        {L"ab", L"a", false},           {L"x*y", L"x[*]y", true},      {L"Default", L"*ault", true},
    };
    for (const auto& c : cases) {
        // Text and pattern are pasted between quotes without escaping, so a row must not contain a
        // double quote, which would end the macro's string early.
        std::wstring body = std::wstring(L"f = \"") + c.text + L"\" Like \"" + c.pattern + L"\"";
        EXPECT_EQ(c.matches ? L"True" : L"False", Eval(body)) << c.text << " Like " << c.pattern;
    }
}

TEST(VbaLanguage, StringBuiltins) {
    // Positions count from 1 at the start of the string even when a search starts later: InStr(4,
    // "abcabc", "c") is 6, and 0 means not found. CLng rounds a half to the even neighbour, so 2.5
    // gives 2 and 3.5 gives 4. Val skips blanks and stops at the first character that is not part
    // of a number: 12.5 + 0 + 1000 = 1012.5.
    const struct {
        const wchar_t* expression;
        const wchar_t* value;
    } cases[] = {
        {L"Left(\"abcdef\", 2) & Right(\"abcdef\", 2) & Mid(\"abcdef\", 3, 2) & Mid(\"abc\", 2)", L"abefcdbc"},
        {L"Len(\"abc\") & InStr(\"abcabc\", \"c\") & InStr(4, \"abcabc\", \"c\") & InStr(\"abc\", \"x\")", L"3360"},
        {L"InStrRev(\"a.b.c\", \".\") & InStrRev(\"abc\", \"x\") & InStrRev(\"a.b.c\", \".\", 3)", L"402"},
        {L"Replace(\"a-b-c\", \"-\", \"+\") & LCase(\"AbC\") & \"[\" & Trim(\"  x y  \") & \"]\"", L"a+b+cabc[x y]"},
        {L"Val(\" 12.5abc\") + Val(\"x\") + Val(\"1 000\")", L"1012.5"},
        {L"CStr(12) & CLng(\"42\") & CLng(2.5) & CLng(3.5)", L"124224"},
        {L"Chr(65) & ChrW(8217) & vbCrLf", L"A\u2019\r\n"},
        {L"Left(\"abc\", -1)", L"error 5: Invalid procedure call or argument"},
        {L"CLng(\"x\")", L"error 13: Type mismatch"},
        {L"CLng(3000000000#)", L"error 6: Overflow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.value), Eval(std::wstring(L"f = ") + c.expression)) << c.expression;
}

TEST(VbaLanguage, Arrays) {
    // Dim a(9) names the highest index, so it makes ten elements, 0 to 9. ReDim drops the old
    // contents unless Preserve is given, Split keeps empty pieces and yields an upper bound of -1
    // for empty text, and assigning an array copies it: after b(0) = 2, a(0) is still 1, hence
    // "12".
    const struct {
        const wchar_t* body;
        const wchar_t* value;
    } cases[] = {
        {L"Dim a As Variant\na = Array(1, 2, 3)\nf = LBound(a) & UBound(a) & a(1)", L"022"},
        {L"Dim a(9) As Long\na(9) = 7\nf = UBound(a) & a(0) & a(9) & IsArray(a)", L"907True"},
        {L"Dim a As Variant\nReDim a(0)\na(0) = \"x\"\nReDim Preserve a(1)\na(1) = \"y\"\nf = Join(a, \",\")", L"x,y"},
        {L"Dim a As Variant\nReDim a(1)\na(1) = 1\nReDim a(2)\nf = \"[\" & a(1) & \"]\"", L"[]"},
        {L"Dim a As Variant\na = Split(\"a;b;;c\", \";\")\nf = UBound(a) & a(3)", L"3c"},
        {L"Dim a As Variant\na = Split(\"\", \";\")\nf = UBound(a)", L"-1"},
        {L"Dim a As Variant\nf = IsArray(a)", L"False"},
        {L"Dim a As Variant\na = Array(1)\nf = a(1)", L"error 9: Subscript out of range"},
        {L"Dim a(1) As Long\na(0) = \"x\"", L"error 13: Type mismatch"},
        {L"Dim a As Variant, b As Variant\na = Array(1)\nb = a\nb(0) = 2\nf = a(0) & b(0)", L"12"},
    };
    // These bodies are whole statement lists that assign f themselves, so nothing is put in front
    // of them.
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.value), Eval(c.body)) << c.body;
}

TEST(VbaLanguage, ControlFlow) {
    // A For loop that runs out leaves its counter one step past the limit, so the first row
    // appends 4 to "123"; Exit For leaves the counter where it was. Do While tests before each
    // pass: n goes 0, 2, 4, 6 and stops at 6. Exit Function keeps the value already assigned to f.
    const struct {
        const wchar_t* body;
        const wchar_t* value;
    } cases[] = {
        {L"Dim i As Long, s As String\nFor i = 1 To 3\ns = s & i\nNext\nf = s & i", L"1234"},
        {L"Dim i As Long, s As String\nFor i = 3 To 1 Step -1\ns = s & i\nNext i\nf = s", L"321"},
        {L"Dim i As Long\nFor i = 1 To 10\nIf i = 4 Then Exit For\nNext\nf = i", L"4"},
        {L"Dim v As Variant, s As String\nFor Each v In Array(\"a\", \"b\")\ns = s & v\nNext\nf = s", L"ab"},
        {L"Dim n As Long\nDo While n < 5\nn = n + 2\nLoop\nf = n", L"6"},
        {L"Dim n As Long\nDo\nn = n + 1\nIf n = 3 Then Exit Do\nLoop\nf = n", L"3"},
        {L"Dim x As Long\nx = 2\nSelect Case x\nCase 1\nf = \"one\"\nCase 2, 3\nf = \"two or three\"\nCase Else\nf = \"other\"\nEnd Select",
         L"two or three"},
        {L"Select Case \"z\"\nCase \"a\"\nf = 1\nCase Else\nf = 2\nEnd Select", L"2"},
        {L"If 1 = 2 Then f = \"a\" Else f = \"b\"", L"b"},
        {L"If 1 = 2 Then\nf = 1\nElseIf 2 = 2 Then\nf = 2\nElse\nf = 3\nEnd If", L"2"},
        {L"f = \"a\" & _\n  \"b\"", L"ab"},
        {L"f = 1\nExit Function\nf = 2", L"1"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.value), Eval(c.body)) << c.body;
}

TEST(VbaLanguage, ProceduresPassByRefByDefault) {
    // Twice has no keyword on its parameter and so depends on the ByRef default. Append also needs
    // ByRef, because it replaces the caller's Variant with an array on the first call and enlarges
    // that same array on the next.
    const wchar_t* module =
        L"Sub Twice(n As Long)\nn = n * 2\nEnd Sub\n"
        L"Sub Copy(ByVal n As Long)\nn = 0\nEnd Sub\n"
        L"Function Add(ByVal a As Long, Optional ByVal b As Long = 10) As Long\nAdd = a + b\nEnd Function\n"
        L"Sub Append(ByRef list As Variant, ByVal text As String)\n"
        L"If IsArray(list) Then\nReDim Preserve list(UBound(list) + 1)\nElse\nReDim list(0)\nEnd If\n"
        L"list(UBound(list)) = text\nEnd Sub\n";
    EXPECT_EQ(L"6", Eval(L"Dim n As Long\nn = 3\nTwice n\nf = n", module));
    EXPECT_EQ(L"3", Eval(L"Dim n As Long\nn = 3\nCopy n\nf = n", module));
    // The parentheses turn n into an expression, so Twice doubles a temporary and the caller's n
    // stays 3.
    EXPECT_EQ(L"3", Eval(L"Dim n As Long\nn = 3\nTwice (n)\nf = n", module));
    EXPECT_EQ(L"11 3", Eval(L"f = Add(1) & \" \" & Add(1, 2)", module));
    // The first call finds no array and makes one with index 0; the second grows it to index 1
    // with Preserve, without which "a" would be lost.
    EXPECT_EQ(L"a,b", Eval(L"Dim l As Variant\nAppend l, \"a\"\nAppend l, \"b\"\nf = Join(l, \",\")", module));
}

TEST(VbaLanguage, OnErrorAndErr) {
    // Fails has no handler of its own, so its division error travels up to whichever On Error
    // setting the caller has.
    const wchar_t* module = L"Sub Fails()\nDim a As Long\na = 1 / 0\nEnd Sub\n";
    // Resuming happens in the procedure that holds the On Error statement: the rest of Fails is
    // abandoned and f goes on with the line after the call, where Err still holds the error.
    EXPECT_EQ(L"11 Division by zero|after",
              Eval(L"On Error Resume Next\nFails\nf = Err.Number & \" \" & Err.Description & \"|\"\nf = f & \"after\"", module));
    // The second assignment overflows a Long and jumps to the label, skipping "not here". Exit
    // Function keeps a run without errors from falling into the handler.
    EXPECT_EQ(L"handled 6",
              Eval(L"Dim n As Long\nOn Error GoTo Failed\nn = 2147483647\nn = n + 1\nf = \"not here\"\nExit Function\n"
                  L"Failed:\nf = \"handled \" & Err.Number",
                  module));
    EXPECT_EQ(L"0", Eval(L"On Error Resume Next\nFails\nErr.Clear\nf = Err.Number", module));
    EXPECT_EQ(L"error 11: Division by zero", Eval(L"Fails", module));
    // An error inside the handler is not trapped again.
    EXPECT_EQ(L"error 13: Type mismatch",
              Eval(L"On Error GoTo Failed\nFails\nExit Function\nFailed:\nf = CLng(\"x\")", module));
    // The empty place between the commas is the omitted source argument; the description is the
    // third one.
    EXPECT_EQ(L"1000 mine", Eval(L"On Error Resume Next\nErr.Raise 1000, , \"mine\"\nf = Err.Number & \" \" & Err.Description"));
}

TEST(VbaLanguage, CompileErrorsNameTheirLine) {
    const struct {
        const wchar_t* text;
        int line;
        const wchar_t* reason;
    } cases[] = {
        {L"Option Explicit\nSub main()\n  x = 1\nEnd Sub\n", 3, L"Variable not defined: x"},
        {L"Option Explicit\nSub main()\n  Dim x As Long\n  Frobnicate x\nEnd Sub\n", 4, L"Sub or Function not defined: Frobnicate"},
        {L"Sub main()\n  With x\nEnd Sub\n", 2, L"Unknown statement 'With'"},
        {L"Sub main()\n  If True Then\n    Beep\nEnd Sub\n", 4, L"Block If without End If"},
        {L"Sub main()\n  Dim i\n  For i = 1 To 2\nEnd Sub\n", 4, L"For without Next"},
        {L"Sub main()\nEnd Sub\nEnd If\n", 3, L"Invalid outside procedure"},
        {L"Sub main()\n  Dim s As String\n  s = \"abc\n End Sub\n", 3, L"Expected: end of string"},
        {L"Const a As Long = 1\nSub main()\n  a = 2\nEnd Sub\n", 3, L"Assignment to constant not permitted"},
        {L"Sub main()\n  On Error GoTo Nowhere\nEnd Sub\n", 2, L"Label not defined"},
        {L"#If VBA7 Then\nSub main()\nEnd Sub\n", 4, L"#If without #End If"},
        {L"Sub main()\n  Dim a As Variant\n  a = Left(\"x\")\nEnd Sub\n", 3, L"Wrong number of arguments: Left"},
    };
    for (const auto& c : cases) {
        try {
            ferncad::vba::Compile(c.text);
            // Compiling without an exception is itself the failure here; it is recorded without
            // stopping, so the remaining rows still run.
            ADD_FAILURE() << "compiled: " << c.text;
        } catch (const CompileError& e) {
            EXPECT_EQ(c.line, e.line) << c.text;
            EXPECT_EQ(std::wstring(c.reason), e.reason) << c.text;
        }
    }
}

TEST(VbaLanguage, ConditionalCompilationChoosesTheVba7Branch) {
    // The constant w is declared only inside the Win64 branch, so under Option Explicit a false
    // Win64 would turn the result into a compile error. The value 7 shows that the #Else
    // declaration of v was skipped.
    EXPECT_EQ(L"7 64", Eval(L"f = v & \" \" & w",
                           L"#If VBA7 Then\nConst v As String = \"7\"\n#Else\nConst v As String = \"6\"\n#End If\n"
                           L"#If Win64 Then\nConst w As String = \"64\"\n#End If\n"));
}

}  // namespace
