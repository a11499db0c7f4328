#pragma once

namespace rufblitz {

// Registers the program's built-in resources (icon, pictures). They live in a static library,
// whose unreferenced objects the linker drops, so the program asks for them once at start.
void InitResources();

}  // namespace rufblitz
