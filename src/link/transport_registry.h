#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/transport.h"

namespace probar {

// Links that the port list offers by a name instead of a device, such as the built-in bus
// simulator. The program registers them at start-up; the link itself knows none of them.
using TransportFactory = std::function<std::unique_ptr<TTransport>()>;

void RegisterNamedTransport(const std::string& name, TransportFactory factory);
// A new transport of that name; nullptr when no transport has that name.
std::unique_ptr<TTransport> CreateNamedTransport(const std::string& name);
// The registered names, in the order of registration.
std::vector<std::string> NamedTransports();

}  // namespace probar
