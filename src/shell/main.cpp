#include "shell/startup.h"

int main(int argc, char** argv) {
    return rufblitz::RunProgram(argc, argv);
}
