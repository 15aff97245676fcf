#pragma once

#include <memory>

namespace pellacorda {

class ProviderTree;
struct AppServices;

// Assembles the tree of shared objects every screen reads, in its fixed order, around the objects
// start-up built.
std::unique_ptr<ProviderTree> buildProviderTree(AppServices &services);

} // namespace pellacorda
