#include <iostream>

int main() {
  std::cout << "zorvc " << ZORV_VERSION << std::endl;
  return 0;
}
