#include "VelmoraApp.h"

CVelmoraApp theApp;

BOOL CVelmoraApp::InitInstance() { return CWinApp::InitInstance(); }

int CVelmoraApp::ExitInstance() { return CWinApp::ExitInstance(); }

HINSTANCE GetAddInInstance() { return theApp.m_hInstance; }
