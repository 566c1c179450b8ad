#include <iostream>

int main() {
    std::cout << "Varnel " << VARNEL_VERSION << std::endl;
    return 0;
}
