// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <QString>

namespace rufblitz::test {

// A pseudo-terminal keeps no data bits and no parity enable: it always reports CS8 without
// PARENB, and glibc then calls a request for anything else invalid. So a test cannot see the
// framing a port asks for. A test program that defines tcsetattr and tcgetattr through these
// makes each pseudo-terminal keep CSIZE and PARENB as a UART's driver does; everything else
// still goes to the kernel unchanged.
int UartTcsetattr(int fd, int action, const termios* tio);
int UartTcgetattr(int fd, termios* tio);

// The CSIZE and PARENB bits the pseudo-terminal at `path` keeps; false when none was set.
bool UartFraming(const QString& path, tcflag_t* bits);
// Forgets every device (pseudo-terminal numbers are reused).
void ForgetUartFraming();

}  // namespace rufblitz::test
