#pragma once

namespace probar {

// Registers every panel type of the program with the panel factory (once).
void RegisterAllPanels();

// Registers the links that the port list offers by name (the built-in bus simulator).
void RegisterNamedLinks();

}  // namespace probar
