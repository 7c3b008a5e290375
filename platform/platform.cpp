/*
 * Gets the program's folder by cutting the last component off its path.
 */
#include "platform/platform.h"

#include "common/text.h"

std::string Platform::ProgramFolder() const {
  const std::string program = ProgramPath();
  return program.substr(0, program.size() - LastPathComponent(program).size());
}
