/* Prints the ANSI and OEM code pages the process runs under ("acp=932 oemcp=932"), so that
   the Windows test run can tell which code page its Wine prefix gives a program. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  printf("acp=%u oemcp=%u\n", GetACP(), GetOEMCP());
  return 0;
}
