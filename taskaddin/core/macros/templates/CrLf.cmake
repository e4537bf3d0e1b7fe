# Writes IN to OUT with every line ended by CR LF, as the script resources hold the templates.
# Usage: cmake -DIN=<template> -DOUT=<copy> -P CrLf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
