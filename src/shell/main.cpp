#include <cstdio>

int main() {
    std::puts("Rufblitz 1.20");
    return 0;
}
