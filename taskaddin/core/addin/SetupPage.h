// The base of the pages that the add-in object owns: setup, launch-time and details pages. A
// page is a modeless child dialog; destroying the object destroys its window.
#pragma once

class CSetupPage {
  public:
    CSetupPage() = default;
    CSetupPage(const CSetupPage&) = delete;
    CSetupPage& operator=(const CSetupPage&) = delete;
    virtual ~CSetupPage() = default;
};
