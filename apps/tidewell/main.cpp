#include <cstdio>

int main() {
    std::printf("Tidewell %s\n", TIDEWELL_VERSION);
    return 0;
}
