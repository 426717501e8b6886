#pragma once

namespace probar {

// Registers every panel type of the program with the panel factory (once).
void RegisterAllPanels();

}  // namespace probar
