#pragma once
// wendax-tool's help: the whole text (--help) and one command's part of it
// (help COMMAND, COMMAND --help).

#include <QString>

#include <string>

namespace wendax::tool {

std::string FullHelp();
// Empty when `command` is none of the tool's commands.
std::string CommandHelp(const QString& command);

} // namespace wendax::tool
