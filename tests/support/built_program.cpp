#include "built_program.h"

#include <windows.h>

std::string BuiltProgramPath()
{
    // The tests live in <build>/tests, the program in <build>.
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder.erase(folder.find_last_of('\\'));
    folder.erase(folder.find_last_of('\\'));
    return folder + "\\scrivet.exe";
}
