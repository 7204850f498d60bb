// Where the built program is: beside the tests' own folder.
#pragma once

#include <string>

// The full path of scrivet.exe in the build tree.
std::string BuiltProgramPath();
