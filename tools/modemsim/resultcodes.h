// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace modemsim {

// The Hayes result codes the simulator gives.
enum class Code { Ok, Connect, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// The word for verbose mode (ATV1), e.g. "NO CARRIER".
const char* VerboseText(Code c);
// The digit for numeric mode (ATV0), e.g. "3".
const char* NumericText(Code c);

}  // namespace modemsim
