// The floor of the start-up benchmark: a program that loads the same shared libraries as
// Kestrava (linked whether or not it calls them) and prints one line at once. What it takes
// is the dynamic loader's work, which no start-up step of Kestrava's own can save.
#include <cstdio>

int main() {
  std::puts("http://127.0.0.1:0");
  std::fflush(stdout);
  for (;;) std::getchar();  // held until killed, as the program is
}
