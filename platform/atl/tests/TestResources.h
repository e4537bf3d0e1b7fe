// Resource identifiers of the test program's registry scripts.
#pragma once

#define IDR_TEST_APPID 100
#define IDR_TEST_CLASS 101
