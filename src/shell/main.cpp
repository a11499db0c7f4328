/*
 * Hands the arguments to RunProgram and returns its exit status.
 */
#include "shell/program.h"

int main(int argc, char** argv) {
    return rufblitz::RunProgram(argc, argv);
}
