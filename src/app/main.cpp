#include <cstdio>

int main() {
    std::puts("Tonwick: the catalogue window is not built yet.");
    return 0;
}
