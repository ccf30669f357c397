/*
 * Loads the plugin, prints the host's greeting with the header and library versions, then lists
 * each registered module's class name.
 */
#include <iostream>
#include <string>

#include <pushwren/contracts/host/register_module.h>
#include <pushwren/plugin/CVPushwren.h>
#include <pushwren/version.h>

// Defined in greeting.cpp, so the link must combine both host sources.
std::string greeting();

int main() {
  pushwren::CVPushwren::load();
  std::cout << greeting() << " built with " << PUSHWREN_VERSION_STRING << ", running " << pushwren::version() << "\n";
  for (const auto& module : pushwren::CVRegisteredModules()) std::cout << "module " << module.className << "\n";
  return 0;
}
