// SPDX-License-Identifier: GPL-3.0-or-later
// A program that only waits, for the process tests: they start copies of it under names of
// their own and end them. It ends itself after two minutes, so none outlives a broken run.
#include <windows.h>

int main() {
  Sleep(120000);
  return 3;
}
