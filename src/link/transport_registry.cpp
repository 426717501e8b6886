/*
 * Keeps a process-wide list of named transport factories in registration order, looked up by exact
 * name.
 */
#include "link/transport_registry.h"

#include <algorithm>
#include <utility>

namespace probar {

namespace {
std::vector<std::pair<std::string, TransportFactory>>& Registry() {
  // A function-local static is built on first use, so registrations made during static
  // initialization elsewhere find it ready.
  static std::vector<std::pair<std::string, TransportFactory>> registry;
  return registry;
}

auto Find(const std::string& name) {
  auto& registry = Registry();
  return std::find_if(registry.begin(), registry.end(), [&](const auto& entry) { return entry.first == name; });
}
}  // namespace

void RegisterNamedTransport(const std::string& name, TransportFactory factory) {
  // A name registered again keeps its place in the list and takes the new factory.
  auto it = Find(name);
  if (it != Registry().end())
    it->second = std::move(factory);
  else
    Registry().emplace_back(name, std::move(factory));
}

std::unique_ptr<TTransport> CreateNamedTransport(const std::string& name) {
  auto it = Find(name);
  // A name registered with an empty factory also yields nullptr.
  return it == Registry().end() || !it->second ? nullptr : it->second();
}

std::vector<std::string> NamedTransports() {
  std::vector<std::string> names;
  for (const auto& entry : Registry()) names.push_back(entry.first);
  return names;
}

}  // namespace probar
