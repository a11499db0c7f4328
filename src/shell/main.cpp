// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program.h"

int main(int argc, char** argv) {
    return rufblitz::RunProgram(argc, argv);
}
